#pragma once
// Records one voice clip at a time into a WAV file of the voice form (8000 Hz mono 16-bit), from
// the audio capture (VQAudioCapture). The header is written when the recording starts and its
// sizes are set when it stops, so an interrupted file is still a readable WAV.

#include <QFile>
#include <QObject>
#include <QString>

class VQVoiceRecorder : public QObject {
  Q_OBJECT
 public:
  explicit VQVoiceRecorder(QObject* parent = nullptr);
  ~VQVoiceRecorder() override;  // an unfinished recording is discarded

  // Starts recording into path (replacing a file there). False when the file cannot be written or
  // no input records; a recording under way is discarded first.
  bool start(const QString& path);
  // Ends the recording and returns its file; null when nothing was recording or no sample came
  // (the empty file is removed then).
  QString stop();
  // Ends the recording and removes its file.
  void cancel();

  bool isRecording() const { return file_.isOpen(); }
  qint64 sampleCount() const { return dataBytes_ / 2; }
  // Whole seconds recorded so far.
  int seconds() const { return int(sampleCount() / 8000); }

 private:
  void append(const QByteArray& samples);
  bool finish();

  QFile file_;
  qint64 dataBytes_ = 0;
};
