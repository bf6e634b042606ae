#pragma once
// The image download cache: pictures by web address, in memory and on disk, one download per
// address however many views and loaders ask for it.
//
// On disk a picture lies in <caches>/images under the hex SHA-1 of its full address plus ".img",
// so no part of the address chooses where a file is written. Only addresses of the file server and
// the avatar server are fetched (VQFileServer), in their normalised form.
// An address whose download failed is not asked again by loadImage() unless the caller wants a
// retry; a view (setImageWithURL) always asks again.
//
// Pictures come from peers' messages: a download larger than kMaxDownloadBytes, or one that takes
// longer than kTimeoutMs, is aborted, and a picture is decoded only when its header names a size
// within the picture limits (large ones on a worker thread). It is decoded at the size it is
// shown (in device pixels), never larger, and the decoded pictures kept in memory, by address and
// shown size, stay within kMemoryBudgetBytes together, the least recently used going first.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <vector>

#include "VQDownloadLimit.h"
#include "VQImageCache.h"
#include "VQImageDecoder.h"
#include "VQScheduler.h"

class QNetworkReply;

class VQImageDownloadCache : public QObject, public VQImageCache {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxDownloadBytes = VQDownloadLimit::kImageBytes;
  static constexpr qint64 kMaxPixels = VQImageDecoder::kMaxPixels;
  static constexpr int kTimeoutMs = 30000;
  // A few screens' worth of pictures, or some hundred avatars and chat pictures.
  static constexpr int kMemoryBudgetBytes = 48 * 1024 * 1024;

  explicit VQImageDownloadCache(QObject* parent = nullptr);
  ~VQImageDownloadCache() override;

  void setImageWithURL(QObject* view, const QUrl& url, const QImage& placeholder) override;
  void loadImage(const QUrl& url, QObject* context, Done done, bool retryFailed = false,
                 const QSize& shownSize = QSize()) override;
  void removeImage(const QUrl& url) override;

  // The picture in bytes, or a null image when they are no picture or name a size beyond the
  // picture limits (checked from the header, before anything is decoded: VQImageDecoder).
  static QImage decodeBounded(const QByteArray& bytes) { return VQImageDecoder::decode(bytes); }

  // The file an address is kept in (it may not exist).
  static QString diskPathFor(const QUrl& url);
  // The address a view is still waiting for, or an empty one.
  QUrl pendingUrlFor(const QObject* view) const;
  // Downloads still going, the decoding of their pictures included.
  int downloadsInFlight() const { return int(downloads_.size() + decoding_.size()); }
  // What the decoded pictures in memory take, in bytes.
  int memoryBytes() const { return memory_.totalCost(); }

 private:
  struct Loader {
    QPointer<QObject> context;
    bool hadContext;
    QSize fit;
    Done done;
  };
  struct Waiter {
    QPointer<QObject> view;
    QString key;
    QSize fit;
  };
  static QString keyOf(const QUrl& url);
  static QString diskPathForKey(const QString& key);
  static QString memoryKey(const QString& key, const QSize& fit);
  // The size in device pixels that a picture shown at shownSize (logical pixels; an empty one: a
  // view's square) is decoded to fit.
  static QSize fitOf(const QSize& shownSize);
  QImage cached(const QString& key, const QSize& fit);
  void remember(const QString& key, const QSize& fit, const QImage& image);
  void fetch(const QUrl& url, const QString& key);
  void finished(QNetworkReply* reply, const QString& key);
  void decoded(const QString& key, const QByteArray& data, const QImage& image);
  void deliver(const QString& key, const QImage& image, bool ok, std::vector<Loader> loaders);
  void watch(QObject* view);

  QNetworkAccessManager network_;
  QCache<QString, QImage> memory_;
  QSet<QString> failed_;
  QHash<QString, QNetworkReply*> downloads_;
  QSet<QString> decoding_;  // downloaded, picture still being decoded
  QHash<QNetworkReply*, VQScheduler::TaskId> timeouts_;
  QHash<QString, std::vector<Loader>> loaders_;
  QHash<QObject*, Waiter> waiting_;
  QSet<QObject*> watched_;
};
