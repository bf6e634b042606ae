#pragma once
// The screen capture: a borderless window above the others over the main screen that shows the
// dimmed screenshot, highlights the window under the pointer, lets the user drag out, move and
// resize an area, mark it with red ellipses and rectangles, and puts the area on the clipboard.
// The rules live in VQCaptureLogic; this window turns Qt events into its events and draws it.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "VQCaptureLogic.h"

class BackgroudView;
class CaptureView;
class QToolButton;

class CaptureWindow : public QWidget {
  Q_OBJECT
 public:
  // The one capture window of the run, created on first use.
  static CaptureWindow* shareInsatnce();

  // Where the screenshot and the window list come from. By default Qt's grab of the main screen
  // and the X server's window list; tests inject their own.
  using ScreenGrabber = std::function<QImage()>;
  using WindowLister = std::function<std::vector<VQCaptureLogic::WindowInfo>()>;
  void setScreenGrabber(ScreenGrabber grabber) { grabber_ = std::move(grabber); }
  void setWindowLister(WindowLister lister) { lister_ = std::move(lister); }

  // Prepares a capture: a fresh screenshot and window list, the overlay, the highlighted window.
  void captureScreen();

  void onOK();
  void onCancel();
  void onEllipse();
  void onRect();

  // A picture of the main screen at its size in logical pixels.
  QImage screenShot() const;

  const VQCaptureLogic& logic() const { return logic_; }
  CaptureView* myView() const { return myView_; }
  const QImage& originImage() const { return originImage_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  CaptureWindow();
  QPointF toLogic(const QPointF& qtPoint) const;
  QRect toQtRect(const QRectF& logicRect) const;
  void apply(VQCaptureLogic::Action action);
  void finish();
  void syncToolbar();
  void removeToolbar();
  QToolButton* makeButton(const QString& objectName, const QString& image, const QString& tip,
                          void (CaptureWindow::*action)());

  VQCaptureLogic logic_;
  ScreenGrabber grabber_;
  WindowLister lister_;
  QImage originImage_;
  QImage darkImage_;
  CaptureView* myView_ = nullptr;
  QPointer<BackgroudView> backgroundView_;
  QPointer<QToolButton> okButton_, cancelButton_, ellipseButton_, rectButton_;
  QRectF toolbarFor_;
};
