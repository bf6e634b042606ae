#pragma once
// The screen capture: a borderless window above the others over the main screen, showing the
// screenshot dimmed. The window under the pointer is highlighted, a click picks it and a drag
// picks a rectangle; the selection moves and resizes by its eight handles; the toolbar finishes
// (OK, or a double click), cancels, or switches to drawing red ellipses and rectangles. Finishing
// draws the marks into the screenshot, crops it to the selection and puts it on the clipboard.
// Escape and cancel hide the window. The rules live in CaptureLogic.
//
// Reading the screen itself needs an X11 session (isAvailable()); under Wayland the screenshot
// comes from the desktop portal (VQScreenCapture) and is handed in without a window list.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "CaptureLogic.h"

#include <QPushButton>

class CaptureView : public QWidget {
  Q_OBJECT
 public:
  explicit CaptureView(QWidget* parent, const CaptureLogic* logic, const QImage* image);
  // The marks as they are drawn into the pasted picture.
  static void drawCommentRect(QPainter& painter, const CaptureLogic& logic);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const CaptureLogic* logic_;
  const QImage* image_;
};

class BackgroudView : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CaptureWindow : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kScreenCaptureOk = QStringLiteral("Notification_screen_capture_ok");
  // Told once the picture is on the clipboard.
  static constexpr const char* kCopiedTip = "截图已复制，可粘贴到聊天中";

  static CaptureWindow& shareInsatnce();
  // True where captureScreen() can read the screen itself: X11, not headless platforms.
  static bool isAvailable();
  static QString unavailableText();

  // Prepares a capture of the main screen with its window list, then shows the window.
  void captureScreen();
  // The same with a given screenshot (of the screen's size) and window list, front to back.
  void captureScreen(const QImage& screenshot, const QList<QRect>& windows);

  void onOK();
  void onCancel();
  void onEllipse();
  void onRect();

  const CaptureLogic& logic() const { return logic_; }
  const QImage& originImage() const { return originImage_; }
  CaptureView* myView() const { return myView_; }
  QPushButton* okButton() const { return okButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QPushButton* ellipseButton() const { return ellipseButton_; }
  QPushButton* rectButton() const { return rectButton_; }
  BackgroudView* backgroundView() const { return backgroundView_; }
  // The picture OK would put on the clipboard now (null without area).
  QImage finishedImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  CaptureWindow();
  void apply(const CaptureLogic::Effect& effect);
  void showToolbar();
  void removeToolbar();

  CaptureLogic logic_;
  QImage originImage_;
  QImage darkImage_;
  CaptureView* myView_ = nullptr;
  QPointer<QPushButton> okButton_;
  QPointer<QPushButton> cancelButton_;
  QPointer<QPushButton> ellipseButton_;
  QPointer<QPushButton> rectButton_;
  QPointer<BackgroudView> backgroundView_;
};
