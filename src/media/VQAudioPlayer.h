#pragma once
// The play control of one voice message. It is an object, not a view: the voice row makes one for
// its bubble and keeps it while the row lives, and the player puts its own clickable surface,
// speaker icon, length label and progress area into the bubble. A click plays or pauses the clip;
// a clip on the file server is downloaded into the user's folder first (named by a hash of its
// whole address, never by the address's own name); an AMR clip is decoded to WAV before it plays,
// and the samples go to the audio device (VQAudioDevice). Starting one clip pauses every other
// player. The row hears what happens through the four signals, which arrive queued, after the
// event that caused them.
//
//   auto* player = new VQAudioPlayer(bubble, bubble->rect(), /*isLeft=*/true, row);
//   player->setAudioFile(message->content());
//   player->setTimeLen(message->timeLen());
//   connect(player, &VQAudioPlayer::didAudioPlayBegin, row, ...);

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include <memory>

#include "VQDownloadLimit.h"
#include "VQScheduler.h"
#include "VQServerResult.h"

#include <QLabel>
class QWidget;
class VQAudioClip;
#include "VQImageView.h"

class VQAudioPlayer : public QObject, public VQServerResult {
  Q_OBJECT
 public:
  // A voice clip larger than this is not kept: the download counts as failed.
  static constexpr qint64 kMaxDownloadBytes = VQDownloadLimit::kVoiceBytes;
  // From this length on (seconds) the progress area shows while playing.
  static constexpr int kProgressFromSeconds = 10;
  // Told when a clip that was read well finds no audio output to play through.
  static inline const QString kNoAudioOutput = QStringLiteral("没有可用的音频输出,无法播放语音");

  enum class State {
    Closed,       // nothing opened
    Downloading,  // the clip is being fetched; playback follows
    Opened,       // ready, not playing
    Playing,
    Failed,       // the last download or opening gave no playable clip
  };

  // A player with only its reset done: no parent, no surface.
  explicit VQAudioPlayer(QObject* owner = nullptr);
  // The player of a bubble: its surface covers parent, the side chooses the layout.
  VQAudioPlayer(QWidget* parent, const QRect& frame, bool isLeft, QObject* owner = nullptr);
  ~VQAudioPlayer() override;

  // The clip: a local path, or an address (it contains "://"). A different value closes the
  // opened clip; the same value changes nothing.
  const QString& audioFile() const { return audioFile_; }
  void setAudioFile(const QString& file);
  // Whole seconds, raised to 1; the label shows it as "N''".
  int timeLen() const { return timeLen_; }
  void setTimeLen(int seconds);
  // YES for a received clip (bubble on the left).
  bool isLeft() const { return isLeft_; }
  void setIsLeft(bool isLeft);
  // The bubble's bounds as the row gives them; lays the surface out again.
  QRect frame() const { return frame_; }
  void setFrame(const QRect& frame);
  // The bubble the surface lives in; a different one takes the surface over.
  QWidget* parentView() const { return parent_; }
  void setParentView(QWidget* parent);
  void setHidden(bool hidden);
  bool showProgress() const { return showProgress_; }
  void setShowProgress(bool show) { showProgress_ = show; }

  // The click: pauses a playing clip, plays an opened one, else opens the clip and plays it.
  void switchAction();
  void open();
  void play();
  void pause();
  void stop();

  State state() const { return state_; }
  bool isOpened() const { return clip_ != nullptr; }
  bool isPlaying() const { return isPlaying_; }
  int timeIndex() const { return timeIndex_; }
  // The speaker frame shown, 1 to 3.
  int iconFrame() const { return iconFrame_; }
  bool isAnimating() const { return timer_ != 0; }

  // ---- outlets (children of the bubble) ----
  VQImageView* voiceBtn() const { return voiceBtn_; }
  QLabel* voiceView() const { return voiceView_; }
  QLabel* timeLenView() const { return timeLenView_; }
  QWidget* pgBGView() const { return pgBGView_; }

 signals:
  void didAudioOpen(VQAudioPlayer* player);
  void didAudioPlayBegin(VQAudioPlayer* player);
  void didAudioPause(VQAudioPlayer* player);
  void didAudioPlayEnd(VQAudioPlayer* player);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void reset();
  void buildSurface();
  void layout();
  void downloadFile(const QString& address);
  void downloaded(const QString& saved);
  void downloadFailed();
  void noOutput();
  void beginSteps();
  void pauseSteps();
  void endOfClip(bool ok);
  void startAnimation();
  void stopAnimation();
  void tick();
  void showFrame(int frame);
  void later(void (VQAudioPlayer::*signal)(VQAudioPlayer*));

  QString audioFile_;
  std::unique_ptr<VQAudioClip> clip_;
  QPointer<QWidget> parent_;
  QRect frame_;
  QPointer<VQImageView> voiceBtn_;
  QPointer<QLabel> voiceView_;
  QPointer<QLabel> timeLenView_;
  QPointer<QWidget> pgBGView_;
  QVector<QImage> array_;
  bool isPlaying_ = false;
  bool isLeft_ = false;
  bool showProgress_ = false;
  int timeLen_ = 1;
  int timeIndex_ = 0;
  int iconFrame_ = 3;
  VQScheduler::TaskId timer_ = 0;
  State state_ = State::Closed;
  std::shared_ptr<VQConnection> download_;
};
