// The Qt Multimedia side of the audio device and the audio capture, part of the module
// "vqmultimedia" (VQMultimedia): each clip gets a QAudioOutput on the default output device, fed
// from the clip's samples in memory; recording reads QAudioInput on the default input device.

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QBuffer>
#include <QDebug>
#include <QPointer>

#include <memory>

#include "VQAudioCapture.h"
#include "VQAudioDevice.h"

namespace {
// One clip: output_ pulls samples from buffer_, which reads over pcm_. The output's state changes
// come back through changed(), which reports the end of the clip or a failure with finished().
class QtClip : public QObject, public VQAudioClip {
 public:
  QtClip(const QAudioFormat& format, const QAudioDeviceInfo& device, const QByteArray& pcm)
      : pcm_(pcm), output_(device, format) {
    buffer_.setData(pcm_);
    QObject::connect(&output_, &QAudioOutput::stateChanged, this, [this](QAudio::State state) { changed(state); });
  }
  ~QtClip() override {
    // Disconnected first, so that the state change caused by stop() does not reach an object that
    // is being destroyed.
    output_.disconnect(this);
    output_.stop();
  }

  bool play() override {
    // A paused clip goes on from where it was; the path below would start it from the beginning.
    if (output_.state() == QAudio::SuspendedState) {
      output_.resume();
      return output_.error() == QAudio::NoError;
    }
    if (output_.state() == QAudio::ActiveState) return true;
    // Closing and reopening puts the read position back to 0. An open buffer cannot be opened
    // again, hence the close.
    buffer_.close();
    buffer_.open(QIODevice::ReadOnly);
    output_.start(&buffer_);
    return output_.error() == QAudio::NoError && output_.state() != QAudio::StoppedState;
  }
  void pause() override {
    if (output_.state() == QAudio::ActiveState || output_.state() == QAudio::IdleState) output_.suspend();
  }
  void stop() override {
    // The state change may arrive while output_.stop() is still running; the flag keeps changed()
    // from reporting a requested stop as a failure.
    stopping_ = true;
    output_.stop();
    buffer_.close();
    stopping_ = false;
  }
  bool isPlaying() const override { return output_.state() == QAudio::ActiveState; }
  void setVolume(qreal volume) override { output_.setVolume(volume); }

 private:
  void changed(QAudio::State state) {
    // Idle means that the output has run out of data. Only with the buffer read to its end is the
    // clip over.
    if (state == QAudio::IdleState && buffer_.atEnd()) {
      // Played out: stopped, so that the next play starts from the beginning.
      stop();
      finished(true);
    } else if (state == QAudio::StoppedState && !stopping_ && output_.error() != QAudio::NoError) {
      finished(false);
    }
  }

  QByteArray pcm_;
  QBuffer buffer_;
  // Declared after buffer_, so it is destroyed before the buffer it reads from.
  QAudioOutput output_;
  bool stopping_ = false;
};

QAudioFormat pcmFormat(int sampleRate, int channels, int bitsPerSample) {
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channels);
  format.setSampleSize(bitsPerSample);
  format.setCodec(QStringLiteral("audio/pcm"));
  format.setByteOrder(QAudioFormat::LittleEndian);
  // PCM samples of 8 bits are unsigned with silence at 128; wider ones, such as 16 bits, are
  // signed with silence at 0.
  format.setSampleType(bitsPerSample == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
  return format;
}

// Records from the default input and passes each batch of bytes to the callback given to start().
// The format is fixed at construction, while the device is looked up anew on each start.
class QtCapture : public VQAudioCapture {
 public:
  QtCapture(int sampleRate, int channels, int bitsPerSample) : format_(pcmFormat(sampleRate, channels, bitsPerSample)) {}
  ~QtCapture() override { stop(); }

  bool hasInput() override {
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    return !device.isNull() && device.isFormatSupported(format_);
  }

  bool start(std::function<void(const QByteArray&)> onSamples) override {
    // A recording still running is ended first, so one object has at most one input.
    stop();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    if (device.isNull() || !device.isFormatSupported(format_)) {
      qInfo().noquote() << "No audio input records the voice form";
      return false;
    }
    input_ = std::make_unique<QAudioInput>(device, format_);
    device_ = input_->start();
    if (!device_) {
      input_.reset();
      return false;
    }
    // The device is also the context object, so the connection and the callback held in it go when
    // the device does. A batch is whatever has arrived and has no fixed length.
    QObject::connect(device_, &QIODevice::readyRead, device_, [this, onSamples] {
      if (device_) onSamples(device_->readAll());
    });
    return true;
  }

  void stop() override {
    if (!input_) return;
    // Cut off before the input stops, so that no more samples reach the callback during the
    // shutdown.
    if (device_) device_->disconnect();
    input_->stop();
    input_.reset();
  }

 private:
  QAudioFormat format_;
  std::unique_ptr<QAudioInput> input_;
  // Belongs to input_, which deletes it; the QPointer then turns null by itself.
  QPointer<QIODevice> device_;
};
}  // namespace

// The module's entry points: C names, so that VQModule finds them by name.
extern "C" {
// Returns a new clip that the caller owns, or null when there is no output device or it does not
// support the format.
Q_DECL_EXPORT VQAudioClip* vqMultimediaOpenClip(int sampleRate, int channels, int bitsPerSample, const QByteArray* pcm) {
  const QAudioFormat format = pcmFormat(sampleRate, channels, bitsPerSample);
  const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
  if (device.isNull() || !device.isFormatSupported(format)) {
    qInfo().noquote() << "No audio output takes this clip";
    return nullptr;
  }
  return new QtClip(format, device, *pcm);
}

Q_DECL_EXPORT VQAudioCapture* vqMultimediaNewCapture(int sampleRate, int channels, int bitsPerSample) {
  return new QtCapture(sampleRate, channels, bitsPerSample);
}
}
