/*
 * Serves pictures by address from memory, then disk, then the network. Views wait in waiting_, one
 * address per view, and callers with a callback wait in loaders_, grouped by key. fetch() starts a
 * download, finished() passes its bytes to the decoder, decoded() stores them on disk, and
 * deliver() scales the picture for each asker. A key is in downloads_ and then in decoding_ while
 * this goes on, which is how later askers join the same work.
 */
#include "VQImageDownloadCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QtMath>

#include "VQDownloadLimit.h"
#include "VQFileServer.h"
#include "VQImageDecoder.h"
#include "VQPaths.h"

namespace {
int costOf(const QImage& image) { return qMax(1, int(qMin<qsizetype>(image.sizeInBytes(), INT_MAX))); }
}  // namespace

VQImageDownloadCache::VQImageDownloadCache(QObject* parent) : QObject(parent) {
  memory_.setMaxCost(kMemoryBudgetBytes);
  // Never follow a redirect from https down to http, or to another scheme.
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

VQImageDownloadCache::~VQImageDownloadCache() {
  for (QNetworkReply* reply : downloads_) {
    // abort() emits finished at once, so the connection is cut first; otherwise finished() would
    // run on an object being destroyed.
    reply->disconnect(this);
    reply->abort();
  }
}

QString VQImageDownloadCache::keyOf(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

QString VQImageDownloadCache::diskPathFor(const QUrl& url) { return diskPathForKey(keyOf(url)); }

QString VQImageDownloadCache::diskPathForKey(const QString& key) {
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
  return VQPaths::caches() + QStringLiteral("/images/") + QString::fromLatin1(hash) + QStringLiteral(".img");
}

QUrl VQImageDownloadCache::pendingUrlFor(const QObject* view) const {
  auto it = waiting_.find(const_cast<QObject*>(view));
  return it == waiting_.end() || !it->view ? QUrl() : QUrl(it->key, QUrl::StrictMode);
}

// A fit of 80 by 80 gives "80x80 " followed by the address. The blank matters: removeImage() finds
// every size of an address by it.
QString VQImageDownloadCache::memoryKey(const QString& key, const QSize& fit) {
  return QStringLiteral("%1x%2 ").arg(fit.width()).arg(fit.height()) + key;
}

QSize VQImageDownloadCache::fitOf(const QSize& shownSize) {
  const QSize logical = shownSize.isEmpty() ? QSize(kViewSide, kViewSide) : shownSize;
  // Rounded up, so the picture is not a pixel short: at a ratio of 1.5, a width of 33 becomes 49.5
  // and then 50.
  const qreal ratio = qGuiApp ? qMax<qreal>(1, qGuiApp->devicePixelRatio()) : 1;
  return QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio));
}

void VQImageDownloadCache::remember(const QString& key, const QSize& fit, const QImage& image) {
  // A picture larger than the whole budget is not kept (QCache drops it at once).
  memory_.insert(memoryKey(key, fit), new QImage(image), costOf(image));
}

// A picture found on disk is decoded at the wanted size and put in memory for the next call. The
// result is null when neither place has it.
QImage VQImageDownloadCache::cached(const QString& key, const QSize& fit) {
  if (const QImage* hit = memory_.object(memoryKey(key, fit))) return *hit;
  QImage image = VQImageDecoder::decodeFile(diskPathForKey(key), fit);
  if (!image.isNull()) remember(key, fit, image);
  return image;
}

void VQImageDownloadCache::watch(QObject* view) {
  if (watched_.contains(view)) return;
  watched_.insert(view);
  // Connected once per view. waiting_ is keyed by the bare pointer, so the entry must go with the
  // view, or a new object at the same address could be taken for it.
  connect(view, &QObject::destroyed, this, [this, view] {
    watched_.remove(view);
    waiting_.remove(view);
  });
}

void VQImageDownloadCache::setImageWithURL(QObject* view, const QUrl& url, const QImage& placeholder) {
  if (!view) return;
  // The earlier request is dropped first, even if the new address turns out to be refused, so a
  // late picture cannot replace what the view shows now.
  waiting_.remove(view);
  if (!placeholder.isNull()) applyImage(view, placeholder);
  const QUrl address = VQFileServer::pictureAddress(url);
  if (!address.isValid()) return;
  const QString key = keyOf(address);
  const QSize fit = fitOf(QSize());
  const QImage hit = cached(key, fit);
  if (!hit.isNull()) {
    applyImage(view, hit);
    return;
  }
  watch(view);
  waiting_.insert(view, {view, key, fit});
  fetch(address, key);
}

// done may run before this returns: with the picture on a hit, or with a null image when the
// address is refused or has failed before. Otherwise it runs after the download and decoding.
void VQImageDownloadCache::loadImage(const QUrl& url, QObject* context, Done done, bool retryFailed,
                                     const QSize& shownSize) {
  const QUrl address = VQFileServer::pictureAddress(url);
  const QString key = keyOf(address);
  const QSize fit = fitOf(shownSize);
  const QImage hit = address.isValid() ? cached(key, fit) : QImage();
  if (!hit.isNull()) {
    if (done) done(hit, true);
    return;
  }
  if (!address.isValid() || (failed_.contains(key) && !retryFailed)) {
    if (done) done(QImage(), false);
    return;
  }
  // A null QPointer alone cannot tell "no context given" from "context destroyed", so the flag
  // records which it was.
  loaders_[key].push_back({context, context != nullptr, fit, std::move(done)});
  fetch(address, key);
}

void VQImageDownloadCache::removeImage(const QUrl& url) {
  const QString key = keyOf(VQFileServer::pictureAddress(url));
  const QString suffix = QLatin1Char(' ') + key;
  for (const QString& k : memory_.keys())
    if (k.endsWith(suffix)) memory_.remove(k);
  failed_.remove(key);
  QFile::remove(diskPathForKey(key));
}

void VQImageDownloadCache::fetch(const QUrl& url, const QString& key) {
  if (downloads_.contains(key) || decoding_.contains(key)) return;  // the one in flight serves every asker
  QNetworkRequest request(url);
  QNetworkReply* reply = network_.get(request);
  VQDownloadLimit::limit(reply, VQDownloadLimit::kImageBytes);
  downloads_.insert(key, reply);
  connect(reply, &QNetworkReply::finished, this, [this, reply, key] { finished(reply, key); });
  QPointer<QNetworkReply> guard(reply);
  timeouts_.insert(reply, VQScheduler::current().schedule(kTimeoutMs, [guard] {
    // Aborting makes the reply finish with an error, so a timeout takes the same path through
    // finished() as other failures.
    if (guard) guard->abort();
  }, reply));
}

void VQImageDownloadCache::finished(QNetworkReply* reply, const QString& key) {
  reply->deleteLater();
  if (const VQScheduler::TaskId timeout = timeouts_.take(reply)) VQScheduler::current().cancel(timeout);
  if (downloads_.value(key) == reply) downloads_.remove(key);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  QByteArray data;
  // On an error or a status outside 200 to 299 data stays empty, which decodes to no picture and
  // so counts as a failure.
  if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) data = reply->readAll();
  // Decoded once, at the largest size an asker shows it at; askers that come while the picture is
  // decoded wait with the others.
  QSize fit;
  // Width and height are raised separately: askers at 80x200 and 200x100 give 200x200.
  for (const Loader& l : loaders_.value(key)) fit = fit.expandedTo(l.fit);
  for (const Waiter& w : waiting_)
    if (w.key == key) fit = fit.expandedTo(w.fit);
  if (fit.isEmpty()) fit = fitOf(QSize());
  // Entered before decoding starts, so a request made meanwhile finds the key here and joins
  // instead of downloading again.
  decoding_.insert(key);
  VQImageDecoder::decodeLater(data, this, [this, key, data](const QImage& image) {
    decoding_.remove(key);
    decoded(key, data, image);
  }, fit);
}

void VQImageDownloadCache::decoded(const QString& key, const QByteArray& data, const QImage& image) {
  const bool ok = !image.isNull();
  if (ok) {
    failed_.remove(key);
    const QString path = diskPathForKey(key);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a partly written picture
    // is not left under the final name. The downloaded bytes are kept, not the scaled image, so
    // other sizes can be decoded later.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(data);
      file.commit();
    }
  } else {
    failed_.insert(key);
  }
  // The loaders leave the map before their callbacks run, so a callback that asks for the same key
  // again starts a new list.
  deliver(key, image, ok, loaders_.take(key));
}

void VQImageDownloadCache::deliver(const QString& key, const QImage& image, bool ok, std::vector<Loader> loaders) {
  // Each asker gets the picture at its own size, made once per size and kept.
  QHash<QString, QImage> sized;
  const auto at = [&](const QSize& fit) {
    const QString k = memoryKey(key, fit);
    auto it = sized.find(k);
    if (it == sized.end()) {
      const QSize size = VQImageDecoder::fittedSize(image.size(), fit);
      const QImage picture = size == image.size() ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      remember(key, fit, picture);
      it = sized.insert(k, picture);
    }
    return *it;
  };
  // Views that have since asked for another address keep what they show now; a failure keeps
  // the placeholder.
  std::vector<Waiter> views;
  // Matching views are moved out first: applying an image may lead to new requests, which would
  // change waiting_ during the loop.
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->key == key) {
      views.push_back(*it);
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  if (ok)
    for (const Waiter& w : views)
      if (w.view) applyImage(w.view, at(w.fit));
  // A loader whose context has been destroyed is skipped; one that never had a context is called.
  for (Loader& l : loaders)
    if (l.done && (!l.hadContext || l.context)) l.done(ok ? at(l.fit) : image, ok);
}
