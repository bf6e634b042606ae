#pragma once
// Where voice clips are heard. A device opens a clip of PCM samples and hands back its control;
// the real device plays through Qt Multimedia's audio output, and tests install one of their own
// (machines without a sound card have no output at all).

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

#include "VQWavFile.h"

// One opened clip. It starts at its beginning, continues where a pause left it, and after its end
// (or stop()) the next play() starts from the beginning again.
class VQAudioClip {
 public:
  virtual ~VQAudioClip() = default;
  // False when the device cannot play it now (nothing changes then).
  virtual bool play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
  virtual void setVolume(qreal volume) = 0;

  // Runs on the main thread when the clip played to its end (true) or the device gave up on it
  // (false).
  void setOnFinished(std::function<void(bool ok)> done) { onFinished_ = std::move(done); }

 protected:
  void finished(bool ok) {
    if (onFinished_) onFinished_(ok);
  }

 private:
  std::function<void(bool)> onFinished_;
};

class VQAudioDevice {
 public:
  virtual ~VQAudioDevice() = default;
  // The clip ready to play, or null when the device cannot take it.
  virtual std::unique_ptr<VQAudioClip> open(const VQWavFile& clip) = 0;

  static VQAudioDevice& current();
  static void setCurrent(VQAudioDevice* device);  // nullptr restores the Qt Multimedia output
};
