/*
 * Fills a rounded rectangle in the bubble's colour, then lets the image view paint over it.
 */
#include "VQChatBubble.h"

#include <QPainter>
#include <QPainterPath>

VQChatBubble::VQChatBubble(QWidget* parent) : VQImageView(parent) {}

void VQChatBubble::setBubbleColor(const QColor& color) {
  color_ = color;
  update();
}

void VQChatBubble::setBubbleRadius(qreal radius) {
  radius_ = radius;
  setCornerRadius(radius);
  update();
}

void VQChatBubble::paintEvent(QPaintEvent* event) {
  if (color_.alpha() > 0) {
    // The painter ends with this block, since a widget takes one active painter at a time.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, color_);
  }
  VQImageView::paintEvent(event);
}
