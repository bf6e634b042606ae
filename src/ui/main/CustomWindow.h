#pragma once
// The main window. Its central widget is the content view: the sign-in form fills it until the
// first sign-in, the main view afterwards, and the busy overlay and every alert box sit on it.
//
// Before any other handling, each left mouse-down anywhere in the window is announced as
// "nScreenTouch" (no object; user info {"data": {"x", "y"}} in window coordinates).

#include <QMainWindow>

class CustomWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The size of the window before sign-in: just the sign-in form, not resizable.
  static constexpr int kLoginWidth = 300;
  static constexpr int kLoginHeight = 420;

  explicit CustomWindow(QWidget* parent = nullptr);
  ~CustomWindow() override;

  QWidget* contentView() const { return centralWidget(); }

  // The content runs under a title bar that shows no title. The title bar itself belongs to the
  // window manager here, so what is left is an untitled window whose content starts right below it.
  void styleTitleBar();
  bool isTitleHidden() const { return titleHidden_; }

  // Titled, closable, minimisable and resizable, as the main view needs it.
  void setMainStyleMask();
  bool isResizable() const { return resizable_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool titleHidden_ = false;
  bool resizable_ = false;
  ulong lastPressTime_ = 0;
  QPoint lastPressAt_{-1, -1};
};
