#pragma once
// What the screens that let the user pick friends rely on of the user picker (business cards,
// meeting invitations, group creation and settings). Made through the screen factory:
//
//   VQUserPickerScreen* picker = VQScreenFactory::current().makeSelectUserViewController(nullptr);
//   picker->setSelectArray(chosen);              // optional: shown checked
//   picker->setIsShowMySelf(true);               // optional: the signed-in user as the first row
//   picker->setDidSelect(this, [this](VQUserPickerScreen* p) { use(p->selectArray()); });
//   picker->present(mainView);                   // covers the whole main view
//
// The picker works on its own copy of the handed-in list; OK hands the copy back through
// didSelect (while the delegate lives) and closes; Cancel closes and changes nothing. The caller
// keeps the picker object until it makes the next one.

#include <QObject>

#include <functional>

#include "VQBaseViewController.h"
#include "VQUserObject.h"

class VQUserPickerScreen : public VQBaseViewController {
  Q_OBJECT
 public:
  using DidSelect = std::function<void(VQUserPickerScreen* picker)>;
  using VQBaseViewController::VQBaseViewController;

  // Before the view loads.
  virtual void setSelectArray(const VQUserList& users) = 0;
  virtual void setIsShowMySelf(bool show) = 0;
  virtual void setDidSelect(QObject* delegate, DidSelect didSelect) = 0;
  // The checked users: the handed-in list as edited so far.
  virtual const VQUserList& selectArray() const = 0;
  // Lays the picker over host (the main view) with all four edges pinned.
  virtual void present(QWidget* host) = 0;
};
