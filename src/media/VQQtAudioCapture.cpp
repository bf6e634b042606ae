/*
 * Forwards recording to a capture that the multimedia module makes on first need, and chooses
 * between that and an installed replacement.
 */
#include "VQQtAudioCapture.h"

#include "VQMultimedia.h"
#include "VQWavFile.h"

VQQtAudioCapture::~VQQtAudioCapture() { stop(); }

// A null result is not remembered, so the next call asks again.
VQAudioCapture* VQQtAudioCapture::input() {
  if (!input_)
    input_ = VQMultimedia::newCapture(VQWavFile::kVoiceSampleRate, VQWavFile::kVoiceChannels, VQWavFile::kVoiceBitsPerSample);
  return input_.get();
}

bool VQQtAudioCapture::start(std::function<void(const QByteArray&)> onSamples) {
  return input() && input_->start(std::move(onSamples));
}

bool VQQtAudioCapture::hasInput() { return input() && input_->hasInput(); }

// Uses input_ directly, not input(), so that a stop never creates a capture.
void VQQtAudioCapture::stop() {
  if (input_) input_->stop();
}

namespace {
VQQtAudioCapture qtCapture;
VQAudioCapture* installed = nullptr;
}  // namespace

VQAudioCapture& VQAudioCapture::current() { return installed ? *installed : qtCapture; }
void VQAudioCapture::setCurrent(VQAudioCapture* capture) { installed = capture; }
