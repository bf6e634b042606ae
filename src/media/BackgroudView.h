#pragma once
// The backing of the capture toolbar: a light strip behind the four buttons. The view itself is
// larger than the strip, so it lets mouse events through to the capture window.

#include <QWidget>

class BackgroudView : public QWidget {
  Q_OBJECT
 public:
  explicit BackgroudView(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
