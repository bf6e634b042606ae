/*
 * Runs the caller's side of a one-to-one call. setType() sends the ask and keeps the returned
 * message in ask_; after that the panel waits for one of three events: a reply from the callee, a
 * send timeout of that same ask, or the user hanging up. Each leads to actionQuit(), and the ways
 * that end the call also clear the meeting flag that viewDidLoad() set. bAnswer_ records a
 * hang-up, so that checkAnswer() does not report the call as unanswered too.
 */
#include "VQAskCallViewController.h"

#include <QPushButton>

#include "VQConstant.h"
#include "VQMeetingObject.h"
#include "VQMeetingURL.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQUrlOpener.h"
#include "VQUserDefaults.h"

VQAskCallViewController::VQAskCallViewController(QWidget* parent) : VQCallPanel(parent) {
  setObjectName(QStringLiteral("VQAskCallViewController"));
}

void VQAskCallViewController::setType(int type) {
  type_ = type;
  if (VQMeetingObject* m = meeting()) ask_ = m->sendAsk(type, toUserId(), toUserName());
  // The label is missing until the view has loaded; a type set earlier is shown by viewDidLoad(),
  // which builds the same text.
  if (tipLabel()) tipLabel()->setText(waitingText());
}

QString VQAskCallViewController::waitingText() const {
  // The caller sees which kind of call is waiting for the answer.
  const QString kind = VQConstant::L(type_ == VQCallMsgType::kVideoInvite ? QStringLiteral("VQSip_Videocall")
                                                                          : QStringLiteral("VQSip_Audiocall"));
  return kind + QStringLiteral(" · 正在等待对方接听...");
}

void VQAskCallViewController::viewDidLoad() {
  VQCallPanel::viewDidLoad();
  tipLabel()->setText(waitingText());
  hangupBtn_ = addButton(QStringLiteral("hangupBtn"), QStringLiteral("挂断"), kHangupColor, 160);
  connect(hangupBtn_, &QPushButton::clicked, this, [this] { hangupBtnAction(); });
  if (VQMeetingObject* m = meeting()) m->setIsMeeting(true);
  observe(VQNote::xmppNewMsgNotifaction, [this](const VQNotification& n) { newMsgCome(n); });
  observe(VQNote::xmppSendTimeOutNotifaction, [this](const VQNotification& n) { onSendTimeout(n); });
  bAnswer_ = false;
}

void VQAskCallViewController::newMsgCome(const VQNotification& note) {
  const auto message = note.objectAs<std::shared_ptr<VQMessageObject>>();
  // Messages from other users arrive through the same notification and must not end this call.
  if (!message || message->fromUserId() != toUserId()) return;
  switch (message->type()) {
    case VQCallMsgType::kAudioAccepted:
    case VQCallMsgType::kVideoAccepted: {
      const QUrl page = VQMeetingURL::callUrl(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId));
      if (!page.isEmpty()) VQUrlOpener::current().openUrl(page);
      // The meeting flag stays set on this path, since the call goes on in the opened page; the
      // cancel cases below clear it.
      actionQuit();
      break;
    }
    case VQCallMsgType::kAudioCanceled:
    case VQCallMsgType::kVideoCanceled:
      if (VQMeetingObject* m = meeting()) m->setIsMeeting(false);
      actionQuit();
      break;
    default:
      break;
  }
}

void VQAskCallViewController::onSendTimeout(const VQNotification& note) {
  const auto message = note.objectAs<std::shared_ptr<VQMessageObject>>();
  // This panel's own ask was never delivered.
  if (!message || !ask_ || message->messageId() != ask_->messageId()) return;
  if (message->type() == VQCallMsgType::kAudioInvite || message->type() == VQCallMsgType::kVideoInvite)
    doNoAnswer(message->type());
}

void VQAskCallViewController::hangupBtnAction() { doCancel(); }

void VQAskCallViewController::doCancel() {
  if (!isUp()) return;
  // Set before the panel closes, so a checkAnswer() that comes later sends no second ending to the
  // callee.
  bAnswer_ = true;
  if (VQMeetingObject* m = meeting()) {
    m->sendCancel(type_ == VQCallMsgType::kAudioInvite ? VQCallMsgType::kAudioCanceled : VQCallMsgType::kVideoCanceled,
                  toUserId(), toUserName());
    m->setIsMeeting(false);
  }
  actionQuit();
}

void VQAskCallViewController::doNoAnswer(int type) {
  if (!isUp()) return;
  if (VQMeetingObject* m = meeting()) {
    // The invite type picks the matching ending: kAudioInvite gives kAudioCanceled, any other
    // value kVideoCanceled. onSendTimeout() passes the type of the undelivered message,
    // checkAnswer() the panel's own.
    m->sendNoAnswer(type == VQCallMsgType::kAudioInvite ? VQCallMsgType::kAudioCanceled : VQCallMsgType::kVideoCanceled,
                    toUserId(), toUserName());
    m->setIsMeeting(false);
  }
  actionQuit();
}

void VQAskCallViewController::checkAnswer() {
  if (!bAnswer_) doNoAnswer(type_);
}

void VQAskCallViewController::actionQuit() { closePanel(); }
