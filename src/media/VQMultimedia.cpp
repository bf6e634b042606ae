/*
 * Forwards each call to a function looked up by name in a separately loaded module, so callers
 * need no direct tie to it. Each wrapper keeps the pointer it found in a function-local static:
 * the lookup runs once, on the first call, and a null result stays for the life of the process. A
 * null pointer becomes a null object, false or an empty array.
 */
#include "VQMultimedia.h"

#include <QWidget>

#include "VQAudioCapture.h"
#include "VQAudioDevice.h"
#include "VQModule.h"

namespace {
constexpr const char* kModule = "vqmultimedia";

// F must match the signature the module exports: the lookup goes by name alone, so the compiler
// cannot notice a mismatch.
template <typename F>
F entry(const char* symbol) {
  return VQModule::resolve<F>(kModule, symbol);
}

using Convert = void (*)(const QByteArray* in, QByteArray* out);
QByteArray convert(Convert f, const QByteArray& in) {
  QByteArray out;
  if (f) f(&in, &out);
  return out;
}
}  // namespace

namespace VQMultimedia {

std::unique_ptr<VQAudioClip> openClip(int sampleRate, int channels, int bitsPerSample, const QByteArray& pcm) {
  using F = VQAudioClip* (*)(int, int, int, const QByteArray*);
  static const F f = entry<F>("vqMultimediaOpenClip");
  return std::unique_ptr<VQAudioClip>(f ? f(sampleRate, channels, bitsPerSample, &pcm) : nullptr);
}

std::unique_ptr<VQAudioCapture> newCapture(int sampleRate, int channels, int bitsPerSample) {
  using F = VQAudioCapture* (*)(int, int, int);
  static const F f = entry<F>("vqMultimediaNewCapture");
  return std::unique_ptr<VQAudioCapture>(f ? f(sampleRate, channels, bitsPerSample) : nullptr);
}

// The module gets a pointer to this by-value parameter, which dies on return, so it must copy or
// move the handlers out during the call.
std::unique_ptr<VQVideoPlayback> newVideoPlayback(QWidget* window, VQVideoPlayback::Handlers handlers) {
  using F = VQVideoPlayback* (*)(QWidget*, VQVideoPlayback::Handlers*);
  static const F f = entry<F>("vqMultimediaNewVideoPlayback");
  return std::unique_ptr<VQVideoPlayback>(f ? f(window, &handlers) : nullptr);
}

bool hasMediaBackend() {
  using F = bool (*)();
  static const F f = entry<F>("vqMultimediaHasMediaBackend");
  return f && f();
}

QByteArray amrEncode(const QByteArray& pcm) {
  static const Convert f = entry<Convert>("vqAmrEncode");
  return convert(f, pcm);
}

QByteArray amrDecode(const QByteArray& amr) {
  static const Convert f = entry<Convert>("vqAmrDecode");
  return convert(f, amr);
}

}  // namespace VQMultimedia
