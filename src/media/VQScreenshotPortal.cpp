/*
 * Runs one screenshot request at a time over D-Bus. take() subscribes to the answer signal, sends
 * the call and returns; the method's reply only confirms or corrects the request's path, while the
 * picture's address comes in response(). Failures of the call and every handled answer end in
 * finish(), which drops the subscription, clears the state and calls the caller's callback.
 */
#include "VQScreenshotPortal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QImageReader>
#include <QUrl>

#include "VQImageDecoder.h"

namespace {
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
}  // namespace

VQScreenshotPortal::VQScreenshotPortal(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

bool VQScreenshotPortal::isAvailable() const {
  if (!bus_.isConnected()) return false;
  QDBusConnectionInterface* names = bus_.interface();
  if (!names) return false;
  // A failed bus query yields false here and an empty list below, so it counts as not available.
  if (names->isServiceRegistered(kService).value()) return true;
  return names->activatableServiceNames().value().contains(kService);
}

// While a request is pending, a further call returns without keeping its done, so that callback
// never runs.
void VQScreenshotPortal::take(Done done) {
  if (busy_) return;  // the desktop is already asking; one answer serves
  busy_ = true;
  done_ = std::move(done);
  // The request object's path is known before the call (the sender's unique name and our token),
  // so the answer cannot arrive before we listen for it.
  const QString token = QStringLiteral("vqchat%1").arg(++serial_);
  // The portal builds the path from the unique name without its colon and with dots made
  // underscores: ":1.42" becomes "1_42", and the first request ends in "1_42/vqchat1". The rising
  // serial gives each request its own path.
  QString sender = bus_.baseService();
  sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
  requestPath_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  // The slot is matched by its text at run time, so renaming response() or changing its parameters
  // breaks this without a compile error. The disconnect calls must repeat the same arguments.
  bus_.connect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
               SLOT(response(uint, QVariantMap)));

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Screenshot"));
  const QVariantMap options{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("modal"), true},
                            {QStringLiteral("interactive"), false}};
  call << QString() << options;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      finish(QImage(), reply.error().message());
      return;
    }
    // An older portal ignores the token: follow the path it names instead.
    const QString path = reply.value().path();
    // The answer may have been handled before this reply; busy_ is then already false and a new
    // subscription would be left behind.
    if (busy_ && path != requestPath_) {
      bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                      SLOT(response(uint, QVariantMap)));
      requestPath_ = path;
      bus_.connect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                   SLOT(response(uint, QVariantMap)));
    }
  });
}

void VQScreenshotPortal::response(uint code, const QVariantMap& results) {
  // Drops a signal that arrives after the request was finished.
  if (!busy_) return;
  if (code == 1) {  // the user cancelled
    finish(QImage(), QString());
    return;
  }
  // A missing "uri" gives an empty address, which is not a local file and so is reported as a
  // failure below.
  const QUrl uri(results.value(QStringLiteral("uri")).toString());
  if (code != 0 || !uri.isLocalFile()) {
    finish(QImage(), QStringLiteral("The desktop took no screenshot (answer %1)").arg(code));
    return;
  }
  const QImage picture = VQImageDecoder::decodeFile(uri.toLocalFile());
  finish(picture, picture.isNull() ? QStringLiteral("The screenshot could not be read") : QString());
}

// The state is cleared before done runs, so the callback may call take() again at once. done_ is
// moved to a local first, since that new call would overwrite it.
void VQScreenshotPortal::finish(const QImage& picture, const QString& error) {
  bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(response(uint, QVariantMap)));
  busy_ = false;
  Done done = std::move(done_);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
  done_ = nullptr;
  if (!error.isEmpty()) qInfo().noquote() << "screenshot portal:" << error;
  if (done) done(picture, error);
}
