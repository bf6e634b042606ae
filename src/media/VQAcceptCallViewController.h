#pragma once
// The incoming-call panel of the called user (one-to-one ask) or of a member invited to a group
// meeting. It rings for 30 ticks of one second and declines by itself on the 31st; accept answers
// through the coordinator, decline tells the caller the call was not answered (one-to-one only),
// and the caller's cancel or end closes it. Each panel carries its own message and answers its own
// caller; the coordinator puts up one at a time.

#include <memory>

#include "VQCallPanel.h"
#include "VQScheduler.h"

class VQMessageObject;

class VQAcceptCallViewController : public VQCallPanel {
  Q_OBJECT
 public:
  static constexpr int kAutoAnswerCheckMs = 1000;

  explicit VQAcceptCallViewController(QWidget* parent = nullptr);
  ~VQAcceptCallViewController() override;

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  const QString& roomNum() const { return roomNum_; }
  void setRoomNum(const QString& room) { roomNum_ = room; }
  bool isGroup() const { return isGroup_; }
  void setIsGroup(bool group) { isGroup_ = group; }
  VQMeetingObject* delegate() const { return delegate_; }
  void setDelegate(VQMeetingObject* delegate) { delegate_ = delegate; }
  const QString& title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  const std::shared_ptr<VQMessageObject>& message() const { return message_; }
  void setMessage(const std::shared_ptr<VQMessageObject>& message) { message_ = message; }
  // The message once the user accepted it; handed out once.
  std::shared_ptr<VQMessageObject> takeAcceptedMessage();

  int timerNum() const { return timerNum_; }
  bool isRinging() const { return timer_ != 0; }
  QPushButton* acceptBtn() const { return acceptBtn_; }
  QPushButton* cancelBtn() const { return cancelBtn_; }

  void acceptBtnAction();
  void cancelBtnAction();
  void timerAction();
  void doInCall();
  void newMsgCome(const VQNotification& note);
  void actionQuit();

 protected:
  void viewDidLoad() override;

 private:
  void stopTimer();

  int type_ = 0;
  QString roomNum_;
  bool isGroup_ = false;
  QPointer<VQMeetingObject> delegate_;
  QString title_;
  std::shared_ptr<VQMessageObject> message_;
  bool accepted_ = false;
  VQScheduler::TaskId timer_ = 0;
  VQScheduler::TaskId inCallCheck_ = 0;
  int timerNum_ = 0;
  QPushButton* acceptBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
};
