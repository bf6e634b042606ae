#pragma once
// The named notification centre: screens and services talk through it by name.
//
// Posting is synchronous and re-entrant: post() returns after every observer registered for the
// name has run, in registration order. Each post works on a snapshot of the observers, so one added
// during a post misses that post, and one removed (or destroyed) during a post is skipped.
// Observers are QObjects and are removed automatically when they are destroyed.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <any>
#include <functional>
#include <memory>
#include <vector>

struct VQNotification {
  QString name;
  std::any object;       // the payload; usually a std::shared_ptr of a record, or a QString
  QVariantMap userInfo;

  // The payload as T, or a default T when it holds something else (or nothing).
  template <typename T>
  T objectAs() const {
    if (const T* p = std::any_cast<T>(&object)) return *p;
    return T{};
  }
  bool hasObject() const { return object.has_value(); }
};

class VQNotificationCenter : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const VQNotification&)>;
  using Token = quint64;

  static VQNotificationCenter& defaultCenter();

  // Registers handler for name. observer may be null (then only the token removes it).
  Token addObserver(QObject* observer, const QString& name, Handler handler);
  void removeObserver(Token token);
  void removeObserver(QObject* observer);  // every name
  void removeObserver(QObject* observer, const QString& name);

  void post(const QString& name, const std::any& object = {}, const QVariantMap& userInfo = {});

  int observerCount(const QString& name) const;

 private:
  struct Entry {
    Token token;
    QPointer<QObject> observer;
    bool hadObserver;
    QString name;
    Handler handler;
    bool removed = false;
  };
  void watch(QObject* observer);
  std::vector<std::shared_ptr<Entry>> entries_;
  Token next_ = 1;
};
