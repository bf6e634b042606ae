/*
 * Paints an image with optional rounding, scaling and animated change, and turns presses into
 * calls. The mouse path uses action_ with target_, the touch path didTouch_ with delegate_;
 * setDidTouch() fills both. setImage() keeps the old picture and starts transition_, whose value
 * runs from 0 to 1 and triggers a repaint at each step. paintEvent() then places both pictures by
 * that value, and the old one is released at the end.
 */
#include "VQImageView.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace {
constexpr int kTransitionMs = 2000;
}

// Ignores the receiver and reports true, so it also works when target or delegate is null.
VQImageView::Method VQImageView::handler(std::function<void(VQImageView*)> fn) {
  return [fn = std::move(fn)](QObject*, VQImageView* sender) {
    fn(sender);
    return true;
  };
}

VQImageView* VQImageView::makeRound(QWidget* parent, const QString& objectName, int side) {
  auto* view = new VQImageView(parent);
  view->setObjectName(objectName);
  view->setFixedSize(side, side);
  // Half the side as radius turns the square into a circle: a side of 40 gives a radius of 20.
  view->setCornerRadius(side / 2.0);
  view->setScaleMode(ScaleMode::AxesIndependently);
  return view;
}

VQImageView::VQImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  transition_.setStartValue(0.0);
  transition_.setEndValue(1.0);
  transition_.setDuration(kTransitionMs);
  transition_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(&transition_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(&transition_, &QVariantAnimation::finished, this, [this] {
    previous_ = QImage();
    update();
  });
}

void VQImageView::setDidTouch(Method method) {
  if (!method) return;
  target_ = delegate_;
  action_ = method;
  didTouch_ = std::move(method);
  canChange_ = true;
  changeAlpha_ = true;
}

void VQImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  if (action_) action_(target_, this);
}

bool VQImageView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
      touchBegan();
      // Qt sends the rest of a touch only to a widget that accepted its beginning, and makes mouse
      // events out of touches nobody accepts, so accepting also keeps a touch from counting as a
      // mouse press.
      event->accept();
      return true;
    case QEvent::TouchUpdate:
      event->accept();
      return true;
    case QEvent::TouchEnd:
      touchEnded();
      event->accept();
      return true;
    case QEvent::TouchCancel:
      touchCancelled();
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

void VQImageView::touchBegan() {
  if (canChange_ && changeAlpha_) setAlphaValue(0.5);
}

void VQImageView::touchEnded() {
  // Done before the debounce test, so a second quick touch that performs nothing still restores
  // the opacity.
  if (canChange_) setAlphaValue(1.0);
  if (isAction_) return;
  isAction_ = true;
  VQScheduler::current().schedule(VQTimers::kDebounceMs, [this] { isAction_ = false; }, this);
  // The delegate is looked up when the touch ends, not when the method was given.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Runs after the touch event has been handled, and is dropped if the view is destroyed
        // before then.
        if (delegate_ && didTouch_) didTouch_(delegate_, this);
      },
      Qt::QueuedConnection);
}

void VQImageView::touchCancelled() {
  if (canChange_) setAlphaValue(1.0);
}

void VQImageView::setImage(const QImage& image) {
  if (animationType_ == 1 || animationType_ == 2) {
    kind_ = Transition::Fade;
    direction_ = 1;
    if (animationType_ == 2) {
      // bounded(4) gives 0 to 3, the four values of Transition; a change to that enum needs the
      // same change here.
      kind_ = Transition(QRandomGenerator::global()->bounded(4));
      direction_ = QRandomGenerator::global()->bounded(2) ? 1 : -1;
    }
    // Must be taken before image_ is replaced. start() does nothing on a running animation, so
    // stop() comes first to make it begin again at 0.
    previous_ = image_;
    transition_.stop();
    transition_.start();
  }
  image_ = image;
  update();
}

void VQImageView::setAlphaValue(qreal alpha) {
  alpha_ = alpha;
  update();
}

void VQImageView::setCornerRadius(qreal radius) {
  cornerRadius_ = radius;
  update();
}

void VQImageView::setScaleMode(ScaleMode mode) {
  scaleMode_ = mode;
  update();
}

// In a 40x40 view a 100x50 image becomes 40x20, placed 10 from the top. A 20x20 image keeps its
// size under ProportionallyDown but grows to 40x40 under Proportionally.
QRectF VQImageView::imageRect(const QImage& image) const {
  const QRectF bounds(rect());
  if (image.isNull() || scaleMode_ == ScaleMode::AxesIndependently) return bounds;
  QSizeF size = image.size();
  if (scaleMode_ == ScaleMode::Proportionally || size.width() > bounds.width() || size.height() > bounds.height())
    size.scale(bounds.size(), Qt::KeepAspectRatio);
  return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void VQImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (cornerRadius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.setClipPath(clip);
  }
  p.setOpacity(alpha_);
  auto draw = [&](const QImage& img, qreal dx, qreal opacity) {
    if (img.isNull() || opacity <= 0) return;
    p.save();
    // The view's own opacity multiplies the transition's: 0.5 while touched and 0.25 into a fade
    // give 0.125.
    p.setOpacity(alpha_ * opacity);
    p.drawImage(imageRect(img).translated(dx, 0), img);
    p.restore();
  };
  if (!isTransitioning()) {
    draw(image_, 0, 1);
    return;
  }
  const qreal t = transition_.currentValue().toReal();
  // The sign sets the side. With a width of 200 and t at 0.25, a push to the left has the old
  // image at -50 and the new one at 150; direction -1 mirrors both.
  const qreal w = width() * direction_;
  switch (kind_) {
    case Transition::Fade:
      draw(previous_, 0, 1 - t);
      draw(image_, 0, t);
      break;
    case Transition::MoveIn:
      draw(previous_, 0, 1);
      draw(image_, (1 - t) * w, 1);
      break;
    case Transition::Push:
      draw(previous_, -t * w, 1);
      draw(image_, (1 - t) * w, 1);
      break;
    case Transition::Reveal:
      // The new image is drawn first here, so the old one slides away on top of it.
      draw(image_, 0, 1);
      draw(previous_, -t * w, 1);
      break;
  }
}
