#pragma once
// The verification list: one row per user with whom friend-protocol messages were exchanged,
// with the latest of them and up to two buttons that answer it (pass a greeting, reply, follow
// back, say hello, add as friend). It is the right pane while the conversation "10001" is chosen.

#include <QHash>
#include <QPointer>

#include "VQInputVC.h"

#include "VQBaseViewController.h"
#include "VQFriendObject.h"
#include "VQFriendHandshake.h"
#include "VQRowTable.h"

class QLabel;
class QPushButton;
class VQButton;
class VQConnection;
class VQFriendActions;
class VQImageView;
class VQInputVC;
class VQMessageObject;
class VQNewFriendViewController;

class VQNewFriendCell : public VQTableRowView {
  Q_OBJECT
 public:
  explicit VQNewFriendCell(QWidget* parent = nullptr);
  void setIndex(int index) { index_ = index; }
  int index() const { return index_; }
  void setTarget(VQNewFriendViewController* target) { target_ = target; }
  // Fills the row and applies the row rule (which may store the row's new status).
  void setUser(const VQFriendPtr& user);
  const VQFriendPtr& user() const { return user_; }
  const VQFriendHandshake::RowButtons& buttons() const { return buttons_; }

  VQImageView* headImageView() const { return headImageView_; }
  QLabel* name() const { return name_; }
  QLabel* time() const { return time_; }
  QLabel* content() const { return content_; }
  VQButton* passBtn() const { return passBtn_; }
  QPushButton* replayBtn() const { return replayBtn_; }

 protected:
  void drawSelection(QPainter& painter, const QRect& rect) override;

 private:
  void update();
  void act(VQFriendHandshake::RowAction action);
  VQImageView* headImageView_;
  QLabel* name_;
  QLabel* time_;
  QLabel* content_;
  VQButton* passBtn_;
  QPushButton* replayBtn_;
  int index_ = 0;
  QPointer<VQNewFriendViewController> target_;
  VQFriendPtr user_;
  VQFriendHandshake::RowButtons buttons_;
};

class VQNewFriendViewController : public VQBaseViewController, public VQRowTableDataSource {
  Q_OBJECT
 public:
  explicit VQNewFriendViewController(QWidget* parent = nullptr);
  ~VQNewFriendViewController() override;

  void getServerData();
  const VQFriendList& array() const { return array_; }
  const VQFriendPtr& user() const { return user_; }
  VQInputVC* inputVC() const { return inputVC_; }
  VQRowTable* tableView() const { return tableView_; }
  VQFriendActions* actions() const { return actions_; }
  VQNewFriendCell* cellAt(int row) const;

  // The buttons' actions for the row at that number.
  void onAddFriend(int row);
  void onFeedback(int row);
  void onSayHello(int row);
  void onSeeHim(int row);

  // VQRowTableDataSource
  int numberOfRows() const override { return int(array_.size()); }
  QString keyForRow(int row) const override;
  VQTableRowView* makeRowView(QWidget* parent) override;
  void fillRowView(VQTableRowView* view, int row) override;

 protected:
  void viewDidLoad() override;

 private:
  void openSheet(const QString& text, std::function<void(const QString&)> done);
  // "friends/attention/add" for target, then its pass message or the greeting typed for it.
  void attention(const VQFriendPtr& target, const std::optional<QString>& greeting);
  void attentionAnswer(const VQFriendPtr& target, const std::optional<QString>& greeting, const QJsonObject* dict);
  void newReceipt(const std::shared_ptr<VQMessageObject>& message);

  VQRowTable* tableView_ = nullptr;
  QWidget* emptyView_ = nullptr;  // the hint while no request waits
  VQFriendList array_;
  VQFriendPtr user_;
  QPointer<VQInputVC> inputVC_;
  // The greeting typed for a "friends/attention/add" of the greeting sheet, by request.
  VQFriendActions* actions_;
};
