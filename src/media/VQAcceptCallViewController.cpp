/*
 * Runs the panel of an incoming call from ringing to its end. viewDidLoad() starts two tasks, the
 * repeated ring tick and a single check for a call already marked as answered, and begins
 * listening for the caller's messages. Accepting, declining, the timeout, the caller's cancel and
 * the automatic answer each end in actionQuit(), which stops both tasks and closes the panel. The
 * meeting object holds the flags, isMeeting and hasAnswer, that outlive the panel.
 */
#include "VQAcceptCallViewController.h"

#include <QDebug>
#include <QPushButton>

#include "VQMeetingObject.h"
#include "VQMeetingURL.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQUrlOpener.h"

VQAcceptCallViewController::VQAcceptCallViewController(QWidget* parent) : VQCallPanel(parent) {
  setObjectName(QStringLiteral("VQAcceptCallViewController"));
}

VQAcceptCallViewController::~VQAcceptCallViewController() { stopTimer(); }

void VQAcceptCallViewController::viewDidLoad() {
  VQCallPanel::viewDidLoad();
  tipLabel()->setText(title_);
  acceptBtn_ = addButton(QStringLiteral("acceptBtn"), QStringLiteral("接听"), kAcceptColor, 220);
  cancelBtn_ = addButton(QStringLiteral("cancelBtn"), QStringLiteral("拒绝"), kHangupColor, 100);
  connect(acceptBtn_, &QPushButton::clicked, this, [this] { acceptBtnAction(); });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelBtnAction(); });
  timer_ = VQScheduler::current().schedule(VQTimers::kRingTickMs, [this] { timerAction(); }, this);
  inCallCheck_ = VQScheduler::current().schedule(kAutoAnswerCheckMs, [this] {
    // This task has already fired, so its id is cleared before doInCall() can reach stopTimer()
    // and cancel it.
    inCallCheck_ = 0;
    doInCall();
  }, this);
  if (VQMeetingObject* m = meeting()) m->setIsMeeting(true);
  observe(VQNote::xmppNewMsgNotifaction, [this](const VQNotification& n) { newMsgCome(n); });
}

void VQAcceptCallViewController::stopTimer() {
  if (timer_) VQScheduler::current().cancel(timer_);
  timer_ = 0;
  if (inCallCheck_) VQScheduler::current().cancel(inCallCheck_);
  inCallCheck_ = 0;
}

void VQAcceptCallViewController::timerAction() {
  // Each scheduled task runs once: the spent id is cleared first, and a new tick is scheduled at
  // the end unless the ringing is over. isRinging() reads this id.
  timer_ = 0;
  ++timerNum_;
  qInfo().noquote() << QStringLiteral("timerNum = %1").arg(timerNum_);
  if (timerNum_ > VQTimers::kRingTicks) {
    timerNum_ = 0;
    cancelBtnAction();
    return;
  }
  timer_ = VQScheduler::current().schedule(VQTimers::kRingTickMs, [this] { timerAction(); }, this);
}

std::shared_ptr<VQMessageObject> VQAcceptCallViewController::takeAcceptedMessage() {
  if (!accepted_) return nullptr;
  accepted_ = false;
  // Moves the message out, so a second call finds accepted_ false and returns null.
  return std::exchange(message_, nullptr);
}

void VQAcceptCallViewController::acceptBtnAction() {
  if (!isUp()) return;
  accepted_ = true;
  // The coordinator answers after the panel has gone, from the event loop, with this panel's own
  // call.
  if (VQMeetingObject* coordinator = delegate_) {
    // The message is taken now and held by the queued lambda, so it outlives the panel. With the
    // coordinator as context object, Qt drops the call if the coordinator is destroyed first.
    const std::shared_ptr<VQMessageObject> call = takeAcceptedMessage();
    QMetaObject::invokeMethod(coordinator, [coordinator, call] { coordinator->answerCall(call); }, Qt::QueuedConnection);
  }
  actionQuit();
}

void VQAcceptCallViewController::cancelBtnAction() {
  if (!isUp()) return;
  if (VQMeetingObject* m = meeting()) {
    m->setHasAnswer(false);
    m->setIsMeeting(false);
    // A group invitation is declined without a message; in a one-to-one call, kAudioInvite is
    // answered with kAudioCanceled and other types with kVideoCanceled.
    if (!isGroup_) {
      const int answer = type_ == VQCallMsgType::kAudioInvite ? VQCallMsgType::kAudioCanceled : VQCallMsgType::kVideoCanceled;
      m->sendNoAnswer(answer, toUserId(), toUserName());
    }
  }
  actionQuit();
}

void VQAcceptCallViewController::newMsgCome(const VQNotification& note) {
  const auto message = note.objectAs<std::shared_ptr<VQMessageObject>>();
  if (!message || message->fromUserId() != toUserId()) return;
  switch (message->type()) {
    case VQCallMsgType::kAudioCanceled:
    case VQCallMsgType::kAudioFinished:
    case VQCallMsgType::kVideoCanceled:
    case VQCallMsgType::kVideoFinished:
      // The caller has already ended the call, so nothing is sent back, unlike in
      // cancelBtnAction().
      if (VQMeetingObject* m = meeting()) m->setIsMeeting(false);
      actionQuit();
      break;
    default:
      break;
  }
}

void VQAcceptCallViewController::doInCall() {
  qInfo().noquote() << "callAnswer - callView";
  VQMeetingObject* m = meeting();
  if (!m || !m->hasAnswer() || !isUp()) return;
  // The mark is used up here, so it cannot answer a later call as well.
  m->setHasAnswer(false);
  const bool audio = type_ == VQCallMsgType::kAudioInvite || type_ == VQMessageType::kAudioMeeting;
  const bool group = type_ == VQMessageType::kVideoMeeting || type_ == VQMessageType::kAudioMeeting;
  if (group) isGroup_ = true;
  // The last argument is true just for a group audio meeting: kAudioInvite gives audio without
  // group, so both flags are false, while kAudioMeeting sets both.
  const QUrl page = VQMeetingURL::forRoom(roomNum_, group, audio && group);
  if (!page.isEmpty()) {
    if (type_ == VQCallMsgType::kAudioInvite)
      m->sendAccept(VQCallMsgType::kAudioAccepted, toUserId(), toUserName());
    else if (type_ == VQCallMsgType::kVideoInvite)
      m->sendAccept(VQCallMsgType::kVideoAccepted, toUserId(), toUserName());
    VQUrlOpener::current().openUrl(page);
  }
  actionQuit();
}

void VQAcceptCallViewController::actionQuit() {
  stopTimer();
  closePanel();
}
