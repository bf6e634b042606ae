#pragma once
// The desktop's screenshot portal as the tests' private session bus offers it: Screenshot() hands
// back a request object, and a moment later that object's Response signal names a PNG file.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

class FakeScreenshotPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
 public:
  FakeScreenshotPortal(QDBusConnection bus, QString answerFile) : bus_(std::move(bus)), file_(std::move(answerFile)) {}
  uint code = 0;  // 0 a picture, 1 cancelled by the user, 2 failed
  int calls = 0;
  QVariantMap lastOptions;

 public slots:
  QDBusObjectPath Screenshot(const QString&, const QVariantMap& options, const QDBusMessage& message) {
    ++calls;
    lastOptions = options;
    QString sender = message.service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // The answer comes later, as the desktop's does once the picture is taken.
    QTimer::singleShot(0, this, [this, path] {
      QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                       QStringLiteral("Response"));
      signal << code << QVariantMap{{QStringLiteral("uri"), QUrl::fromLocalFile(file_).toString()}};
      bus_.send(signal);
    });
    return QDBusObjectPath(path);
  }

 private:
  QDBusConnection bus_;
  QString file_;
};
