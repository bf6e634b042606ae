#pragma once
// The image viewer's window. Its own behaviour is its key handling: the keys of the table below
// become notifications on the default centre, with the key event as object, for whichever viewer
// observes them; any other key does nothing. Ctrl plays the part of the Command key.
//
//   Space (any modifiers)            "kZRQuickLookClose"
//   Left with Ctrl                   "kZRQuickLookZoomOut"
//   Right with Ctrl                  "kZRQuickLookZoomIn"
//   Escape (any modifiers)           "kZRQuickLookClose"
//   Up, or Left without Ctrl         "kZRQuickLookLastPage"
//   Down, or Right without Ctrl      "kZRQuickLookNextPage"

#include <QString>
#include <QWidget>

#include <functional>

#include "VQNotificationCenter.h"

class ZRQuickLookWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ZRQuickLookWindow(QWidget* parent = nullptr);

  // The notification a key posts, or a null text.
  static QString notificationForKey(int key, Qt::KeyboardModifiers modifiers);
  // A key notification names the window it was pressed in (userInfo kWindowKey); each viewer acts
  // only on its own window's keys, and on posts that name no window.
  static inline const QString kWindowKey = QStringLiteral("window");
  static bool concerns(const VQNotification& note, const QWidget* window);

  // Runs when the window is about to close (the close button, the window manager, close()).
  void setWillClose(std::function<void()> handler) { willClose_ = std::move(handler); }
  void setDidResize(std::function<void()> handler) { didResize_ = std::move(handler); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> willClose_;
  std::function<void()> didResize_;
};

// The second viewer's window: the same key handling.
class ZRQLWindow : public ZRQuickLookWindow {
  Q_OBJECT
 public:
  using ZRQuickLookWindow::ZRQuickLookWindow;
};
