#pragma once
// The built-in voice player of the rows: the clip's length and a speaker whose waves move while
// the clip "plays" for its length. It makes no sound; it stands where the media layer's player is
// not installed (see VQChatVoicePlayer).

#include <QLabel>
#include <QPointer>

#include "VQChatVoicePlayer.h"
#include "VQScheduler.h"

class VQChatVoiceButton : public QWidget, public VQChatVoicePlayer {
  Q_OBJECT
 public:
  explicit VQChatVoiceButton(QWidget* parent = nullptr);
  ~VQChatVoiceButton() override;

  QWidget* view() override { return this; }
  void setAudioFile(const QString& fileOrAddress) override;
  void setTimeLen(qint64 seconds) override;
  void setIsLeft(bool left) override;
  void setTimeLenColor(const QColor& color) override;

  const QString& audioFile() const { return file_; }
  bool isPlaying() const { return playing_; }
  QLabel* timeLenView() const { return timeLenView_; }
  // A click: starts the clip, or stops it while it plays.
  void toggle();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void stop();
  void tick();
  void later(std::function<void()> fn);

  QString file_;
  qint64 seconds_ = 0;
  bool left_ = true;
  bool playing_ = false;
  int frame_ = 0;
  qint64 elapsedMs_ = 0;
  QLabel* timeLenView_ = nullptr;
  VQScheduler::TaskId tick_ = 0;
};
