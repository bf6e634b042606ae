#pragma once
// Where voice clips are recorded from: 8000 Hz, one channel, 16-bit little-endian samples, handed
// over as they arrive. The real capture reads Qt Multimedia's default input; tests install one of
// their own.

#include <QByteArray>

#include <functional>

class VQAudioCapture {
 public:
  virtual ~VQAudioCapture() = default;
  // False when no input can record the voice form.
  virtual bool start(std::function<void(const QByteArray& samples)> onSamples) = 0;
  virtual void stop() = 0;
  // False when the machine has no input that records the voice form, known before a start.
  virtual bool hasInput() { return true; }

  static VQAudioCapture& current();
  static void setCurrent(VQAudioCapture* capture);  // nullptr restores the Qt Multimedia input
};
