// The picture limits of the decoder, at their edges, with real pictures that are cheap to make and
// send (one bit a pixel, one colour) but would be large once decoded in full colour.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "VQImageDecoder.h"

namespace {
QByteArray monoPng(int width, int height) {
  QImage image(width, height, QImage::Format_Mono);
  image.fill(1);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}
}  // namespace

TEST(ImageDecoder, PicturesBeyondTheSideOrPixelCountLimitAreNotDecoded) {
  constexpr int kSide = VQImageDecoder::kMaxSide;
  constexpr int kRoot = 8192;  // the square of the pixel-count limit
  static_assert(qint64(kRoot) * kRoot == VQImageDecoder::kMaxPixels, "the limit is a square");
  const struct Case {
    int width, height;
    bool decoded;
  } cases[] = {
      {kSide, 1, true},
      {kSide + 1, 1, false},
      {1, kSide + 1, false},
      {kRoot, kRoot, true},
      {kRoot, kRoot + 1, false},
      {kSide, kSide, false},  // each side within its limit, four times the pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const QByteArray png = monoPng(c.width, c.height);
    ASSERT_EQ(VQImageDecoder::headerSize(png), QSize(c.width, c.height));
    EXPECT_EQ(VQImageDecoder::isWithinLimits(QSize(c.width, c.height)), c.decoded);
    const QImage image = VQImageDecoder::decode(png);
    EXPECT_EQ(image.isNull(), !c.decoded);
    if (c.decoded) {
      EXPECT_EQ(image.size(), QSize(c.width, c.height));
    }
  }
}
