#include "VQAmrCodec.h"

#include <QtEndian>

#include <memory>
#include <vector>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace {
struct EncoderExit {
  void operator()(void* s) const { Encoder_Interface_exit(s); }
};
struct DecoderExit {
  void operator()(void* s) const { Decoder_Interface_exit(s); }
};
}  // namespace

int VQAmrCodec::frameBytes(unsigned char b) {
  // Speech bytes per frame type (4.75 ... 12.2 kbit/s, then comfort noise), plus the header byte.
  static const int speech[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};
  const int n = speech[(b >> 3) & 0x0F];
  return n < 0 ? 0 : n + 1;
}

QByteArray VQAmrCodec::encode(const QByteArray& pcm) {
  const int frames = pcm.size() / (kSamplesPerFrame * 2);
  if (frames == 0) return QByteArray();
  std::unique_ptr<void, EncoderExit> state(Encoder_Interface_init(0));
  if (!state) return QByteArray();
  QByteArray out = kMagic;
  out.reserve(kMagic.size() + frames * kFrameBytes122);
  short speech[kSamplesPerFrame];
  unsigned char frame[64];
  for (int f = 0; f < frames; ++f) {
    const char* in = pcm.constData() + f * kSamplesPerFrame * 2;
    for (int i = 0; i < kSamplesPerFrame; ++i) speech[i] = qFromLittleEndian<qint16>(in + 2 * i);
    const int n = Encoder_Interface_Encode(state.get(), MR122, speech, frame, 0);
    if (n <= 0) break;
    out.append(reinterpret_cast<const char*>(frame), n);
  }
  return out.size() > kMagic.size() ? out : QByteArray();
}

QByteArray VQAmrCodec::decode(const QByteArray& amr) {
  if (!amr.startsWith(kMagic)) return QByteArray();
  std::unique_ptr<void, DecoderExit> state(Decoder_Interface_init());
  if (!state) return QByteArray();
  QByteArray out;
  short speech[kSamplesPerFrame];
  char le[kSamplesPerFrame * 2];
  qsizetype pos = kMagic.size();
  // The decoder reads a whole frame from its header byte: only frames that are all there go in.
  std::vector<unsigned char> frame(64);
  while (pos < amr.size()) {
    const auto head = static_cast<unsigned char>(amr.at(pos));
    const int size = frameBytes(head);
    if (size == 0 || pos + size > amr.size()) break;
    std::copy(amr.constData() + pos, amr.constData() + pos + size, frame.begin());
    Decoder_Interface_Decode(state.get(), frame.data(), speech, 0);
    for (int i = 0; i < kSamplesPerFrame; ++i) qToLittleEndian<qint16>(speech[i], le + 2 * i);
    out.append(le, sizeof le);
    pos += size;
  }
  return out;
}
