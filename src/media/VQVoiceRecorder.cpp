/*
 * Streams captured samples into a WAV file whose header first claims no data and is rewritten once
 * the length is known. The open file is the recording state: append, finish, stop and cancel do
 * nothing while it is closed. stop and cancel both end through finish, and differ in whether the
 * file may be kept.
 */
#include "VQVoiceRecorder.h"

#include <QPointer>

#include "VQAudioCapture.h"
#include "VQWavFile.h"

VQVoiceRecorder::VQVoiceRecorder(QObject* parent) : QObject(parent) {}

VQVoiceRecorder::~VQVoiceRecorder() { cancel(); }

bool VQVoiceRecorder::start(const QString& path) {
  cancel();
  if (path.isEmpty()) return false;
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  dataBytes_ = 0;
  file_.write(VQWavFile::header(VQWavFile::kVoiceSampleRate, VQWavFile::kVoiceChannels,
                                VQWavFile::kVoiceBitsPerSample, 0));
  // The guarded pointer becomes null with the recorder, so samples delivered after that are
  // dropped.
  QPointer<VQVoiceRecorder> self(this);
  const bool started = VQAudioCapture::current().start([self](const QByteArray& samples) {
    if (self) self->append(samples);
  });
  if (!started) {
    file_.close();
    file_.remove();
    return false;
  }
  return true;
}

void VQVoiceRecorder::append(const QByteArray& samples) {
  if (!file_.isOpen()) return;
  const qint64 written = file_.write(samples);
  if (written > 0) dataBytes_ += written;
}

bool VQVoiceRecorder::finish() {
  if (!file_.isOpen()) return false;
  VQAudioCapture::current().stop();
  // An odd byte is half a sample: it is not part of the clip.
  if (dataBytes_ % 2) {
    // With 321 bytes the count becomes 320 and the file is cut to 44 + 320 = 364, so the header
    // written next agrees with the length.
    --dataBytes_;
    file_.resize(VQWavFile::kHeaderBytes + dataBytes_);
  }
  const bool ok = file_.seek(0) &&
                  file_.write(VQWavFile::header(VQWavFile::kVoiceSampleRate, VQWavFile::kVoiceChannels,
                                                VQWavFile::kVoiceBitsPerSample, quint32(dataBytes_))) ==
                      VQWavFile::kHeaderBytes;
  file_.close();
  return ok;
}

QString VQVoiceRecorder::stop() {
  if (!file_.isOpen()) return QString();
  const QString path = file_.fileName();
  if (!finish() || dataBytes_ == 0) {
    QFile::remove(path);
    return QString();
  }
  return path;
}

void VQVoiceRecorder::cancel() {
  if (!file_.isOpen()) return;
  const QString path = file_.fileName();
  finish();
  QFile::remove(path);
}
