/*
 * Runs an endless animation from 0 to 12, one turn a second, and turns its value into the number
 * of the brightest spoke. A repaint is asked for only when that number changes, about every 83 ms,
 * and paintEvent() derives each spoke's opacity from it.
 */
#include "VQSpinner.h"

#include <QPainter>
#include <QtMath>

namespace {
constexpr int kSpokes = 12;
constexpr int kTurnMs = 1000;
}  // namespace

VQSpinner::VQSpinner(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  animation_.setStartValue(0);
  animation_.setEndValue(kSpokes);
  animation_.setDuration(kTurnMs);
  animation_.setLoopCount(-1);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // The end value 12 is the same spoke as 0.
    const int step = v.toInt() % kSpokes;
    if (step != step_) {
      step_ = step;
      update();
    }
  });
}

void VQSpinner::startAnimation() {
  if (!isAnimating()) animation_.start();
}

void VQSpinner::stopAnimation() { animation_.stop(); }

void VQSpinner::setColor(const QColor& color) {
  color_ = color;
  update();
}

void VQSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  p.translate(width() / 2.0, height() / 2.0);
  const qreal inner = side * 0.22, outer = side * 0.46;
  QPen pen(color_, qMax<qreal>(1.5, side * 0.08), Qt::SolidLine, Qt::RoundCap);
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the current step is brightest; the ones behind it fade out.
    const int age = (step_ - i + kSpokes) % kSpokes;
    QColor c = color_;
    // At step 2, spoke 11 has age 3 and alpha 1 - 3/12 * 0.85, about 0.79.
    c.setAlphaF(isAnimating() ? 1.0 - age / qreal(kSpokes) * 0.85 : 0.35);
    pen.setColor(c);
    p.setPen(pen);
    // Angle 0 points up and the angles grow clockwise, since y runs downwards: spoke 3 points
    // right.
    const qreal a = 2 * M_PI * i / kSpokes;
    p.drawLine(QPointF(qSin(a) * inner, -qCos(a) * inner), QPointF(qSin(a) * outer, -qCos(a) * outer));
  }
}
