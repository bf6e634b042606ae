/*
 * Plays one voice clip from a local file or a server address and shows it as a clickable surface
 * with an icon and its length. A click enters switchAction(): with no clip open, open() finds the
 * file, turns AMR into WAV and opens it on the audio device, and play() starts it. An address not
 * yet on disk goes to downloadFile() instead, and downloaded() resumes with open() and play().
 * state_ follows this path, while clip_ decides whether a click opens or toggles. Players silence
 * one another through notifications, and signals to the outside are queued by later().
 */
#include "VQAudioPlayer.h"

#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include "VQAlertService.h"
#include "VQAudioDevice.h"
#include "VQFileLayout.h"
#include "VQFileServer.h"
#include "VQImageView.h"
#include "VQMediaImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQServer.h"
#include "VQVoicePathSwap.h"
#include "VQWavFile.h"

namespace {
constexpr int kIconSide = 24;
constexpr int kLabelWidth = 30;
constexpr int kLabelHeight = 15;
constexpr int kInset = 10;

// Anything without "://" is taken as a local path and is not downloaded.
bool isAddress(const QString& file) { return file.contains(QLatin1String("://")); }
}  // namespace

VQAudioPlayer::VQAudioPlayer(QObject* owner) : QObject(owner) { reset(); }

VQAudioPlayer::VQAudioPlayer(QWidget* parent, const QRect& frame, bool isLeft, QObject* owner) : QObject(owner) {
  parent_ = parent;
  reset();
  frame_ = frame;
  // The order matters: buildSurface() needs parent_, and setIsLeft() fills and places the widgets
  // that buildSurface() creates, using frame_.
  buildSurface();
  showProgress_ = true;
  setIsLeft(isLeft);
}

VQAudioPlayer::~VQAudioPlayer() {
  qInfo().noquote() << "VQAudioPlayer.dealloc";
  VQNotificationCenter::defaultCenter().removeObserver(this);
  stopAnimation();
  if (clip_) {
    // The callback is removed before the stop, so the clip cannot call back into a player that is
    // being destroyed.
    clip_->setOnFinished(nullptr);
    clip_->stop();
    clip_.reset();
  }
  if (parent_) parent_->removeEventFilter(this);
  delete voiceBtn_;  // the surface and its children belong to the player, not the bubble
}

void VQAudioPlayer::reset() {
  isPlaying_ = false;
  array_.clear();
  auto& center = VQNotificationCenter::defaultCenter();
  center.addObserver(this, VQNote::kAllAudioPlayerPauseNotifaction, [this](const VQNotification& note) {
    // play() posts this notification with the player itself as the object, so the one about to
    // start skips its own request.
    if (note.objectAs<VQAudioPlayer*>() == this) return;
    // Every other player pauses, whether it was playing or not.
    pauseSteps();
    if (clip_) clip_->pause();
  });
  center.addObserver(this, VQNote::kAllAudioPlayerStopNotifaction, [this](const VQNotification& note) {
    if (note.objectAs<VQAudioPlayer*>() != this) stop();
  });
}

void VQAudioPlayer::buildSurface() {
  voiceBtn_ = new VQImageView(parent_);
  voiceBtn_->setObjectName(QStringLiteral("voiceBtn"));
  voiceBtn_->setAccessibleName(QStringLiteral("语音"));
  voiceBtn_->setDelegate(this);
  voiceBtn_->setDidTouch(VQImageView::handler([this](VQImageView*) { switchAction(); }));
  voiceBtn_->setCornerRadius(3.0);
  voiceBtn_->setAttribute(Qt::WA_TranslucentBackground);

  voiceView_ = new QLabel(voiceBtn_);
  voiceView_->setObjectName(QStringLiteral("voiceView"));
  voiceView_->setAttribute(Qt::WA_TransparentForMouseEvents);

  timeLenView_ = new QLabel(voiceBtn_);
  timeLenView_->setObjectName(QStringLiteral("timeLenView"));
  timeLenView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = timeLenView_->font();
  font.setPixelSize(13);
  timeLenView_->setFont(font);
  QPalette palette = timeLenView_->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  timeLenView_->setPalette(palette);

  pgBGView_ = new QWidget(voiceBtn_);
  pgBGView_->setObjectName(QStringLiteral("pgBGView"));
  pgBGView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pgBGView_->hide();

  if (parent_) {
    parent_->installEventFilter(this);
    voiceBtn_->show();
  }
}

bool VQAudioPlayer::eventFilter(QObject* watched, QEvent* event) {
  // The surface keeps its four edges on the bubble's.
  if (watched == parent_ && event->type() == QEvent::Resize) setFrame(parent_->rect());
  return QObject::eventFilter(watched, event);
}

void VQAudioPlayer::setAudioFile(const QString& file) {
  if (file == audioFile_) return;
  audioFile_ = file;
  stop();
  // A download belongs to the old file. Were it left running, its answer would reach downloaded(),
  // which overwrites audioFile_.
  if (download_) {
    VQServer::current().stopConnection(this);
    download_.reset();
  }
  // stop() returns early when no clip is open, so a Failed or Downloading state of the old file
  // has to be cleared here.
  state_ = State::Closed;
}

void VQAudioPlayer::setTimeLen(int seconds) {
  // A length of 0 or less is shown as 1''. The value is kept even without a surface, because
  // beginSteps() compares it for the progress view.
  timeLen_ = qMax(1, seconds);
  if (!timeLenView_) return;
  timeLenView_->setText(QStringLiteral("%1''").arg(timeLen_));
  timeLenView_->setAlignment((isLeft_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void VQAudioPlayer::setIsLeft(bool isLeft) {
  isLeft_ = isLeft;
  // Setting the length again refreshes the label's alignment, which depends on the side.
  setTimeLen(timeLen_);
  const QString prefix = isLeft ? QStringLiteral("voice_paly_left_") : QStringLiteral("voice_paly_right_");
  array_.clear();
  for (int i = 1; i <= 3; ++i)
    array_.push_back(VQMediaImages::named(QStringLiteral("%1%2").arg(prefix).arg(i), QSize(kIconSide, kIconSide)));
  // The third image is the resting one; stopAnimation() returns to it too.
  showFrame(3);
  layout();
}

void VQAudioPlayer::setFrame(const QRect& frame) {
  frame_ = frame;
  // Goes through setIsLeft() to lay the surface out again, which also reloads the images and puts
  // the icon back to its resting frame.
  setIsLeft(isLeft_);
}

void VQAudioPlayer::layout() {
  if (!voiceBtn_) return;
  voiceBtn_->setGeometry(frame_);
  const int w = frame_.width();
  const int h = frame_.height();
  const int iconY = (h - kIconSide) / 2;
  const int labelY = (h - kLabelHeight) / 2;
  if (isLeft_) {
    voiceView_->setGeometry(kInset, iconY, kIconSide, kIconSide);
    timeLenView_->setGeometry(w - kInset - kLabelWidth, labelY, kLabelWidth, kLabelHeight);
    // The progress area fills the gap between icon and label. On the left side, 200 wide and 40
    // high, the icon is at 10,8 and ends at x 34, the label starts at 160, and the area is 200 -
    // 20 - 24 - 30 = 126 wide. Below 74 the width stays at 0.
    pgBGView_->setGeometry(kInset + kIconSide, 0, qMax(0, w - 2 * kInset - kIconSide - kLabelWidth), h);
  } else {
    voiceView_->setGeometry(w - kInset - kIconSide, iconY, kIconSide, kIconSide);
    timeLenView_->setGeometry(kInset, labelY, kLabelWidth, kLabelHeight);
    pgBGView_->setGeometry(kInset + kLabelWidth, 0, qMax(0, w - 2 * kInset - kIconSide - kLabelWidth), h);
  }
}

void VQAudioPlayer::setParentView(QWidget* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->removeEventFilter(this);
  parent_ = parent;
  if (!voiceBtn_) return;
  voiceBtn_->setParent(parent);
  if (parent) {
    parent->installEventFilter(this);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    voiceBtn_->show();
  }
}

void VQAudioPlayer::setHidden(bool hidden) {
  if (voiceBtn_) voiceBtn_->setHidden(hidden);
}

void VQAudioPlayer::switchAction() {
  if (clip_) {
    if (isPlaying_)
      pause();
    else
      play();
    return;
  }
  open();
  // Does nothing if open() produced no clip, be it a failure or a download just begun; in the
  // second case downloaded() calls play() itself.
  play();
}

void VQAudioPlayer::open() {
  // A download that ended without an answer (its file could not be saved) no longer blocks.
  if (state_ == State::Downloading && download_ && download_->isRunning()) return;
  // Clears the dead download and then carries on, so this same click tries the file again.
  if (state_ == State::Downloading) downloadFailed();
  if (audioFile_.isEmpty()) return;
  QString source;
  if (!isAddress(audioFile_)) {
    source = audioFile_;
  } else {
    const QString cache = VQFileLayout::downloadedMediaPath(audioFile_);
    if (!cache.isNull() && QFileInfo(cache).isFile()) {
      source = cache;
    } else {
      downloadFile(audioFile_);
      return;
    }
  }
  // Decoded again at every opening; the WAV lies beside the AMR.
  if (VQFileLayout::addressExtension(audioFile_).toUpper() == QLatin1String("AMR"))
    source = VQVoicePathSwap::amrToWav(source);
  if (source.isNull()) {
    state_ = State::Failed;
    return;
  }
  // A clip still open is closed before its replacement is made; this also resets the icon and the
  // progress view.
  stop();
  const auto wav = VQWavFile::read(source);
  if (!wav) {
    state_ = State::Failed;
    return;
  }
  std::unique_ptr<VQAudioClip> clip = VQAudioDevice::current().open(*wav);
  if (!clip) {
    state_ = State::Failed;
    noOutput();
    return;
  }
  clip->setVolume(1.0);
  clip->setOnFinished([this](bool ok) { endOfClip(ok); });
  clip_ = std::move(clip);
  state_ = State::Opened;
  later(&VQAudioPlayer::didAudioOpen);
}

void VQAudioPlayer::downloadFile(const QString& address) {
  if (address.isEmpty()) return;
  const QString cache = VQFileLayout::downloadedMediaPath(address);
  // A file already at the cache path is not fetched again.
  if (cache.isNull() || QFileInfo::exists(cache)) return;
  // A received clip comes from the file server only.
  if (!VQFileServer::fileAddress(address).isValid()) {
    qWarning("voice clip address refused: %s", qPrintable(address));
    state_ = State::Failed;
    return;
  }
  download_ = VQServer::current().addTask(address, QString(), this);
  // Only clip addresses are fetched at once; anything else would wait for a send that never comes.
  if (!download_ || download_->kind() != VQConnection::Kind::Download) {
    if (download_) VQServer::current().stopConnection(this);
    download_.reset();
    state_ = State::Failed;
    return;
  }
  state_ = State::Downloading;
  // Silent either way: a failed download shows the failed state.
  download_->then([this](const VQApiAnswer& a) {
    if (a.succeeded())
      downloaded(a.request->downloadFile());
    else
      downloadFailed();
  });
}

void VQAudioPlayer::downloaded(const QString& saved) {
  download_.reset();
  const QFileInfo info(saved);
  // A missing, irregular or oversized file counts as a failed download, and whatever was saved is
  // removed so that it is not found as a cached clip next time.
  if (saved.isEmpty() || !info.isFile() || info.size() > kMaxDownloadBytes) {
    if (!saved.isEmpty()) QFile::remove(saved);
    downloadFailed();
    return;
  }
  // Left at Downloading, the state would send open() through downloadFailed() first.
  state_ = State::Closed;
  // The clip is played from its saved file from now on.
  audioFile_ = saved;
  open();
  play();
}

void VQAudioPlayer::downloadFailed() {
  download_.reset();
  state_ = State::Failed;
}

void VQAudioPlayer::play() {
  if (!clip_) return;
  VQNotificationCenter::defaultCenter().post(VQNote::kAllAudioPlayerPauseNotifaction, this);
  // Checked again because receivers of the notification run other code, which may have closed this
  // clip in the meantime.
  if (!clip_) return;
  if (!clip_->play()) {
    // Still opened: the next click tries the output again.
    noOutput();
    return;
  }
  beginSteps();
}

void VQAudioPlayer::noOutput() {
  // A good clip that nothing can be heard through: a click that seems to do nothing would leave
  // the user clicking, so every play that fails this way says why, once. The clip stays unheard
  // (and its row unmarked); the next click tries the output again.
  VQAlertService::current().showAlert(kNoAudioOutput);
}

void VQAudioPlayer::beginSteps() {
  isPlaying_ = true;
  state_ = State::Playing;
  if (pgBGView_) pgBGView_->setVisible(timeLen_ >= kProgressFromSeconds && showProgress_);
  // A play() during playback keeps the running timer; starting another would leave two chains of
  // ticks with one id to cancel.
  if (!timer_) startAnimation();
  later(&VQAudioPlayer::didAudioPlayBegin);
}

void VQAudioPlayer::pause() {
  pauseSteps();
  if (clip_) clip_->pause();
}

void VQAudioPlayer::pauseSteps() {
  isPlaying_ = false;
  // Without a clip the state stays as it is, so a pause request from another player does not wipe
  // out Failed or Downloading.
  if (clip_) state_ = State::Opened;
  if (pgBGView_) pgBGView_->hide();
  stopAnimation();
  later(&VQAudioPlayer::didAudioPause);
}

void VQAudioPlayer::stop() {
  if (!clip_) return;
  pauseSteps();
  // Detached before stopping, so that closing a clip is not reported as its end; listeners get the
  // pause signal from pauseSteps() instead.
  clip_->setOnFinished(nullptr);
  clip_->stop();
  clip_.reset();
  state_ = State::Closed;
}

void VQAudioPlayer::endOfClip(bool ok) {
  isPlaying_ = false;
  // The clip is kept after a normal end, so the next click replays it without decoding the file
  // again.
  if (clip_) state_ = State::Opened;
  if (pgBGView_) pgBGView_->hide();
  stopAnimation();
  if (!ok) {
    // The device gave up on it: the next click opens it again.
    stop();
    // Written after stop(), which sets Closed.
    state_ = State::Failed;
    return;
  }
  later(&VQAudioPlayer::didAudioPlayEnd);
}

void VQAudioPlayer::startAnimation() {
  timeIndex_ = 0;
  timer_ = VQScheduler::current().schedule(VQTimers::kVoiceAnimationMs, [this] { tick(); }, this);
}

void VQAudioPlayer::stopAnimation() {
  if (timer_) VQScheduler::current().cancel(timer_);
  // The id goes back to 0 because beginSteps() takes a nonzero one to mean that the animation is
  // running.
  timer_ = 0;
  showFrame(3);
}

void VQAudioPlayer::tick() {
  // Successive ticks with timeIndex_ 0, 1, 2, 3 show frames 1, 2, 3, 1. The task runs once, so
  // each tick schedules the next.
  showFrame(timeIndex_ % 3 + 1);
  ++timeIndex_;
  timer_ = VQScheduler::current().schedule(VQTimers::kVoiceAnimationMs, [this] { tick(); }, this);
}

void VQAudioPlayer::showFrame(int frame) {
  iconFrame_ = frame;
  // Frames count from 1 and the list from 0. The bounds also cover the empty list that reset()
  // leaves behind; the number is recorded even when no image can be shown.
  if (voiceView_ && frame >= 1 && frame <= array_.size())
    voiceView_->setPixmap(QPixmap::fromImage(array_.at(frame - 1)));
}

void VQAudioPlayer::later(void (VQAudioPlayer::*signal)(VQAudioPlayer*)) {
  // Queued, so a receiver that stops, reopens or deletes the player does so after the current
  // method has returned. With the player as context object, Qt discards signals still waiting when
  // it is destroyed.
  QMetaObject::invokeMethod(
      this, [this, signal] { emit(this->*signal)(this); }, Qt::QueuedConnection);
}
