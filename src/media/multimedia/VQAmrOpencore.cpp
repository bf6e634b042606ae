// The opencore side of VQAmrCodec, part of the module "vqmultimedia" (VQMultimedia): the codec
// library is loaded only when a voice file is first converted.

#include <QByteArray>
#include <QtEndian>

#include <memory>
#include <vector>

#include "VQAmrCodec.h"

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

QByteArray encode(const QByteArray& pcm) {
  const int frames = pcm.size() / (VQAmrCodec::kSamplesPerFrame * 2);
  if (frames == 0) return QByteArray();
  std::unique_ptr<void, EncoderExit> state(Encoder_Interface_init(0));
  if (!state) return QByteArray();
  QByteArray out = VQAmrCodec::kMagic;
  out.reserve(VQAmrCodec::kMagic.size() + frames * VQAmrCodec::kFrameBytes122);
  short speech[VQAmrCodec::kSamplesPerFrame];
  unsigned char frame[64];
  for (int f = 0; f < frames; ++f) {
    const char* in = pcm.constData() + f * VQAmrCodec::kSamplesPerFrame * 2;
    for (int i = 0; i < VQAmrCodec::kSamplesPerFrame; ++i) speech[i] = qFromLittleEndian<qint16>(in + 2 * i);
    const int n = Encoder_Interface_Encode(state.get(), MR122, speech, frame, 0);
    if (n <= 0) break;
    out.append(reinterpret_cast<const char*>(frame), n);
  }
  return out.size() > VQAmrCodec::kMagic.size() ? out : QByteArray();
}

QByteArray decode(const QByteArray& amr) {
  if (!amr.startsWith(VQAmrCodec::kMagic)) return QByteArray();
  std::unique_ptr<void, DecoderExit> state(Decoder_Interface_init());
  if (!state) return QByteArray();
  QByteArray out;
  short speech[VQAmrCodec::kSamplesPerFrame];
  char le[VQAmrCodec::kSamplesPerFrame * 2];
  qsizetype pos = VQAmrCodec::kMagic.size();
  // The decoder reads a whole frame from its header byte: only frames that are all there go in.
  std::vector<unsigned char> frame(64);
  while (pos < amr.size()) {
    const auto head = static_cast<unsigned char>(amr.at(pos));
    const int size = VQAmrCodec::frameBytes(head);
    if (size == 0 || pos + size > amr.size()) break;
    std::copy(amr.constData() + pos, amr.constData() + pos + size, frame.begin());
    Decoder_Interface_Decode(state.get(), frame.data(), speech, 0);
    for (int i = 0; i < VQAmrCodec::kSamplesPerFrame; ++i) qToLittleEndian<qint16>(speech[i], le + 2 * i);
    out.append(le, sizeof le);
    pos += size;
  }
  return out;
}
}  // namespace

// The module's entry points: C names, so that VQModule finds them by name.
extern "C" {
Q_DECL_EXPORT void vqAmrEncode(const QByteArray* pcm, QByteArray* out) { *out = encode(*pcm); }
Q_DECL_EXPORT void vqAmrDecode(const QByteArray* amr, QByteArray* out) { *out = decode(*amr); }
}
