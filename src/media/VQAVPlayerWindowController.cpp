/*
 * Builds a video window on its first load and connects a playback object to a play button, a
 * slider and a time label. Control goes from the widgets to playback_, and state, length and
 * position come back through the handlers, which refresh the controls. If there is no playback
 * object or the address is refused, the same window appears with a message and a disabled button.
 * position_, duration_ and sliderHeld_ are the state the handlers and slider signals share.
 */
#include "VQAVPlayerWindowController.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include "VQMediaAddress.h"
#include "VQMultimedia.h"
#include "VQVideoPlayback.h"
#include "VQEscapeClose.h"

VQAVPlayerWindowController::VQAVPlayerWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("VQAVPlayerWindowController"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(640, 420);
  VQEscapeClose::install(this, [this] { close(); });
}

VQAVPlayerWindowController::~VQAVPlayerWindowController() {
  // Playback is stopped while the controls its handlers write to still exist; the child widgets go
  // later, in the base destructor.
  if (playback_) playback_->stop();
}

bool VQAVPlayerWindowController::hasMediaBackend() { return VQMultimedia::hasMediaBackend(); }

QMediaPlayer* VQAVPlayerWindowController::player() const { return playback_ ? playback_->player() : nullptr; }

QVideoWidget* VQAVPlayerWindowController::playerView() const { return playback_ ? playback_->view() : nullptr; }

void VQAVPlayerWindowController::showEvent(QShowEvent* event) {
  // Read before windowDidLoad() sets the flag, so just the show that loads the window centres it.
  // Later shows leave it where the user moved it.
  const bool first = !loaded_;
  windowDidLoad();
  if (first) {
    // Laid out first, so that the centre is that of the size it is shown at.
    if (layout()) layout()->activate();
    centre();
  }
  QWidget::showEvent(event);
}

void VQAVPlayerWindowController::windowDidLoad() {
  if (loaded_) return;
  loaded_ = true;
  VQVideoPlayback::Handlers handlers;
  // The handlers use the button, slider and message label without null checks, and those are
  // created further down. None may run before then, so setMedia() has to stay after the controls
  // are built.
  handlers.stateChanged = [this] { updatePlayButton(); };
  handlers.durationChanged = [this](qint64 ms) {
    // The slider counts in milliseconds, so its value goes to setPosition() unconverted.
    slider_->setRange(0, int(ms));
    duration_ = ms;
    updateTime();
  };
  handlers.positionChanged = [this](qint64 ms) {
    // While the user holds the handle, playback must not pull it away; the time label keeps
    // following playback.
    if (!sliderHeld_) slider_->setValue(int(ms));
    position_ = ms;
    updateTime();
  };
  handlers.failed = [this](const QString& reason) {
    qInfo().noquote() << "视频播放失败:" << reason;
    message_->setText(QStringLiteral("视频无法播放"));
    message_->show();
  };
  playback_ = VQMultimedia::newVideoPlayback(this, std::move(handlers));
  // Without a playback object a plain black widget fills the space, so the layout below needs no
  // second form.
  QWidget* view = playback_ ? playback_->viewWidget() : new QWidget(this);
  view->setObjectName(QStringLiteral("playerView"));
  view->setStyleSheet(QStringLiteral("background: black;"));

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("messageLabel"));
  message_->setAlignment(Qt::AlignCenter);
  message_->hide();

  playBtn_ = new QPushButton(this);
  playBtn_->setObjectName(QStringLiteral("playBtn"));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("positionSlider"));
  slider_->setAccessibleName(QStringLiteral("播放进度"));
  slider_->setRange(0, 0);
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("timeLabel"));
  time_->setTextFormat(Qt::PlainText);
  updateTime();

  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(8, 4, 8, 8);
  controls->addWidget(playBtn_);
  controls->addWidget(slider_, 1);
  controls->addWidget(time_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(view, 1);
  column->addWidget(message_);
  column->addLayout(controls);

  connect(playBtn_, &QPushButton::clicked, this, [this] { playBtnAction(); });
  connect(slider_, &QSlider::sliderPressed, this, [this] { sliderHeld_ = true; });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    sliderHeld_ = false;
    if (playback_) playback_->setPosition(slider_->value());
  });
  // Key and page steps move the slider without a press, so they seek here. The signal comes before
  // value() is updated, hence sliderPosition(). During a drag the seek waits for the release.
  connect(slider_, &QSlider::actionTriggered, this, [this](int) {
    if (!sliderHeld_ && playback_) playback_->setPosition(slider_->sliderPosition());
  });

  const QUrl address = VQMediaAddress::allowedUrl(url_);
  if (address.isEmpty() || !playback_) {
    cannotPlay();
  } else {
    // Loaded, not started: the user presses play.
    playback_->setMedia(address);
  }
  updatePlayButton();
}

QString VQAVPlayerWindowController::timeText(qint64 positionMs, qint64 durationMs) {
  // Either time reaching an hour switches both to the long form, so they line up: 65000 of 125000
  // ms gives "1:05 / 2:05", and 65000 of 3600000 ms gives "0:01:05 / 1:00:00". Negative times
  // count as 0.
  const bool hours = durationMs >= 3600 * 1000 || positionMs >= 3600 * 1000;
  auto text = [hours](qint64 ms) {
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    if (hours) return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  };
  return text(positionMs) + QStringLiteral(" / ") + text(durationMs);
}

void VQAVPlayerWindowController::updateTime() {
  if (!time_) return;
  time_->setText(timeText(position_, duration_));
  time_->setAccessibleName(time_->text());
}

// The QPointer turns null if the owner's window is destroyed before the show, and centre() then
// falls back to the screen.
void VQAVPlayerWindowController::placeOver(const QWidget* owner) { owner_ = owner ? owner->window() : nullptr; }

void VQAVPlayerWindowController::centre() {
  QRect area;
  if (owner_ && owner_->isVisible()) {
    area = owner_->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // With neither a visible owner nor a screen, the position is left to the window system.
  if (area.isEmpty()) return;
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void VQAVPlayerWindowController::cannotPlay() {
  message_->setText(QStringLiteral("视频无法播放"));
  message_->show();
  playBtn_->setEnabled(false);
}

void VQAVPlayerWindowController::playBtnAction() {
  if (!playback_ || !playback_->hasMedia()) return;
  if (playback_->isPlaying())
    playback_->pause();
  else
    playback_->play();
}

void VQAVPlayerWindowController::updatePlayButton() {
  const bool playing = playback_ && playback_->isPlaying();
  playBtn_->setText(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
  playBtn_->setAccessibleName(playBtn_->text());
}
