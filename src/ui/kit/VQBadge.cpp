#include "VQBadge.h"

#include <QPainter>

namespace {
constexpr int kDefaultDiameter = 15;
constexpr int kFontPixels = 10;
constexpr int kMaxShown = 99;
const QColor kBadgeRed(0xFF, 0x3B, 0x30);
}  // namespace

int VQBadge::integerValue(const QString& text) {
  int i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
    negative = text.at(i++) == QLatin1Char('-');
  qint64 value = 0;
  for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return int(negative ? -value : value);
}

VQBadge::State VQBadge::stateFor(const QString& count, bool dot) {
  const int n = integerValue(count);
  if (n <= 0) return {QStringLiteral("0"), false};
  if (dot) return {QString(), true};
  return {n <= kMaxShown ? count : QString::number(kMaxShown), true};
}

VQBadge::VQBadge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setDiameter(kDefaultDiameter);
  hide();
}

void VQBadge::setCount(const QString& count) {
  count_ = count;
  const State s = stateFor(count, dot_);
  text_ = s.text;
  setVisible(s.visible);
  update();
}

void VQBadge::setDot(bool dot) {
  dot_ = dot;
  setCount(count_);
}

void VQBadge::setDiameter(int diameter) { setFixedSize(diameter, diameter); }

QSize VQBadge::sizeHint() const { return size(); }

void VQBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBadgeRed);
  p.drawEllipse(QRectF(rect()));
  if (text_.isEmpty()) return;
  QFont f = font();
  f.setPixelSize(kFontPixels);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, text_);
}
