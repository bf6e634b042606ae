#pragma once
// The outgoing-call panel of a one-to-one call: setting its type sends the ask (so the callee's id
// and nickname are set first); it waits for the callee's answer, offers hang-up, and ends as
// unanswered when the ask is never delivered. The caller's meeting page is the base followed by
// the caller's own user id.

#include <memory>

#include "VQCallPanel.h"

class VQMessageObject;

class VQAskCallViewController : public VQCallPanel {
  Q_OBJECT
 public:
  explicit VQAskCallViewController(QWidget* parent = nullptr);

  int type() const { return type_; }
  // 100 (audio) or 110 (video): sends the ask at once.
  void setType(int type);
  bool bAnswer() const { return bAnswer_; }
  const std::shared_ptr<VQMessageObject>& ask() const { return ask_; }
  QPushButton* hangupBtn() const { return hangupBtn_; }

  void hangupBtnAction();
  void newMsgCome(const VQNotification& note);
  void onSendTimeout(const VQNotification& note);
  void doCancel();
  void doNoAnswer(int type);
  // Ends the call as unanswered unless the user hung up (no caller yet).
  void checkAnswer();
  void actionQuit();

 protected:
  void viewDidLoad() override;

 private:
  QString waitingText() const;

  int type_ = 0;
  bool bAnswer_ = false;
  std::shared_ptr<VQMessageObject> ask_;
  QPushButton* hangupBtn_ = nullptr;
};
