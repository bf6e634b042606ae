#pragma once
// A voice player for the row tests: it shows the clip's length and, on a click, opens the clip,
// "plays" it for its length on the current scheduler and ends it, with the callbacks a real
// player performs (queued), but makes no sound and fetches nothing.

#include <QLabel>
#include <QPointer>

#include "VQChatVoicePlayer.h"
#include "VQScheduler.h"

class ScriptedVoicePlayer : public QWidget, public VQChatVoicePlayer {
  Q_OBJECT
 public:
  explicit ScriptedVoicePlayer(QWidget* parent = nullptr);
  ~ScriptedVoicePlayer() override;

  QWidget* surface() override { return this; }
  void setFrame(const QRect& frame) override { setGeometry(frame); }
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
