#pragma once
// Decoding of pictures that come from the network or from files a peer sent: the header's size is
// read with QImageReader first, and a picture wider or taller than kMaxSide or with more than
// kMaxPixels pixels is never decoded. Large pictures are decoded on a worker thread so that the
// window stays responsive; the result comes back to the caller's thread.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>

class VQImageDecoder {
 public:
  static constexpr int kMaxSide = 16384;
  static constexpr qint64 kMaxPixels = 8192LL * 8192;  // 256 MiB as 32-bit pixels
  // Above this many pixels decodeLater() leaves the calling thread.
  static constexpr qint64 kWorkerPixels = 1024LL * 1024;

  // The size the header gives; invalid when the bytes are no picture Qt reads.
  static QSize headerSize(const QByteArray& bytes);
  static bool isWithinLimits(const QSize& size);
  // A null image when unreadable or beyond the limits.
  static QImage decode(const QByteArray& bytes);
  static QImage decodeFile(const QString& path);
  // done gets the picture (null on failure): at once for small ones, else later, from a worker,
  // on context's thread; never when context is gone by then.
  static void decodeLater(const QByteArray& bytes, QObject* context, std::function<void(const QImage&)> done);
};
