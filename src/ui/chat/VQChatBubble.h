#pragma once
// The bubble of a message row: a clickable image view that paints its own background colour with
// rounded corners before its picture. The row kinds put their content inside it.

#include <QColor>

#include "VQImageView.h"

class VQChatBubble : public VQImageView {
  Q_OBJECT
 public:
  explicit VQChatBubble(QWidget* parent = nullptr);
  void setBubbleColor(const QColor& color);
  QColor bubbleColor() const { return color_; }
  void setBubbleRadius(qreal radius);
  qreal bubbleRadius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::white;
  qreal radius_ = 0;
};
