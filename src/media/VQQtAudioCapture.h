#pragma once
// The real capture: QAudioInput on the default input device, in the voice form. Qt Multimedia
// lives in the multimedia module (VQMultimedia), loaded when the first recording starts.

#include <memory>

#include "VQAudioCapture.h"

class VQQtAudioCapture : public VQAudioCapture {
 public:
  ~VQQtAudioCapture() override;
  bool start(std::function<void(const QByteArray& samples)> onSamples) override;
  void stop() override;
  bool hasInput() override;

 private:
  VQAudioCapture* input();

  std::unique_ptr<VQAudioCapture> input_;
};
