/*
 * Checks the size in a picture's header before decoding, so that an oversized one is turned away
 * before memory is taken for its pixels. decode() and decodeFile() open their source and share
 * read(). decodeLater() handles small pictures on the spot and passes large ones to a single
 * worker thread, whose result returns through a watcher.
 */
#include "VQImageDecoder.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QImage read(QIODevice* device, const QSize& fit) {
  QImageReader reader(device);
  const QSize size = reader.size();
  if (!VQImageDecoder::isWithinLimits(size)) {
    // An unreadable header also fails the limits, but it has no size worth logging.
    if (size.isValid())
      qInfo().noquote() << QStringLiteral("picture of %1 x %2 not decoded: beyond the size limits")
                               .arg(size.width())
                               .arg(size.height());
    return QImage();
  }
  const QSize shown = VQImageDecoder::fittedSize(size, fit);
  // Must be set before read(), which delivers the image already scaled.
  if (shown != size) reader.setScaledSize(shown);
  return reader.read();
}
}  // namespace

QSize VQImageDecoder::headerSize(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return QSize();
  return QImageReader(&buffer).size();
}

bool VQImageDecoder::isWithinLimits(const QSize& size) {
  // Both limits are needed: 16384 x 16384 passes the side checks but has 268435456 pixels, over
  // the 67108864 allowed.
  return size.isValid() && !size.isEmpty() && size.width() <= kMaxSide && size.height() <= kMaxSide &&
         qint64(size.width()) * size.height() <= kMaxPixels;
}

// Large pictures are decoded one after the other: a handful of hostile ones at once would each be
// held in full while they are read.
QThreadPool& VQImageDecoder::workers() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(1);
    return p;
  }();
  return *pool;
}

QSize VQImageDecoder::fittedSize(const QSize& size, const QSize& fit) {
  if (fit.isEmpty() || (size.width() <= fit.width() && size.height() <= fit.height())) return size;
  // Keeps a very thin picture from vanishing: 4000 x 10 fitted into 256 x 256 scales to 256 x 0,
  // which becomes 256 x 1.
  return size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage VQImageDecoder::decode(const QByteArray& bytes, const QSize& fit) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return QImage();
  return read(&buffer, fit);
}

QImage VQImageDecoder::decodeFile(const QString& path, const QSize& fit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  return read(&file, fit);
}

void VQImageDecoder::decodeLater(const QByteArray& bytes, QObject* context, std::function<void(const QImage&)> done,
                                 const QSize& fit) {
  if (!done) return;
  const QSize size = headerSize(bytes);
  // Pictures beyond the limits stay on this path too, because decode() refuses them from the
  // header alone and done still gets its null image. 1024 x 1024 is decoded here, 1025 x 1024 on
  // the worker.
  if (!isWithinLimits(size) || qint64(size.width()) * size.height() <= kWorkerPixels) {
    done(decode(bytes, fit));
    return;
  }
  // The watcher belongs to the context: it reports on the context's thread and goes with it.
  auto* watcher = new QFutureWatcher<QImage>(context);
  // Connected before setFuture(), so that even a decode that ends at once is reported.
  QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, done] {
    const QImage image = watcher->result();
    watcher->deleteLater();
    done(image);
  });
  watcher->setFuture(QtConcurrent::run(&workers(), [bytes, fit] { return decode(bytes, fit); }));
}
