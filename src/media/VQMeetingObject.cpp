/*
 * Coordinates calls through chat messages: builds and sends the outgoing ones and turns the
 * incoming ones into panels. An ask passes from newMsgCome through a short wait in pendingAsk_ to
 * showIncomingPanel, while an invitation gets its panel at once. When the user accepts, answerCall
 * replies to a one-to-one caller and opens the meeting page. pendingAsk_ and the panels that are
 * up together decide whether something rings, and while it does, turnAway handles each further ask
 * or invitation that passes the checks.
 */
#include "VQMeetingObject.h"

#include <QApplication>
#include <QDebug>

#include "VQAcceptCallViewController.h"
#include "VQClock.h"
#include "VQConstant.h"
#include "VQMeetingURL.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"
#include "VQMainViewHost.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQUrlOpener.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"

namespace {
VQMeetingObject* shared = nullptr;

QString myUserId() { return VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId); }

// An empty room means a one-to-one message; group messages pass the room's name.
void send(const std::shared_ptr<VQMessageObject>& message, const QString& room) {
  // The session installs itself as the store's sender when it is made; make it if need be.
  VQMessageSender* sender = VQMessageSender::current();
  if (!sender) sender = &VQXMPP::sharedInstance();
  sender->sendMessage(message, room);
}

// The fields every call message of the user starts with.
std::shared_ptr<VQMessageObject> outgoing(int type, const QString& content, const QString& toUserId) {
  auto m = std::make_shared<VQMessageObject>();
  m->setContent(content);
  m->setTimeSend(VQClock::nowSeconds());
  m->setFromUserId(myUserId());
  m->setFromUserName(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserNickname));
  m->setToUserId(toUserId);
  m->setType(type);
  m->setIsSend(VQSendState::kSending);
  m->setIsRead(false);
  m->setIsReadDel(false);
  return m;
}

// Stored (the visible kinds), sent one-to-one with one resend, and shown to an open chat.
void storeSendAndShow(const std::shared_ptr<VQMessageObject>& m) {
  m->setIsGroup(false);
  m->setSendCount(1);
  m->insert();
  send(m, QString());
  VQNotificationCenter::defaultCenter().post(VQNote::xmppShowMsgNotifaction, m);
}

bool isAsk(int type) { return type == VQCallMsgType::kAudioInvite || type == VQCallMsgType::kVideoInvite; }
bool isInvite(int type) { return type == VQMessageType::kVideoMeeting || type == VQMessageType::kAudioMeeting; }
bool isCancel(int type) { return type == VQCallMsgType::kAudioCanceled || type == VQCallMsgType::kVideoCanceled; }
}  // namespace

VQMeetingObject::VQMeetingObject(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("VQMeetingObject"));
  // The newest instance wins. The destructor clears the pointer only while it still names the
  // dying object, so destroying an older coordinator leaves a newer one reachable.
  shared = this;
  auto& center = VQNotificationCenter::defaultCenter();
  // Both handlers hold a bare this, so they must be removed before the object goes; the destructor
  // does that through doTerminate.
  center.addObserver(this, VQNote::xmppNewMsgNotifaction, [this](const VQNotification& n) { newMsgCome(n); });
  center.addObserver(this, VQNote::kCallAnswerNotification, [this](const VQNotification& n) { callAnswerNotification(n); });
}

VQMeetingObject::~VQMeetingObject() {
  doTerminate();
  if (shared == this) shared = nullptr;
}

VQMeetingObject* VQMeetingObject::sharedInstance() { return shared; }

QWidget* VQMeetingObject::mainView() {
  const VQMainViewHost* host = VQMainViewHost::current();
  QWidget* view = host ? host->mainView() : nullptr;
  // A hidden main view counts as none, so callers must be ready for null.
  return view && view->isVisible() ? view : nullptr;
}

void VQMeetingObject::doTerminate() { VQNotificationCenter::defaultCenter().removeObserver(this); }

// The named senders below differ only in the type their caller passes and in timeLen; their
// content is empty.
std::shared_ptr<VQMessageObject> VQMeetingObject::doSendMsg(int type, const QString& content, const QString& toUserId,
                                                            const QString& toUserName, int timeLen) {
  auto m = outgoing(type, content, toUserId);
  m->setToUserName(toUserName);
  m->setTimeLen(timeLen);
  storeSendAndShow(m);
  return m;
}

std::shared_ptr<VQMessageObject> VQMeetingObject::sendAsk(int type, const QString& id, const QString& name) {
  return doSendMsg(type, QString(), id, name, 0);
}
std::shared_ptr<VQMessageObject> VQMeetingObject::sendReady(int type, const QString& id, const QString& name) {
  return doSendMsg(type, QString(), id, name, 0);
}
std::shared_ptr<VQMessageObject> VQMeetingObject::sendAccept(int type, const QString& id, const QString& name) {
  return doSendMsg(type, QString(), id, name, 0);
}
std::shared_ptr<VQMessageObject> VQMeetingObject::sendCancel(int type, const QString& id, const QString& name) {
  return doSendMsg(type, QString(), id, name, 0);
}
std::shared_ptr<VQMessageObject> VQMeetingObject::sendNoAnswer(int type, const QString& id, const QString& name) {
  // The length of 1 is what tells a call not taken from sendCancel, which sends 0.
  return doSendMsg(type, QString(), id, name, 1);
}
std::shared_ptr<VQMessageObject> VQMeetingObject::sendEnd(int type, const QString& id, const QString& name, int timeLen) {
  return doSendMsg(type, QString(), id, name, timeLen);
}

std::shared_ptr<VQMessageObject> VQMeetingObject::sendMeetingInvite(const QString& toUserId, const QString& toUserName,
                                                                    const QString& roomJid, const QString& callId,
                                                                    int type) {
  auto m = outgoing(type,
                    VQConstant::L(type == VQMessageType::kVideoMeeting ? QStringLiteral("VQMeeting_InviteVideoMeeting")
                                                                        : QStringLiteral("VQMeeting_InviteAudioMeeting")),
                    toUserId);
  // The call id travels in the file name field and the room in the object id, where the receiving
  // side's newMsgCome and answerCall look for the room.
  m->setFileName(callId);
  m->setToUserName(toUserName);
  m->setObjectId(roomJid);
  storeSendAndShow(m);
  return m;
}

std::shared_ptr<VQMessageObject> VQMeetingObject::doSendGroupMsg(int type, const QString& content,
                                                                 const QString& roomJid) {
  // The room stands in for the receiver here and is repeated as the object id.
  auto m = outgoing(type, content, roomJid);
  m->setObjectId(roomJid);
  m->setIsGroup(true);
  m->setSendCount(3);
  // This path bypasses storeSendAndShow, and with it insert and the notification, so setMsgId is
  // called directly before sending.
  m->setMsgId();
  send(m, roomJid);
  return m;
}

void VQMeetingObject::sendReadyMsg(const std::shared_ptr<VQMessageObject>& ask) {
  // An ask too old to ring gets no "ready" either; the limit is the one newMsgCome uses.
  if (!ask || ageSeconds(*ask) > kAskMaxAgeSeconds) return;
  const int type = ask->type() == VQCallMsgType::kVideoInvite ? VQCallMsgType::kVideoReady : VQCallMsgType::kAudioReady;
  sendReady(type, ask->fromUserId(), ask->fromUserName());
}

QString VQMeetingObject::getVideoSize() {
  const QVariant value = VQUserDefaults::standard().objectForKey(VQDefaultsKey::chatVideoSize);
  // An unset value becomes 1 and gives "9", while a stored number outside 0 to 3 falls to the
  // default and gives "5", the same as 2.
  const int size = value.isValid() ? value.toInt() : 1;
  switch (size) {
    case 0:
      return QStringLiteral("11");
    case 1:
      return QStringLiteral("9");
    case 2:
      return QStringLiteral("5");
    case 3:
      return QStringLiteral("2");
    default:
      return QStringLiteral("5");
  }
}

int VQMeetingObject::ageSeconds(const VQMessageObject& message) {
  // Cut to whole seconds: 30.9 s counts as 30; a send time in the future gives a negative age.
  return int(VQClock::nowSeconds() - message.timeSend().value_or(0));
}

void VQMeetingObject::callAnswerNotification(const VQNotification&) { hasAnswer_ = true; }

// Asks and invitations count only when addressed to this user, and each of those branches returns
// on every path. A message that reaches the end can only matter as a cancel.
void VQMeetingObject::newMsgCome(const VQNotification& note) {
  const auto message = note.objectAs<std::shared_ptr<VQMessageObject>>();
  if (!message) return;
  const int type = message->type();
  const bool toMe = message->toUserId() == myUserId();
  if (toMe && isAsk(type)) {
    // The limit is inclusive on whole seconds: an age of 30.9 s is cut to 30 and rings, 31 does
    // not.
    if (ageSeconds(*message) > kAskMaxAgeSeconds) return;
    if (!VQMeetingURL::isUserRoom(message->fromUserId())) {
      qInfo().noquote() << "A call ask from something that is no user is ignored";
      return;
    }
    // This must come before the fields below are set, or a second ask would replace the one that
    // is waiting or showing.
    if (isRinging()) {
      turnAway(message);
      return;
    }
    turnedAway_.clear();  // a new call rings: who was turned away from the last may call again
    isInCall_ = true;
    inCallUserId_ = message->fromUserId();
    pendingAsk_ = message;
    // The message itself identifies the wait. If A asks at 0 ms and cancels at 200, and B asks at
    // 300, A's timer at 500 finds B pending and stops, and B's own timer at 800 shows the panel.
    VQScheduler::current().schedule(kAskPanelDelayMs, [this, message] {
      // A cancel meanwhile took it back.
      if (pendingAsk_ != message) return;
      // From here the panel, not the pending ask, keeps the call ringing. The flag is checked
      // again because setIsInCall can clear it during the wait.
      pendingAsk_.reset();
      if (isInCall_) showIncomingPanel(message, false);
    }, this);
    return;
  }
  if (toMe && isInvite(type)) {
    if (ageSeconds(*message) > kInviteMaxAgeSeconds) return;
    // The object id becomes part of the page address and the sender is who the panel names, so
    // both must have the expected form before anything is shown.
    if (!VQMeetingURL::isRoomJidName(message->objectId()) || !VQMeetingURL::isUserRoom(message->fromUserId())) {
      qInfo().noquote() << "A meeting invitation to something that is no room is ignored";
      return;
    }
    if (isRinging()) {
      turnAway(message);
      return;
    }
    turnedAway_.clear();
    // An invitation has no wait and leaves isInCall_ and inCallUserId_ alone, so the cancel branch
    // below does not concern it.
    showIncomingPanel(message, true);
    return;
  }
  // Only a cancel from the caller of the current ask counts; one from anybody else leaves the
  // waiting ask in place. Clearing pendingAsk_ makes the timer give up, and a panel already up is
  // not closed here.
  if (isCancel(type) && isInCall_ && message->fromUserId() == inCallUserId_) {
    isInCall_ = false;
    pendingAsk_.reset();
  }
}

bool VQMeetingObject::isRinging() const { return pendingAsk_ || !incomingPanels().isEmpty(); }

// Example: while A rings, B's first ask is answered as not taken and B's second is dropped. A
// repeat from A is dropped too, since an answer would tell A that the call still ringing was
// refused.
void VQMeetingObject::turnAway(const std::shared_ptr<VQMessageObject>& message) {
  const QString caller = message->fromUserId();
  bool ringsNow = pendingAsk_ && pendingAsk_->fromUserId() == caller;
  // A group panel counts as well: its toUserId is the member who sent the invitation.
  for (const VQAcceptCallViewController* panel : incomingPanels()) ringsNow = ringsNow || panel->toUserId() == caller;
  if (!isAsk(message->type()) || ringsNow || turnedAway_.contains(caller)) {
    qInfo().noquote() << QStringLiteral("A call of type %1 from %2 while another call rings is dropped")
                             .arg(message->type())
                             .arg(caller);
    return;
  }
  turnedAway_.insert(caller);
  qInfo().noquote() << QStringLiteral("A call from %1 while another call rings is answered as not taken").arg(caller);
  const int answer =
      message->type() == VQCallMsgType::kAudioInvite ? VQCallMsgType::kAudioCanceled : VQCallMsgType::kVideoCanceled;
  sendNoAnswer(answer, caller, message->fromUserName());
}

void VQMeetingObject::showIncomingPanel(const std::shared_ptr<VQMessageObject>& message, bool group) {
  QWidget* host = mainView();
  auto* panel = new VQAcceptCallViewController;
  panel->setMessage(message);
  panel->setToUserName(message->fromUserName());
  panel->setToUserId(message->fromUserId());
  // The same choice as in answerCall: a group meets in the invitation's room, a one-to-one call in
  // the room named after the caller.
  panel->setRoomNum(group ? message->objectId() : message->fromUserId());
  panel->setIsGroup(group);
  panel->setDelegate(this);
  panel->setType(message->type());
  QString key;
  switch (message->type()) {
    case VQCallMsgType::kAudioInvite:
      key = QStringLiteral("VQMeeting_AudioCall_title");
      break;
    case VQCallMsgType::kVideoInvite:
      key = QStringLiteral("VQMeeting_VideoCall_title");
      break;
    case VQMessageType::kVideoMeeting:
      key = QStringLiteral("VQMeeting_InviteVideoMeeting");
      break;
    default:
      key = QStringLiteral("VQMeeting_InviteAudioMeeting");
      break;
  }
  panel->setTitle(VQConstant::L(key));
  msg_ = message;
  // Listed before the signal goes out, so its listeners find the panel already recorded.
  panels_.append(panel);
  VQOverlayHost::cover(host, panel->view());
  panel->show();
  emit incomingPanelShown(panel);
}

// A destroyed panel reads as null through its QPointer and a closed one fails isUp, so neither
// keeps the coordinator ringing. Panels are appended as they are made, which gives the
// oldest-first order.
QList<VQAcceptCallViewController*> VQMeetingObject::incomingPanels() const {
  QList<VQAcceptCallViewController*> out;
  for (const auto& p : panels_)
    if (p && p->isUp()) out << p;
  return out;
}

void VQMeetingObject::doAudioVideoMeeting(VQAcceptCallViewController* panel) {
  // Each panel answers its own call, once, and only when the user accepted it.
  if (panel) answerCall(panel->takeAcceptedMessage());
}

void VQMeetingObject::answerCall(const std::shared_ptr<VQMessageObject>& message) {
  if (!message) return;
  // Compared by object, so accepting an earlier panel does not clear the message of a later one.
  if (msg_ == message) msg_.reset();
  const int type = message->type();
  const bool audio = type == VQCallMsgType::kAudioInvite || type == VQMessageType::kAudioMeeting;
  const bool group = isInvite(type);
  const QString room = group ? message->objectId() : message->fromUserId();
  // Only a group address can carry the audio mark; an audio call and a video call from the same
  // user open the same page.
  const QUrl page = VQMeetingURL::forRoom(room, group, audio && group);
  // Checked before any reply, so a caller is not told the call was accepted when there is no page
  // to open.
  if (page.isEmpty()) return;
  // An invitation matches neither case: its sender gets no reply and the page simply opens.
  if (type == VQCallMsgType::kAudioInvite)
    sendAccept(VQCallMsgType::kAudioAccepted, message->fromUserId(), message->fromUserName());
  else if (type == VQCallMsgType::kVideoInvite)
    sendAccept(VQCallMsgType::kVideoAccepted, message->fromUserId(), message->fromUserName());
  VQUrlOpener::current().openUrl(page);
}
