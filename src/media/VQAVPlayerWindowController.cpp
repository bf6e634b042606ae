#include "VQAVPlayerWindowController.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "VQMediaAddress.h"

VQAVPlayerWindowController::VQAVPlayerWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("VQAVPlayerWindowController"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(640, 420);
}

VQAVPlayerWindowController::~VQAVPlayerWindowController() {
  if (player_) player_->stop();
}

bool VQAVPlayerWindowController::hasMediaBackend() {
  QMediaPlayer probe;
  return probe.isAvailable();
}

void VQAVPlayerWindowController::showEvent(QShowEvent* event) {
  windowDidLoad();
  QWidget::showEvent(event);
}

void VQAVPlayerWindowController::windowDidLoad() {
  if (loaded_) return;
  loaded_ = true;
  player_ = new QMediaPlayer(this, QMediaPlayer::VideoSurface);
  playerView_ = new QVideoWidget(this);
  playerView_->setObjectName(QStringLiteral("playerView"));
  playerView_->setStyleSheet(QStringLiteral("background: black;"));
  player_->setVideoOutput(playerView_);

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

  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(8, 4, 8, 8);
  controls->addWidget(playBtn_);
  controls->addWidget(slider_, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(playerView_, 1);
  column->addWidget(message_);
  column->addLayout(controls);

  connect(playBtn_, &QPushButton::clicked, this, [this] { playBtnAction(); });
  connect(player_, &QMediaPlayer::stateChanged, this, [this] { updatePlayButton(); });
  connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) { slider_->setRange(0, int(ms)); });
  connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
    if (!sliderHeld_) slider_->setValue(int(ms));
  });
  connect(slider_, &QSlider::sliderPressed, this, [this] { sliderHeld_ = true; });
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    sliderHeld_ = false;
    player_->setPosition(slider_->value());
  });
  connect(slider_, &QSlider::actionTriggered, this, [this](int) {
    if (!sliderHeld_) player_->setPosition(slider_->sliderPosition());
  });
  connect(player_, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, [this](QMediaPlayer::Error) {
    qInfo().noquote() << "视频播放失败:" << player_->errorString();
    message_->setText(QStringLiteral("视频无法播放"));
    message_->show();
  });

  const QUrl address = VQMediaAddress::allowedUrl(url_);
  if (address.isEmpty()) {
    message_->setText(QStringLiteral("视频无法播放"));
    message_->show();
    playBtn_->setEnabled(false);
  } else {
    // Loaded, not started: the user presses play.
    player_->setMedia(address);
  }
  updatePlayButton();
}

void VQAVPlayerWindowController::playBtnAction() {
  if (!player_ || player_->media().isNull()) return;
  if (player_->state() == QMediaPlayer::PlayingState)
    player_->pause();
  else
    player_->play();
}

void VQAVPlayerWindowController::updatePlayButton() {
  const bool playing = player_ && player_->state() == QMediaPlayer::PlayingState;
  playBtn_->setText(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
  playBtn_->setAccessibleName(playBtn_->text());
}
