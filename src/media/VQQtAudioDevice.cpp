#include "VQQtAudioDevice.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QBuffer>
#include <QDebug>

namespace {
class QtClip : public QObject, public VQAudioClip {
 public:
  QtClip(const QAudioFormat& format, const QAudioDeviceInfo& device, const QByteArray& pcm)
      : pcm_(pcm), output_(device, format) {
    buffer_.setData(pcm_);
    QObject::connect(&output_, &QAudioOutput::stateChanged, this, [this](QAudio::State state) { changed(state); });
  }
  ~QtClip() override {
    output_.disconnect(this);
    output_.stop();
  }

  bool play() override {
    if (output_.state() == QAudio::SuspendedState) {
      output_.resume();
      return output_.error() == QAudio::NoError;
    }
    if (output_.state() == QAudio::ActiveState) return true;
    buffer_.close();
    buffer_.open(QIODevice::ReadOnly);
    output_.start(&buffer_);
    return output_.error() == QAudio::NoError && output_.state() != QAudio::StoppedState;
  }
  void pause() override {
    if (output_.state() == QAudio::ActiveState || output_.state() == QAudio::IdleState) output_.suspend();
  }
  void stop() override {
    stopping_ = true;
    output_.stop();
    buffer_.close();
    stopping_ = false;
  }
  bool isPlaying() const override { return output_.state() == QAudio::ActiveState; }
  void setVolume(qreal volume) override { output_.setVolume(volume); }

 private:
  void changed(QAudio::State state) {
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
  QAudioOutput output_;
  bool stopping_ = false;
};
}  // namespace

std::unique_ptr<VQAudioClip> VQQtAudioDevice::open(const VQWavFile& clip) {
  QAudioFormat format;
  format.setSampleRate(clip.sampleRate);
  format.setChannelCount(clip.channels);
  format.setSampleSize(clip.bitsPerSample);
  format.setCodec(QStringLiteral("audio/pcm"));
  format.setByteOrder(QAudioFormat::LittleEndian);
  format.setSampleType(clip.bitsPerSample == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
  const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
  if (device.isNull() || !device.isFormatSupported(format)) {
    qInfo().noquote() << "No audio output takes this clip";
    return nullptr;
  }
  return std::make_unique<QtClip>(format, device, clip.pcm);
}

namespace {
VQQtAudioDevice qtDevice;
VQAudioDevice* installed = nullptr;
}  // namespace

VQAudioDevice& VQAudioDevice::current() { return installed ? *installed : qtDevice; }
void VQAudioDevice::setCurrent(VQAudioDevice* device) { installed = device; }
