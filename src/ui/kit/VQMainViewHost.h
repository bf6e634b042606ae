#pragma once
// The one place the screens find the main window: its main view (the overlays, pickers, panels
// and call windows are laid over it) and the chosen tab. The launch installs the main view
// controller as the host, as it installs the screen factory; tests install theirs the same way.

#include <QPointer>
#include <QWidget>

// The chosen tab.
enum VQShowType : unsigned {
  VQShowTypeMessage = 0,  // conversation list; chat pane
  VQShowTypeFriend = 1,   // contacts list; contact details
  VQShowTypeGroup = 2,    // conversation list in group mode; group details
};

class VQMainViewHost {
 public:
  virtual ~VQMainViewHost();

  // The view the overlays cover; null while there is none.
  virtual QWidget* mainView() const = 0;
  virtual VQShowType showType() const = 0;

  // The installed host; null before the launch installed one (or after it went).
  static VQMainViewHost* current();
  // Not owned; a host that is destroyed uninstalls itself.
  static void setCurrent(VQMainViewHost* host);
  // The chosen tab of the installed host; fallback without one.
  static VQShowType chosenTab(VQShowType fallback = VQShowTypeMessage);
  // Where an overlay opened from `from` is laid: the main view; without one, from's own window,
  // else the active window's content.
  static QWidget* overlayHost(const QWidget* from);

  // A host of one given view in a given tab (a test's window, the second client of a call test).
  class Fixed;
};

class VQMainViewHost::Fixed : public VQMainViewHost {
 public:
  explicit Fixed(QWidget* view, VQShowType type = VQShowTypeMessage) : view_(view), type_(type) {}
  QWidget* mainView() const override { return view_; }
  VQShowType showType() const override { return type_; }
  void setShowType(VQShowType type) { type_ = type; }

 private:
  QPointer<QWidget> view_;
  VQShowType type_;
};
