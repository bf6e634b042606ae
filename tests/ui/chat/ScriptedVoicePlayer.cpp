/*
 * Draws a voice message's length and speaker arcs and acts out its playback without producing
 * sound. A left click toggles it; each scheduler tick then adds a fixed step until the set length
 * is reached. At most one tick is pending, its id kept in tick_, and stop() cancels it. Callbacks
 * are queued on the event loop, so a test must process events before it sees them.
 */
#include "ScriptedVoicePlayer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "VQBaseChatCell.h"

ScriptedVoicePlayer::ScriptedVoicePlayer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("audioPlayer"));
  timeLenView_ = new QLabel(this);
  timeLenView_->setObjectName(QStringLiteral("timeLenView"));
  timeLenView_->setTextFormat(Qt::PlainText);
  QFont f = timeLenView_->font();
  f.setPixelSize(13);
  timeLenView_->setFont(f);
  // Lets a click on the label reach the player below it.
  timeLenView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCursor(Qt::PointingHandCursor);
}

ScriptedVoicePlayer::~ScriptedVoicePlayer() {
  if (tick_) VQScheduler::current().cancel(tick_);
}

void ScriptedVoicePlayer::setAudioFile(const QString& fileOrAddress) {
  // Setting the same file again leaves a running playback alone.
  if (file_ != fileOrAddress) stop();
  file_ = fileOrAddress;
}

void ScriptedVoicePlayer::setTimeLen(qint64 seconds) {
  seconds_ = qMax<qint64>(0, seconds);
  timeLenView_->setText(QStringLiteral("%1\"").arg(seconds_));
  setAccessibleName(timeLenView_->text());
}

void ScriptedVoicePlayer::setIsLeft(bool left) {
  left_ = left;
  // Lays the label out again without a size change; the handler ignores its argument, so null is
  // fine.
  resizeEvent(nullptr);
  update();
}

void ScriptedVoicePlayer::setTimeLenColor(const QColor& color) {
  VQBaseChatCell::setTextColor(timeLenView_, color);
}

void ScriptedVoicePlayer::later(std::function<void()> fn) {
  if (!fn) return;
  QPointer<ScriptedVoicePlayer> self(this);
  QTimer::singleShot(0, this, [self, fn] {
    if (self) fn();
  });
}

// Stopping by click queues no didAudioPlayEnd; only reaching the full length does.
void ScriptedVoicePlayer::toggle() {
  if (playing_) {
    stop();
    return;
  }
  later(didAudioOpen);
  playing_ = true;
  elapsedMs_ = 0;
  frame_ = 0;
  later(didAudioPlayBegin);
  tick_ = VQScheduler::current().schedule(VQTimers::kVoiceAnimationMs, [this] { tick(); }, this);
  update();
}

void ScriptedVoicePlayer::tick() {
  // This tick has fired, so its id is cleared before stop() could cancel it.
  tick_ = 0;
  if (!playing_) return;
  elapsedMs_ += VQTimers::kVoiceAnimationMs;
  frame_ = (frame_ + 1) % 3;
  if (elapsedMs_ >= seconds_ * 1000) {
    stop();
    later(didAudioPlayEnd);
    return;
  }
  tick_ = VQScheduler::current().schedule(VQTimers::kVoiceAnimationMs, [this] { tick(); }, this);
  update();
}

void ScriptedVoicePlayer::stop() {
  if (tick_) VQScheduler::current().cancel(tick_);
  tick_ = 0;
  playing_ = false;
  frame_ = 0;
  update();
}

void ScriptedVoicePlayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  toggle();
}

void ScriptedVoicePlayer::resizeEvent(QResizeEvent*) {
  const int w = 40;
  timeLenView_->setGeometry(left_ ? width() - w - 4 : 8, 0, w, height());
  timeLenView_->setAlignment((left_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void ScriptedVoicePlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(90, 90, 90);
  const qreal cy = height() / 2.0;
  // The speaker points into the bubble from the sender's side.
  const qreal x = left_ ? 14 : width() - 14;
  const qreal dir = left_ ? 1 : -1;
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(QPointF(x, cy), 2.5, 2.5);
  QPen pen(ink, 2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Playing cycles through one to three arcs, idle shows all three, with radii 5, 9 and 13.
  const int shown = playing_ ? frame_ + 1 : 3;
  for (int i = 1; i <= shown; ++i) {
    const qreal r = 4.0 * i + 1;
    QRectF box(x - r, cy - r, 2 * r, 2 * r);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from the right: -45 opens
    // the arc rightwards, 135 leftwards.
    p.drawArc(box, int((dir > 0 ? -45 : 135) * 16), 90 * 16);
  }
}
