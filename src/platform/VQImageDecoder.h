#pragma once
// Decoding of pictures that come from the network or from files a peer sent: the header's size is
// read with QImageReader first, and a picture wider or taller than kMaxSide or with more than
// kMaxPixels pixels is never decoded. A picture is decoded at the size it is shown: given a size
// to fit, a larger one is scaled down to fit it (its proportions kept) as it is read, so that only
// the reading itself ever holds it in full. Large pictures are decoded on a worker thread, one at a
// time, so that the window stays responsive and at most one of them is in memory in full at once;
// the result comes back to the caller's thread.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>

class QThreadPool;

class VQImageDecoder {
 public:
  static constexpr int kMaxSide = 16384;
  static constexpr qint64 kMaxPixels = 8192LL * 8192;  // 256 MiB as 32-bit pixels
  // Above this many pixels decodeLater() leaves the calling thread.
  static constexpr qint64 kWorkerPixels = 1024LL * 1024;

  // The size the header gives; invalid when the bytes are no picture Qt reads.
  static QSize headerSize(const QByteArray& bytes);
  static bool isWithinLimits(const QSize& size);
  // A null image when unreadable or beyond the limits. fit: the largest size wanted (an empty
  // one: the picture's own).
  static QImage decode(const QByteArray& bytes, const QSize& fit = QSize());
  static QImage decodeFile(const QString& path, const QSize& fit = QSize());
  // The size a picture of size is decoded at to fit: its own when it fits, else scaled down.
  static QSize fittedSize(const QSize& size, const QSize& fit);
  // done gets the picture (null on failure): at once for small ones, else later, from a worker,
  // on context's thread; never when context is gone by then.
  static void decodeLater(const QByteArray& bytes, QObject* context, std::function<void(const QImage&)> done,
                          const QSize& fit = QSize());
  // The one worker thread of decodeLater().
  static QThreadPool& workers();
};
