#pragma once
// The capture window's overlay: the dimmed screenshot, the chosen area undimmed in a blue frame,
// the eight handles and the red marks. It draws what the capture logic holds and lets every mouse
// event through to the window.

#include <QImage>
#include <QWidget>

class QPainter;
class VQCaptureLogic;

class CaptureView : public QWidget {
  Q_OBJECT
 public:
  CaptureView(const VQCaptureLogic& logic, QWidget* parent);

  // The screenshot, undimmed and dimmed, both at the screen's size.
  void setImages(const QImage& origin, const QImage& dark);

  // Strokes the marks in red, line width 2, ellipses first, in Qt coordinates of the screen.
  static void drawCommentRect(QPainter& painter, const VQCaptureLogic& logic);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const VQCaptureLogic& logic_;
  QImage image_;
  QImage dark_;
};
