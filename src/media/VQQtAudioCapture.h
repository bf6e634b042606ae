#pragma once
// The real capture: QAudioInput on the default input device, in the voice form.

#include <QAudioInput>
#include <QPointer>

#include <memory>

#include "VQAudioCapture.h"

class VQQtAudioCapture : public VQAudioCapture {
 public:
  ~VQQtAudioCapture() override;
  bool start(std::function<void(const QByteArray& samples)> onSamples) override;
  void stop() override;

 private:
  std::unique_ptr<QAudioInput> input_;
  QPointer<QIODevice> device_;
};
