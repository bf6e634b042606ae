#pragma once
// The user picker: a full-window overlay that lists the signed-in user's friends from the store,
// each with a checkbox, and hands the checked users back when OK is pressed. Business cards,
// meeting invitations, group creation and group settings open it:
//
//   auto* picker = new VQSelectUserViewController;           // the caller keeps it (selectUserVC)
//   picker->setSelectArray(members);                          // optional: shown checked
//   picker->setIsShowMySelf(true);                            // optional: me as the first row
//   picker->setDidSelect(this, [this](VQUserPickerScreen* p) { use(p->selectArray()); });
//   picker->present(mainView);                                // covers the whole view
//
// Screens of other folders make it through the screen factory (makeSelectUserViewController).
//
// The picker works on its own copy of the handed-in list: every check and uncheck changes only
// that copy, which OK hands back; Cancel closes the overlay and changes nothing. The friends are
// read once, when the view loads. It makes no server call and writes nothing.

#include <QPointer>

#include <functional>

#include "VQUserPickerScreen.h"
#include "VQRowTable.h"
#include "VQUserObject.h"

class QCheckBox;
class QLabel;
class VQButton;
class VQImageView;
class VQSelectUserCell;

class VQSelectUserCellDelegate {
 public:
  virtual ~VQSelectUserCellDelegate() = default;
  virtual void selectUserCell(VQSelectUserCell* cell, bool isSelect) = 0;
};

// One row: round small avatar, nickname, checkbox.
class VQSelectUserCell : public VQTableRowView {
  Q_OBJECT
 public:
  explicit VQSelectUserCell(QWidget* parent = nullptr);
  void setDelegate(VQSelectUserCellDelegate* delegate) { delegate_ = delegate; }
  // Read when the user is set: whether the checkbox shows checked.
  void setIsSelect(bool isSelect) { isSelect_ = isSelect; }
  bool isSelect() const { return isSelect_; }
  void setUser(const VQUserPtr& user);
  const VQUserPtr& user() const { return user_; }

  VQImageView* headImageView() const { return headImageView_; }
  QLabel* name() const { return name_; }
  QCheckBox* selectBtn() const { return selectBtn_; }

 protected:
  // A click anywhere on the row picks or unpicks its user, as a click on the checkbox does.
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void selectBtnAction();
  VQImageView* headImageView_;
  QLabel* name_;
  QCheckBox* selectBtn_;
  VQSelectUserCellDelegate* delegate_ = nullptr;
  bool isSelect_ = false;
  VQUserPtr user_;
};

class VQSelectUserViewController : public VQUserPickerScreen,
                                   public VQRowTableDataSource,
                                   public VQSelectUserCellDelegate {
  Q_OBJECT
 public:
  explicit VQSelectUserViewController(QWidget* parent = nullptr);

  // Before the view loads.
  void setSelectArray(const VQUserList& users) override { selectArray_ = users; }
  void setIsShowMySelf(bool show) override { isShowMySelf_ = show; }
  // OK performs didSelect while delegate lives; without a delegate (or once it is gone) OK only
  // closes the overlay.
  void setDidSelect(QObject* delegate, DidSelect didSelect) override;
  void present(QWidget* host) override;

  const VQUserList& array() const { return array_; }
  const VQUserList& selectArray() const override { return selectArray_; }
  bool isShowMySelf() const { return isShowMySelf_; }

  QWidget* contentView() const { return contentView_; }
  VQRowTable* tableView() const { return tableView_; }
  VQButton* okBtn() const { return okBtn_; }
  VQButton* cancelBtn() const { return cancelBtn_; }

  void okBtnAction();
  void cancelBtnAction();

  // VQRowTableDataSource
  int numberOfRows() const override { return int(array_.size()); }
  QString keyForRow(int row) const override;
  VQTableRowView* makeRowView(QWidget* parent) override;
  void fillRowView(VQTableRowView* view, int row) override;
  // VQSelectUserCellDelegate
  void selectUserCell(VQSelectUserCell* cell, bool isSelect) override;

 protected:
  void viewDidLoad() override;

 private:
  QWidget* contentView_ = nullptr;
  VQRowTable* tableView_ = nullptr;
  VQButton* okBtn_ = nullptr;
  VQButton* cancelBtn_ = nullptr;
  VQUserList array_;
  VQUserList selectArray_;
  bool isShowMySelf_ = false;
  QPointer<QObject> delegate_;
  bool hasDelegate_ = false;
  DidSelect didSelect_;
};
