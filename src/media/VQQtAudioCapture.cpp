#include "VQQtAudioCapture.h"

#include <QAudioDeviceInfo>
#include <QDebug>

#include "VQWavFile.h"

VQQtAudioCapture::~VQQtAudioCapture() { stop(); }

bool VQQtAudioCapture::start(std::function<void(const QByteArray&)> onSamples) {
  stop();
  QAudioFormat format;
  format.setSampleRate(VQWavFile::kVoiceSampleRate);
  format.setChannelCount(VQWavFile::kVoiceChannels);
  format.setSampleSize(VQWavFile::kVoiceBitsPerSample);
  format.setCodec(QStringLiteral("audio/pcm"));
  format.setByteOrder(QAudioFormat::LittleEndian);
  format.setSampleType(QAudioFormat::SignedInt);
  const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
  if (device.isNull() || !device.isFormatSupported(format)) {
    qInfo().noquote() << "No audio input records the voice form";
    return false;
  }
  input_ = std::make_unique<QAudioInput>(device, format);
  device_ = input_->start();
  if (!device_) {
    input_.reset();
    return false;
  }
  QObject::connect(device_, &QIODevice::readyRead, device_, [this, onSamples] {
    if (device_) onSamples(device_->readAll());
  });
  return true;
}

void VQQtAudioCapture::stop() {
  if (!input_) return;
  if (device_) device_->disconnect();
  input_->stop();
  input_.reset();
}

namespace {
VQQtAudioCapture qtCapture;
VQAudioCapture* installed = nullptr;
}  // namespace

VQAudioCapture& VQAudioCapture::current() { return installed ? *installed : qtCapture; }
void VQAudioCapture::setCurrent(VQAudioCapture* capture) { installed = capture; }
