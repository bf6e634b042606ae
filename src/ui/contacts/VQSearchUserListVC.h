#pragma once
// The user search overlay: looks for users by nickname on the service ("nearby/user"), twelve at
// a time, the next page asked when the list is scrolled to its end; each result is a tile with one
// button (add as friend, send a message, or take off the blacklist) that runs the add-friend
// decision.
//
// Paging begins only after a first search; at most one page request is in flight; every answer
// carries the search it belongs to, and an answer of an earlier search is dropped.

#include <QHash>
#include <QJsonObject>
#include <QPointer>

#include <vector>

#include "VQBaseViewController.h"
#include "VQUserObject.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QGridLayout;
class VQButton;
class VQConnection;
class VQFriendActions;
class VQImageView;
class VQMessageObject;
class VQSearchUserItem;

class VQSearchUserItemDelegate {
 public:
  virtual ~VQSearchUserItemDelegate() = default;
  virtual void searchUserItem(VQSearchUserItem* item, int index) = 0;
};

// One result: round large avatar, nickname, last sign-in time, one button.
class VQSearchUserItem : public QWidget {
  Q_OBJECT
 public:
  explicit VQSearchUserItem(QWidget* parent = nullptr);
  void setIndex(int index) { index_ = index; }
  int index() const { return index_; }
  void setDelegate(VQSearchUserItemDelegate* delegate) { delegate_ = delegate; }
  // What the service last answered to this user's add request, shown while the local lists know
  // no relation yet (empty: nothing answered); set before setData.
  void setAnswered(const QString& title) { answered_ = title; }
  // Fills the tile; the button title follows the local lists.
  void setData(const QJsonObject& data);
  const QJsonObject& data() const { return data_; }
  QString userId() const;

  VQImageView* headImageView() const { return headImageView_; }
  QLabel* name() const { return name_; }
  QLabel* time() const { return time_; }
  VQButton* addFriendBtn() const { return addFriendBtn_; }

 private:
  VQImageView* headImageView_;
  QLabel* name_;
  QLabel* time_;
  VQButton* addFriendBtn_;
  QString answered_;
  VQSearchUserItemDelegate* delegate_ = nullptr;
  int index_ = 0;
  QJsonObject data_;
};

class VQSearchUserListVC : public VQBaseViewController, public VQSearchUserItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 12;

  explicit VQSearchUserListVC(QWidget* parent = nullptr);

  const std::vector<QJsonObject>& array() const { return array_; }
  int page() const { return page_; }
  int actionIndex() const { return actionIndex_; }
  const VQUserPtr& user() const { return user_; }
  int friendStatus() const;
  bool pageInFlight() const { return inFlight_ != nullptr; }
  VQFriendActions* actions() const { return actions_; }

  QWidget* contentView() const { return contentView_; }
  QLineEdit* searchField() const { return searchField_; }
  VQButton* searchBtn() const { return searchBtn_; }
  QScrollArea* collectionView() const { return collectionView_; }
  QLabel* emptyView() const { return emptyView_; }
  QPushButton* closeBtn() const { return closeBtn_; }
  // The tiles in result order.
  const std::vector<VQSearchUserItem*>& items() const { return items_; }

  void searchBtnAction();
  void closeBtnAction();
  // Asks for the next page when the list shows its end.
  void prepareForNewDisplay();

  // VQSearchUserItemDelegate
  void searchUserItem(VQSearchUserItem* item, int index) override;

 protected:
  void viewDidLoad() override;

 private:
  struct PageRequest {
    int generation;
    int page;
  };
  void requestPage(int page);
  void pageArrived(const VQConnection* task);
  void nearbyAnswer(const PageRequest& request, const QJsonArray* list);
  void userAnswer(const QJsonObject* dict);
  void reloadData();
  void reloadItem(const QString& userId);
  void newReceipt(const std::shared_ptr<VQMessageObject>& message);

  QWidget* contentView_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  VQButton* searchBtn_ = nullptr;
  QScrollArea* collectionView_ = nullptr;
  QWidget* grid_ = nullptr;
  QGridLayout* gridLayout_ = nullptr;
  QLabel* emptyView_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  std::vector<VQSearchUserItem*> items_;

  std::vector<QJsonObject> array_;
  // By user id: the tile title the last add answer gave.
  QHash<QString, QString> answered_;
  int page_ = 0;
  int actionIndex_ = -1;
  VQUserPtr user_;
  bool searched_ = false;
  int generation_ = 0;
  const VQConnection* inFlight_ = nullptr;
  VQFriendActions* actions_;
};
