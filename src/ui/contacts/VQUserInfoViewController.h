#pragma once
// The profile card of another user: large avatar, nickname, sex and birthday over the whole main
// window, with one button whose title follows the relation; pressing it runs the add-friend
// decision. The openers (contacts list, conversation list, chat window) add its view and then
// call setUser().

#include "VQUserInfoScreen.h"
#include "VQUserObject.h"

class QLabel;
class QPushButton;
class VQButton;
class VQFriendActions;
class VQImageView;
class VQMessageObject;

class VQUserInfoViewController : public VQUserInfoScreen {
  Q_OBJECT
 public:
  explicit VQUserInfoViewController(QWidget* parent = nullptr);

  void setUser(const std::shared_ptr<VQUserObject>& user) override;
  const VQUserPtr& user() const { return user_; }
  int friendStatus() const;
  VQFriendActions* actions() const { return actions_; }

  QWidget* contentView() const { return contentView_; }
  VQImageView* headImageView() const { return headImageView_; }
  QLabel* name() const { return name_; }
  QLabel* sex() const { return sex_; }
  QLabel* date() const { return date_; }
  VQButton* sendBtn() const { return sendBtn_; }
  QPushButton* closeBtn() const { return closeBtn_; }

  void sendBtnAction();
  void closeBtnAction();

 protected:
  void viewDidLoad() override;

 private:
  void showAddFriend();
  void newReceipt(const std::shared_ptr<VQMessageObject>& message);

  QWidget* contentView_ = nullptr;
  VQImageView* headImageView_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* sex_ = nullptr;
  QLabel* date_ = nullptr;
  VQButton* sendBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  VQUserPtr user_;
  VQFriendActions* actions_;
};
