#pragma once
// A screenshot through the desktop portal (org.freedesktop.portal.Screenshot on the session bus),
// the one way a client of a Wayland session may read the screen: the desktop takes the picture,
// asking the user first where it wants to, and answers on a request object with the address of a
// PNG file. Everything is asynchronous; the main loop never waits for the desktop.

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class VQScreenshotPortal : public QObject {
  Q_OBJECT
 public:
  static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
  static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
  static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

  explicit VQScreenshotPortal(const QDBusConnection& bus, QObject* parent = nullptr);

  // True when the portal is on the bus, running or startable.
  bool isAvailable() const;
  // True while a screenshot is asked for and not answered.
  bool isBusy() const { return busy_; }
  // Asks for a screenshot of the whole screen. done gets the picture; or a null picture and an
  // empty text when the user cancelled; or a null picture and what went wrong.
  using Done = std::function<void(const QImage& picture, const QString& error)>;
  void take(Done done);

 private slots:
  void response(uint code, const QVariantMap& results);

 private:
  void finish(const QImage& picture, const QString& error);

  QDBusConnection bus_;
  Done done_;
  QString requestPath_;
  bool busy_ = false;
  int serial_ = 0;
};
