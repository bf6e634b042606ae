#include "VQImageDecoder.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QImage read(QIODevice* device) {
  QImageReader reader(device);
  const QSize size = reader.size();
  if (!VQImageDecoder::isWithinLimits(size)) {
    if (size.isValid())
      qInfo().noquote() << QStringLiteral("picture of %1 x %2 not decoded: beyond the size limits")
                               .arg(size.width())
                               .arg(size.height());
    return QImage();
  }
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
  return size.isValid() && !size.isEmpty() && size.width() <= kMaxSide && size.height() <= kMaxSide &&
         qint64(size.width()) * size.height() <= kMaxPixels;
}

QImage VQImageDecoder::decode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return QImage();
  return read(&buffer);
}

QImage VQImageDecoder::decodeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  return read(&file);
}

void VQImageDecoder::decodeLater(const QByteArray& bytes, QObject* context, std::function<void(const QImage&)> done) {
  if (!done) return;
  const QSize size = headerSize(bytes);
  if (!isWithinLimits(size) || qint64(size.width()) * size.height() <= kWorkerPixels) {
    done(decode(bytes));
    return;
  }
  // The watcher belongs to the context: it reports on the context's thread and goes with it.
  auto* watcher = new QFutureWatcher<QImage>(context);
  QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, done] {
    const QImage image = watcher->result();
    watcher->deleteLater();
    done(image);
  });
  watcher->setFuture(QtConcurrent::run([bytes] { return decode(bytes); }));
}
