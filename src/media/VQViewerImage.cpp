/*
 * Fetches a viewer's image either as a decoded picture or as raw bytes for saving. Both routes
 * first pass the address through VQMediaAddress::allowedUrl and refuse it when the result is
 * empty. Local files are read under a size limit; web pictures go through the image cache, while
 * web bytes come from the cached download on disk or, failing that, from a request bounded in size
 * and time. Callbacks given a context are dropped if it is gone by the time a later answer
 * arrives.
 */
#include "VQViewerImage.h"
#include <QCoreApplication>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "VQImageCache.h"
#include "VQImageDecoder.h"
#include "VQImageDownloadCache.h"
#include "VQMediaAddress.h"
#include "VQPaths.h"
#include "VQScheduler.h"
#include "VQUrlOpener.h"

namespace {
// Made on first use and kept until the process ends. The redirect policy refuses a step from https
// down to http.
QNetworkAccessManager& network() {
  static QNetworkAccessManager* manager = [] {
    auto* m = new QNetworkAccessManager();
    m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return m;
  }();
  return *manager;
}

// The viewer shows one picture at a time, at most twice the size of the screen in logical pixels,
// so that it stays sharp when zoomed in.
QSize viewerSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() * 2 : QSize();
}

// An empty result has two meanings: with error set the read was refused or failed, with error
// untouched the file may simply be empty. bytesOf() relies on that difference for its message.
QByteArray readLocal(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return QByteArray();
  }
  // Checked before reading, so an oversized file is never pulled into memory. The limit is 20 *
  // 1024 * 1024 = 20971520 bytes, and a file of just that size passes.
  if (file.size() > VQViewerImage::kMaxFileBytes) {
    *error = QStringLiteral("The file is too large.");
    return QByteArray();
  }
  return file.readAll();
}
}  // namespace

QImage VQViewerImage::decodeFile(const QString& path) {
  QString error;
  const QByteArray bytes = readLocal(path, &error);
  // The decoder gets its limit in device pixels: a 1920x1080 screen at a ratio of 2 gives
  // 3840x2160 logical and 7680x4320 device pixels.
  return bytes.isEmpty() ? QImage() : VQImageDecoder::decode(bytes, viewerSize() * qGuiApp->devicePixelRatio());
}

void VQViewerImage::load(const QUrl& url, QObject* context, std::function<void(const QImage&)> done) {
  const QUrl allowed = VQMediaAddress::allowedUrl(url);
  QPointer<QObject> guard(context);
  // A null guard alone could mean that no context was given or that it has died; hadContext tells
  // these apart, so a call without a context still gets its answer.
  auto deliver = [guard, hadContext = context != nullptr, done](const QImage& image) {
    if (hadContext && !guard) return;
    done(image);
  };
  if (allowed.isEmpty()) {
    // Queued, so done never runs inside load() for a refused address; the caller can finish its
    // own setup first. The local branch below does the same, although it decodes the file before
    // returning.
    QMetaObject::invokeMethod(context ? context : qApp, [deliver] { deliver(QImage()); }, Qt::QueuedConnection);
    return;
  }
  if (allowed.isLocalFile()) {
    const QImage image = decodeFile(allowed.toLocalFile());
    QMetaObject::invokeMethod(context ? context : qApp, [deliver, image] { deliver(image); }, Qt::QueuedConnection);
    return;
  }
  // In logical pixels: the cache scales by the screen's ratio itself.
  VQImageCache::current().loadImage(allowed, context, [deliver](const QImage& image, bool) { deliver(image); }, true,
                                    viewerSize());
}

// A refused address, a local file and a cached download are answered before this returns; only the
// network route answers later. Callers must be ready for both.
void VQViewerImage::bytesOf(const QUrl& url, QObject* context,
                            std::function<void(const QByteArray&, const QString&)> done) {
  const QUrl allowed = VQMediaAddress::allowedUrl(url);
  if (allowed.isEmpty()) {
    done(QByteArray(), QStringLiteral("The address is not one the viewer opens."));
    return;
  }
  QString error;
  if (allowed.isLocalFile()) {
    const QByteArray bytes = readLocal(allowed.toLocalFile(), &error);
    done(bytes, bytes.isEmpty() && error.isEmpty() ? QStringLiteral("The file is empty.") : error);
    return;
  }
  const QString cached = VQImageDownloadCache::diskPathFor(allowed);
  if (QFileInfo(cached).isFile()) {
    const QByteArray bytes = readLocal(cached, &error);
    // A cached file that is empty, unreadable or too large is passed over, and the image is
    // downloaded afresh.
    if (!bytes.isEmpty()) {
      done(bytes, QString());
      return;
    }
  }
  QNetworkReply* reply = network().get(QNetworkRequest(allowed));
  QPointer<QObject> guard(context);
  const bool hadContext = context != nullptr;
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    // total is -1 while the length is unknown, so the bytes received so far are checked too.
    // Aborting makes the reply emit finished, so done still gets its error text.
    if (received > kMaxFileBytes || total > kMaxFileBytes) reply->abort();
  });
  // The timer may fire after the reply has been deleted; the QPointer is null by then.
  QPointer<QNetworkReply> timed(reply);
  VQScheduler::current().schedule(kFetchTimeoutMs, [timed] {
    if (timed) timed->abort();
  }, reply);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, hadContext, done] {
    reply->deleteLater();
    if (hadContext && !guard) return;
    // Without a status attribute this is 0, which falls outside 200 to 299 and counts as a
    // failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
      done(QByteArray(), reply->errorString());
    } else if (status < 200 || status > 299) {
      done(QByteArray(), QStringLiteral("The server answered with status %1.").arg(status));
    } else {
      const QByteArray bytes = reply->readAll();
      if (bytes.size() > kMaxFileBytes)
        done(QByteArray(), QStringLiteral("The image is too large."));
      else
        done(bytes, bytes.isEmpty() ? QStringLiteral("The server sent nothing.") : QString());
    }
  });
}

// Only the path counts, so a query is left out: "/a/b.png?x=1" suggests "b.png".
QString VQViewerImage::suggestedName(const QUrl& url) {
  const QString name = QFileInfo(url.path()).fileName();
  return VQPaths::isSafeComponent(name) ? name : QStringLiteral("image.jpg");
}
