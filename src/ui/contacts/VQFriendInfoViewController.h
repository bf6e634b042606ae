#pragma once
// The right pane of the contacts tab: the chosen contact's avatar, nickname, sex and birthday and
// one button that opens the conversation with a friend or takes a blacklisted contact off the
// blacklist. A white placeholder covers the details until a contact is chosen.

#include "VQBaseViewController.h"
#include "VQMsgAndUserObject.h"

class QLabel;
class VQButton;
class VQConnection;
class VQMessageObject;
class VQFriendActions;
class VQImageView;

class VQFriendInfoViewController : public VQBaseViewController {
  Q_OBJECT
 public:
  explicit VQFriendInfoViewController(QWidget* parent = nullptr);

  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  int friendStatus() const;
  VQFriendActions* actions() const { return actions_; }

  QWidget* emptyView() const { return emptyView_; }
  VQImageView* headImage() const { return headImage_; }
  QLabel* name() const { return name_; }
  QLabel* sex() const { return sex_; }
  QLabel* age() const { return age_; }
  VQButton* sendBtn() const { return sendBtn_; }

  void sendBtnAction();

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void messageCellActionNotif(const VQNotification& note);
  void userAnswer(const QJsonObject* dict);
  void newReceipt(const std::shared_ptr<VQMessageObject>& message);

  QWidget* emptyView_ = nullptr;
  VQImageView* headImage_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* sex_ = nullptr;
  QLabel* age_ = nullptr;
  VQButton* sendBtn_ = nullptr;
  VQMsgAndUserPtr userObj_;
  VQFriendActions* actions_;
};
