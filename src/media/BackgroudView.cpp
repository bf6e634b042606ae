/*
 * Paints a rounded, nearly opaque strip, four buttons wide and one high, along the widget's bottom
 * edge.
 */
#include "BackgroudView.h"

#include <QPainter>

#include "VQCaptureLogic.h"

BackgroudView::BackgroudView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("backgroundView"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BackgroudView::paintEvent(QPaintEvent*) {
  // The buttons sit along the backing's lower-left edge, four abreast.
  const qreal side = VQCaptureLogic::kButtonSize;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 0, 60), 1));
  p.setBrush(QColor(255, 255, 255, 235));
  // The half-pixel inset keeps the one-pixel outline whole and inside the strip.
  p.drawRoundedRect(QRectF(0.5, height() - side + 0.5, 4 * side - 1, side - 1), 3, 3);
}
