#pragma once
// The contacts list of the contacts tab: two collapsible sections, the friends ("好友") and the
// blacklist ("黑名单"), read from the store, one tile per contact. A right click on a tile offers
// deleting the friend, blacklisting or un-blacklisting; a click on the avatar opens the profile
// card; choosing a tile shows the contact in the info pane. The add button opens the user search.
//
// The rows (section headers and tiles) are a virtualised table: only the rows in view have views.

#include <QMenu>
#include <QPointer>
#include <QVariantMap>

#include <vector>

#include "VQBaseViewController.h"
#include "VQMsgAndUserObject.h"
#include "VQRowTable.h"

class QLabel;
class QPushButton;
class VQConnection;
class VQFriendActions;
class VQMessageObject;
class VQFriendAlerts;
class VQFriendItem;
class VQFriendHeaderView;
class VQImageView;

#include "VQSearchUserListVC.h"
#include "VQUserInfoViewController.h"

class VQFriendHeaderViewDelegate {
 public:
  virtual ~VQFriendHeaderViewDelegate() = default;
  virtual void friendHeaderView(VQFriendHeaderView* header, int index) = 0;
};

class VQFriendItemDelegate {
 public:
  virtual ~VQFriendItemDelegate() = default;
  virtual void friendItem(VQFriendItem* item, int index) = 0;  // the avatar was clicked
};

// A section header: arrow, title and the number of entries (also while closed).
class VQFriendHeaderView : public QWidget {
  Q_OBJECT
 public:
  explicit VQFriendHeaderView(QWidget* parent = nullptr);
  void fill(int index, const QString& title, int count, bool isShow, VQFriendHeaderViewDelegate* delegate);
  int index() const { return index_; }
  bool isShow() const { return isShow_; }
  QLabel* title() const { return title_; }
  QLabel* num() const { return num_; }
  QLabel* arrowImageView() const { return arrow_; }
  QString arrowImageName() const;
  void btnAction();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void drawArrow();
  QLabel* arrow_;
  QLabel* title_;
  QLabel* num_;
  int index_ = 0;
  bool isShow_ = false;
  VQFriendHeaderViewDelegate* delegate_ = nullptr;
};

// A contact tile: round avatar, nickname, second line and time.
class VQFriendItem : public QWidget {
  Q_OBJECT
 public:
  explicit VQFriendItem(QWidget* parent = nullptr);
  void setIndex(int index) { index_ = index; }
  int index() const { return index_; }
  void setDelegate(VQFriendItemDelegate* delegate) { delegate_ = delegate; }
  void setUserObj(const VQMsgAndUserPtr& userObj);
  const VQMsgAndUserPtr& userObj() const { return userObj_; }

  VQImageView* headImageView() const { return headImageView_; }
  QLabel* name() const { return name_; }
  QLabel* lastContent() const { return lastContent_; }
  QLabel* time() const { return time_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  VQImageView* headImageView_;
  QLabel* name_;
  QLabel* lastContent_;
  QLabel* time_;
  QWidget* lineView_;
  VQFriendItemDelegate* delegate_ = nullptr;
  int index_ = 0;
  VQMsgAndUserPtr userObj_;
};

class VQFriendViewController : public VQBaseViewController,
                               public VQRowTableDataSource,
                               public VQFriendHeaderViewDelegate,
                               public VQFriendItemDelegate {
  Q_OBJECT
 public:
  explicit VQFriendViewController(QWidget* parent = nullptr);
  ~VQFriendViewController() override;

  // Reads both sections from the store and redraws.
  void getArrayData();
  void addFriendBtnAction();
  void delFriendAction(int item);
  void addBlackAction(int item);
  void delBlackAction(int item);

  const std::vector<VQMsgAndUserPtr>& friendArr() const { return friendArr_; }
  const std::vector<VQMsgAndUserPtr>& blackArr() const { return blackArr_; }
  bool isShow(int section) const { return sectionShown_[section]; }
  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  VQUserInfoViewController* userInfoVC() const { return userInfoVC_; }
  VQSearchUserListVC* searchListVC() const { return searchListVC_; }
  VQFriendActions* actions() const { return actions_; }

  QWidget* headerView() const { return headerView_; }
  QPushButton* addBtn() const { return addBtn_; }
  VQRowTable* collectionView() const { return collectionView_; }
  // The row of a section's header and of a tile; -1 when not shown.
  int rowOfHeader(int section) const;
  int rowOfItem(int section, int item) const;
  VQFriendHeaderView* headerAt(int section) const;
  VQFriendItem* itemAt(int section, int item) const;
  // The context menu of a tile, made anew each time it is asked for; null for a system account.
  QMenu* menuForItem(int section, int item);
  QMenu* lastMenu() const { return menu_; }

  // VQRowTableDataSource
  int numberOfRows() const override { return int(rows_.size()); }
  QString keyForRow(int row) const override;
  VQTableRowView* makeRowView(QWidget* parent) override;
  void fillRowView(VQTableRowView* view, int row) override;
  int heightOfRow(int row) const override;
  QString accessibleTextOfRow(int row) const override;
  // VQFriendHeaderViewDelegate
  void friendHeaderView(VQFriendHeaderView* header, int index) override;
  // VQFriendItemDelegate
  void friendItem(VQFriendItem* item, int index) override;

 protected:
  void viewDidLoad() override;
  // The friend sync after sign-in stores the friends after this list was first read; reading again
  // whenever the tab shows the list keeps it from showing an empty list until the next sign-in.
  void showEvent(QShowEvent* event) override;

 private:
  struct Row {
    int section;
    int item;  // -1: the header
  };
  const std::vector<VQMsgAndUserPtr>& section(int s) const { return s == 0 ? friendArr_ : blackArr_; }
  void layoutRows();
  void selectionChanged();
  void friendAction(int section, int item, int which);
  void userAnswer(const QJsonObject* dict);
  void newReceipt(const std::shared_ptr<VQMessageObject>& message);

  QWidget* headerView_ = nullptr;
  QPushButton* addBtn_ = nullptr;
  VQRowTable* collectionView_ = nullptr;
  std::vector<Row> rows_;
  bool sectionShown_[2] = {false, false};
  std::vector<VQMsgAndUserPtr> friendArr_;
  std::vector<VQMsgAndUserPtr> blackArr_;
  VQMsgAndUserPtr userObj_;
  QPointer<VQUserInfoViewController> userInfoVC_;
  QPointer<VQSearchUserListVC> searchListVC_;
  QPointer<QMenu> menu_;
  VQFriendActions* actions_;
  VQFriendAlerts* alerts_;
};
