#pragma once
// The base of every screen. A screen is its own view: a QWidget whose children are built in
// viewDidLoad(), which runs once, the first time view() is asked for (or the screen is shown), so
// a screen can be made early and filled only when it is first needed.
//
// Screens that talk to the API also derive from the API client's receiver interface; this class
// implements none of its callbacks, so each screen answers only the ones it needs.

#include <QString>
#include <QWidget>

#include "VQNotificationCenter.h"
#include "VQWaitView.h"

class VQBaseViewController : public QWidget {
  Q_OBJECT
 public:
  explicit VQBaseViewController(QWidget* parent = nullptr);
  // Stops every notification observation of the screen before any of its parts is gone.
  ~VQBaseViewController() override;

  // The screen's view, loaded on first use.
  QWidget* view();
  bool isViewLoaded() const { return loaded_; }

  // The shared busy overlay; screens call start() / start(tip) / stop() on it around requests.
  VQWaitView* wait() const;

 protected:
  // Subclasses build their view here and call this base version first: it gives the screen an
  // empty context menu (a right click on the screen shows nothing) and logs the class name.
  virtual void viewDidLoad();
  // Observes name on the default centre for as long as the screen lives.
  VQNotificationCenter::Token observe(const QString& name, VQNotificationCenter::Handler handler);

  void showEvent(QShowEvent* event) override;

 private:
  void loadViewIfNeeded();
  bool loaded_ = false;
};
