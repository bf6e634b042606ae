#pragma once
// AMR-NB voice clips through opencore-amr: the single-channel storage form, the six bytes
// "#!AMR\n" followed by speech frames of 160 samples each (20 ms at 8000 Hz). Recordings are
// encoded in the 12.2 kbit/s mode without discontinuous transmission: 32 bytes a frame. The codec
// itself lives in the multimedia module (VQMultimedia), loaded by the first conversion.

#include <QByteArray>

class VQAmrCodec {
 public:
  static inline const QByteArray kMagic = QByteArrayLiteral("#!AMR\n");
  static constexpr int kSamplesPerFrame = 160;
  static constexpr int kFrameBytes122 = 32;

  // 8000 Hz mono 16-bit little-endian samples to an AMR file. Trailing samples that do not fill a
  // frame are dropped; empty when not one frame was encoded.
  static QByteArray encode(const QByteArray& pcm);
  // An AMR file to 8000 Hz mono 16-bit samples. Empty when the bytes do not start with the AMR
  // header or hold no whole frame; a truncated last frame is dropped.
  static QByteArray decode(const QByteArray& amr);
  // Bytes of a frame (its header byte included) whose header byte is b; 0 for a frame type the
  // storage form does not carry.
  static int frameBytes(unsigned char b) {
    // Speech bytes per frame type (4.75 ... 12.2 kbit/s, then comfort noise), plus the header byte.
    static constexpr int speech[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};
    const int n = speech[(b >> 3) & 0x0F];
    return n < 0 ? 0 : n + 1;
  }
};
