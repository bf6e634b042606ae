/*
 * Keeps one chat's loaded messages in step with the local store, the server and the session's
 * notifications. History pages go in at the front and new messages at the back, while changes to a
 * loaded message are found by its id and announced through signals. Outgoing messages are stored
 * and handed to VQMessageSender; those with a file first wait in uploads_ until the answer
 * supplies an address. setRow decides between room and one-to-one, which the requests, checks and
 * addressing follow. Call open before paging, since it resets the page and the transcript.
 */
#include "VQConversation.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

#include "VQChatReadNotice.h"
#include "VQClock.h"
#include "VQCurrentChat.h"
#include "VQMessageSender.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRoomRemind.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"

namespace {
// A meeting number of the room answer: none for a missing, null, empty or zero value.
QString meetingNumber(const QJsonValue& v) {
  // The number may come as text or as a JSON number: " 7 " gives "7" and 1234567 gives "1234567".
  // Going through a 64-bit integer avoids the exponent form that formatting a double could
  // produce.
  QString text;
  if (v.isString())
    text = v.toString().trimmed();
  else if (v.isDouble())
    text = QString::number(v.toVariant().toLongLong());
  if (text.isEmpty() || text == QLatin1String("0")) return QString();
  return text;
}

// Going through QVariant also accepts numbers sent as text: "1" gives 1, and a missing or
// unreadable value gives 0.
int intOf(const QJsonValue& v) { return v.toVariant().toInt(); }
}  // namespace

VQConversation::VQConversation(const VQUserPtr& row, QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("VQConversation"));
  setRow(row);
  observeSession();
}

// Hiding first gives up current_chat_userId if this conversation still holds it, so the id does
// not outlast the object.
VQConversation::~VQConversation() { setShown(false); }

// A null row is ignored, keeping the earlier one. Either a positive roomFlag or a non-empty roomId
// makes the row a room; otherwise roomJid_ stays null, which is what isRoom tests.
void VQConversation::setRow(const VQUserPtr& row) {
  if (!row) return;
  row_ = row;
  peerId_ = row->userId;
  groupStatus_ = row->groupStatus;
  roomJid_ = QString();
  if (row->roomFlag.value_or(0) > 0 || !row->roomId.isEmpty()) roomJid_ = row->userId;
}

void VQConversation::observeSession() {
  VQNotificationCenter& centre = VQNotificationCenter::defaultCenter();
  const auto message = [](const VQNotification& n) { return n.objectAs<VQMessagePtr>(); };
  centre.addObserver(this, VQNote::xmppNewMsgNotifaction, [this, message](const VQNotification& n) { newMsgCome(message(n)); });
  centre.addObserver(this, VQNote::xmppReceiptNotifaction, [this, message](const VQNotification& n) { newReceipt(message(n)); });
  centre.addObserver(this, VQNote::xmppSendTimeOutNotifaction,
                     [this, message](const VQNotification& n) { onSendTimeout(message(n)); });
  centre.addObserver(this, VQNote::xmppShowMsgNotifaction, [this, message](const VQNotification& n) { showMsg(message(n)); });
  centre.addObserver(this, VQNote::MessageReadTypeReceiptNotification,
                     [this, message](const VQNotification& n) { readTypeMsgReceipt(message(n)); });
  centre.addObserver(this, VQNote::MessageReadTypeNotification,
                     [this, message](const VQNotification& n) { readTypeMsgCome(message(n)); });
  centre.addObserver(this, VQNote::xmppRoomNotifaction, [this](const VQNotification& n) {
    const auto remind = n.objectAs<std::shared_ptr<VQRoomRemind>>();
    if (!remind || remind->type() != VQRoomControlMsgType::kDeleteRoom) return;
    // The reminder names the room by its contact id, while roomDissolved compares roomId, so the
    // contact is looked up first. Its status is set even when the room is not this conversation's.
    VQUserPtr room = VQUserObject::sharedInstance()->getUserById(remind->objectId());
    if (!room) return;
    room->groupStatus = VQGroupStatus::kDissolved;
    roomDissolved(room->roomId);
  });
}

// ---- transcript ----

void VQConversation::open() {
  // The transcript must be empty before loadPage, which takes that as the sign to emit reset
  // rather than prepended. uploads_ is left alone, so files on their way survive a reopening.
  page_ = 0;
  messages_.clear();
  disableSay_ = 0;
  // The first page's load tells the view of the new transcript, once.
  loadPage();
  requestPeerState();
}

// The id must parse as a whole number, so "10050" is a system account while "10050a" and "10100"
// are not.
bool VQConversation::isSystem() const {
  bool ok = false;
  const int id = peerId_.toInt(&ok);
  return ok && id >= 10000 && id <= 10099;
}

int VQConversation::loadPage() {
  // A negative page_ means the history is exhausted.
  if (page_ < 0) return 0;
  VQMessageList list = VQMessageObject::sharedInstance()->fetchMessageListWithUser(peerId_, page_);
  const int n = int(list.size());
  // A short page is the last one. If the history ends exactly on a full page, the next load
  // returns 0 messages and sets the mark then.
  if (n < VQMessagePageSize) page_ = -1;
  // A message whose upload is in flight stays the object its upload completes.
  for (VQMessagePtr& m : list)
    for (const Upload& u : uploads_)
      if (u.message->messageId() == m->messageId()) m = u.message;
  const bool first = messages_.empty();
  // The page goes in as a block in its own order, so it must come oldest first for the time gaps
  // to be right.
  messages_.insert(messages_.begin(), list.begin(), list.end());
  setIsShowTime();
  if (first)
    emit reset();
  else if (n > 0)
    emit prepended(n);
  return n;
}

bool VQConversation::loadOlderPage() {
  if (page_ < 0 || isLoading_) return false;
  ++page_;
  // The guard is released by the timer and not by the end of the load, which limits how fast
  // scrolling can pull in pages. The QPointer keeps the callback from touching a destroyed
  // conversation.
  isLoading_ = true;
  QPointer<VQConversation> self(this);
  VQScheduler::current().schedule(VQTimers::kHistoryPagingGuardMs, [self] {
    if (self) self->isLoading_ = false;
  }, this);
  loadPage();
  return true;
}

void VQConversation::setIsShowTime() {
  if (messages_.empty()) return;
  messages_.front()->setIsShowTime(true);
  // Each gap is measured to the direct neighbour, and a missing time counts as 0. With times 1000,
  // 1600 and 2600 the gaps are 600 and 1000, so the third message gets a header and the second
  // none; a gap of exactly 900 gives none.
  for (size_t i = 1; i < messages_.size(); ++i) {
    const double gap = messages_[i]->timeSend().value_or(0) - messages_[i - 1]->timeSend().value_or(0);
    if (gap > kShowTimeInterval) messages_[i]->setIsShowTime(true);
  }
}

void VQConversation::setNewShowTime(const VQMessagePtr& msg) {
  if (messages_.empty()) {
    msg->setIsShowTime(true);
    return;
  }
  if (msg->timeSend().value_or(0) - messages_.back()->timeSend().value_or(0) > kShowTimeInterval) msg->setIsShowTime(true);
}

bool VQConversation::append(const VQMessagePtr& msg) {
  // The same message can arrive both from a send method here and from a notification, so a known
  // id is refused. A message with an empty id is not checked for duplicates.
  if (!msg || indexOf(msg->messageId()) >= 0) return false;
  // This must run before push_back, otherwise the message would be compared with itself and the
  // gap would be 0.
  setNewShowTime(msg);
  messages_.push_back(msg);
  emit appended(1);
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefreshLastContent, msg);
  return true;
}

int VQConversation::indexOf(const QString& messageId, bool fromEnd) const {
  if (messageId.isEmpty()) return -1;
  const int n = int(messages_.size());
  for (int k = 0; k < n; ++k) {
    // Both directions return a position counted from the front: with 5 messages a search from the
    // end visits 4, 3, 2, 1, 0.
    const int i = fromEnd ? n - 1 - k : k;
    if (messages_[size_t(i)]->messageId() == messageId) return i;
  }
  return -1;
}

// ---- the peer's and the room's state ----

void VQConversation::requestPeerState() {
  VQServer& server = VQServer::current();
  std::shared_ptr<VQConnection> task;
  if (isRoom())
    task = server.getRoomMember(row_->roomId, server.myself() ? server.myself()->userId.toLongLong() : 0, this);
  else
    task = server.getUser(peerId_, this);
  if (!task) {
    // Nothing to wait for.
    emit peerStateAnswered();
    return;
  }
  // The answer belongs to this conversation, whichever one is open when it comes.
  if (isRoom())
    task->then([this](const VQApiAnswer& a) { memberAnswered(a); });
  else
    task->then([this](const VQApiAnswer& a) { userAnswered(a); });
}

void VQConversation::userAnswered(const VQApiAnswer& answer) {
  // A failed answer keeps the old values but still emits peerStateAnswered. In a successful one, a
  // missing "friends" object reads as empty and sets both numbers to 0.
  if (answer.succeeded() && answer.dict) {
    const QJsonObject& data = *answer.dict;
    const QJsonObject friends = data.value(QStringLiteral("friends")).toObject();
    isBeenBlack_ = intOf(friends.value(QStringLiteral("isBeenBlack")));
    friendStatus_ = intOf(friends.value(QStringLiteral("status")));
    onlinestate_ = data.value(QStringLiteral("onlinestate")).toVariant().toBool();
    emit peerStateChanged();
  }
  emit peerStateAnswered();
}

void VQConversation::memberAnswered(const VQApiAnswer& answer) {
  if (answer.succeeded() && answer.dict) {
    const QJsonObject& data = *answer.dict;
    // talkTime is the end of the mute, in the same seconds as VQClock::nowSeconds, with which
    // muteCheck compares it.
    disableSay_ = double(data.value(QStringLiteral("talkTime")).toVariant().toLongLong());
    audioMeetingNo_ = meetingNumber(data.value(QStringLiteral("call")));
    videoMeetingNo_ = meetingNumber(data.value(QStringLiteral("videoMeetingNo")));
    emit peerStateChanged();
  }
  emit peerStateAnswered();
}

bool VQConversation::roomDissolved(const QString& roomId) {
  // A row can be a room through roomFlag alone and have no roomId, so an empty id must not count
  // as a match.
  if (!isRoom() || roomId.isEmpty() || !row_ || roomId != row_->roomId) return false;
  groupStatus_ = VQGroupStatus::kDissolved;
  emit peerStateChanged();
  return true;
}

// ---- sending ----

VQConversation::Refusal VQConversation::sendCheck() const {
  // The first reason that applies is returned, so being offline hides the others. A room without a
  // status counts as normal. The mute is separate, in muteCheck.
  if (VQXMPP::sharedInstance().isLogined() != VQLoginStateOnline) return Refusal::Offline;
  if (isRoom()) {
    const int status = groupStatus_.value_or(VQGroupStatus::kNormal);
    if (status == VQGroupStatus::kRemoved) return Refusal::OutOfGroup;
    if (status == VQGroupStatus::kDissolved) return Refusal::Dissolved;
    return Refusal::None;
  }
  if (isBeenBlack_ >= 1) return Refusal::Blacklisted;
  if (friendStatus_ != VQFriendStatus::kFriend) return Refusal::NotFriend;
  return Refusal::None;
}

VQConversation::Refusal VQConversation::muteCheck() const {
  // The end itself is still muted: with disableSay_ at 1000, time 1000 is refused and 1000.5
  // allowed. The initial 0 means no mute.
  return VQClock::nowSeconds() > disableSay_ ? Refusal::None : Refusal::Muted;
}

VQMessagePtr VQConversation::outgoing(int type) const {
  auto m = std::make_shared<VQMessageObject>();
  const VQUserDefaults& defaults = VQUserDefaults::standard();
  m->setType(type);
  m->setTimeSend(VQClock::nowSeconds());
  m->setFromUserId(defaults.stringForKey(VQDefaultsKey::myUserId));
  // A room message is addressed to the room and carries the sender's nickname; a one-to-one
  // message goes to the peer without it.
  if (!roomJid_.isEmpty()) {
    m->setToUserId(roomJid_);
    m->setIsGroup(true);
    m->setFromUserName(defaults.stringForKey(VQDefaultsKey::myUserNickname));
  } else {
    m->setToUserId(peerId_);
    m->setIsGroup(false);
  }
  m->setIsSend(VQSendState::kSending);
  m->setIsRead(false);
  return m;
}

void VQConversation::send(const VQMessagePtr& msg) const {
  VQMessageSender* sender = VQMessageSender::current();
  if (!sender || !msg) return;
  if (msg->fileName().isEmpty()) {
    sender->sendMessage(msg, roomJid_);
    return;
  }
  // The local path stays in the local store; peers and the server learn only the file's name.
  VQMessagePtr wire = msg->copy();
  // Only the copy is changed, "/home/u/pic.jpg" becoming "pic.jpg", so the message in the
  // transcript keeps the path that resend needs to upload it again.
  wire->setFileName(QFileInfo(msg->fileName()).fileName());
  sender->sendMessage(wire, roomJid_);
}

VQMessagePtr VQConversation::sendText(const QString& text) {
  // Neither sendCheck nor muteCheck is applied here; a caller that wants those refusals must ask
  // for them first.
  if (text.isEmpty() || isSystem()) return nullptr;
  VQMessagePtr m = outgoing(VQMessageType::kText);
  m->setContent(text);
  m->setIsReadDel(false);
  m->insert(QString());
  send(m);
  append(m);
  return m;
}

VQMessagePtr VQConversation::sendCard(const VQUserObject& user) {
  VQMessagePtr m = outgoing(VQMessageType::kCard);
  m->setContent(user.userNickname);
  m->setObjectId(user.userId);
  m->setIsReadDel(false);
  m->insert(roomJid_);
  send(m);
  append(m);
  return m;
}

VQMessagePtr VQConversation::sendAttachment(const VQMessagePtr& msg, const QString& path, const QString& key) {
  if (!msg || path.isEmpty()) return nullptr;
  // Until the upload succeeds, content holds the key; the answer then replaces it with the
  // address. resend relies on this to find the key again.
  msg->setContent(key);
  msg->setFileName(path);
  msg->setIsUpload(false);
  msg->insert(roomJid_);
  // The row must be in the transcript before the upload begins, because a failure to start is
  // reported through markChanged, which ignores ids that are not loaded.
  append(msg);
  upload(msg, path, key);
  return msg;
}

bool VQConversation::isUploading(const QString& messageId) const {
  return std::any_of(uploads_.begin(), uploads_.end(),
                     [&](const Upload& u) { return !u.done && u.message->messageId() == messageId; });
}

void VQConversation::upload(const VQMessagePtr& msg, const QString& path, const QString& key) {
  const QString ext = QFileInfo(path).suffix();
  // Only the last suffix is used: key "k1" with "a.tar.gz" gives "k1.gz", and a path without a
  // suffix gives "k1".
  const QString name = ext.isEmpty() ? key : QStringLiteral("%1.%2").arg(key, ext);
  auto task = VQServer::current().uploadFile(path, name, this);
  if (!task) {
    msg->updateIsSend(VQSendState::kFailed);
    markChanged(msg);
    return;
  }
  // The upload is for this message: its answer completes it whether or not a pane still shows it.
  task->then([this, msg](const VQApiAnswer& a) { uploadAnswered(msg, a); });
  uploads_.push_back({msg, key, false, false});
  emit uploadsChanged(uploadsInFlight());
}

void VQConversation::uploadAnswered(const VQMessagePtr& msg, const VQApiAnswer& answer) {
  // Finished entries are skipped, so an answer settles only an upload still open for this very
  // message object.
  auto it = std::find_if(uploads_.begin(), uploads_.end(),
                         [&](const Upload& u) { return !u.done && u.message == msg; });
  if (it == uploads_.end()) return;
  it->done = true;
  // Only an own message still waiting for its file.
  const bool waiting = msg->getIsMySend() && !msg->isUpload().value_or(false) && msg->content() == it->key;
  QJsonObject item;
  if (answer.succeeded() && answer.dict) {
    // The item: the first entry of the last non-empty list of audios, images and videos, else
    // the first of others.
    for (const char* list : {"audios", "images", "videos"}) {
      const QJsonArray entries = answer.dict->value(QLatin1String(list)).toArray();
      if (!entries.isEmpty()) item = entries.first().toObject();
    }
    if (item.isEmpty()) item = answer.dict->value(QStringLiteral("others")).toArray().first().toObject();
  }
  // A failed answer or one without entries leaves item empty, so its status reads as 0 and the
  // message is marked failed.
  if (waiting && intOf(item.value(QStringLiteral("status"))) == 1) {
    msg->setContent(item.value(QStringLiteral("oUrl")).toString());
    msg->updateIsUpload(true);
    it->send = true;
  } else if (waiting) {
    msg->updateIsSend(VQSendState::kFailed);
    markChanged(msg);
  }
  // This also runs after a failure, to take the entry out of uploads_; its send flag stays false,
  // so nothing goes out.
  flushUploads();
}

void VQConversation::flushUploads() {
  // Each finished upload sends its own message now: a slow file never holds back a quicker one.
  std::vector<Upload> finished;
  // erase returns the next element, so the iterator advances by itself only when nothing was
  // removed.
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    if (it->done) {
      finished.push_back(*it);
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
  // Sending starts after the entries have left uploads_, so isUploading is already false for these
  // messages and the loop above is not disturbed by what sending sets off.
  for (const Upload& u : finished)
    if (u.send) send(u.message);
  if (!finished.empty()) emit uploadsChanged(uploadsInFlight());
}

bool VQConversation::canResend(const VQMessagePtr& msg) const {
  // The sender's rule (failed, or stuck "sending" with no receipt awaited), and never while this
  // conversation's own upload still carries the message.
  return msg && msg->getIsMySend() && VQMessageSender::mayResend(*msg) && !isUploading(msg->messageId());
}

// True means that another attempt was made, not that it succeeded: if the upload cannot start,
// upload marks the message failed again.
bool VQConversation::resend(const QString& messageId) {
  const int row = indexOf(messageId);
  if (row < 0) return false;
  const VQMessagePtr msg = messages_[size_t(row)];
  if (!canResend(msg)) return false;
  msg->updateIsSend(VQSendState::kSending);
  // A file that never reached the server goes up again as the same message (same id, key and
  // extension) and is sent when the answer comes.
  if (!msg->isUpload().value_or(false) && !msg->fileName().isEmpty()) {
    markChanged(msg);
    upload(msg, msg->fileName(), msg->content());
    return true;
  }
  // Handed to the session before the row is drawn again, so the row finds it awaited, not stuck.
  send(msg);
  markChanged(msg);
  return true;
}

// ---- read state ----

void VQConversation::setShown(bool shown) {
  // Showing claims the current chat id even when already shown. Hiding clears it only if it is
  // still this peer's: when B is shown before A is hidden, the id is B's and must stay.
  if (shown && row_) {
    setCurrent_chat_userId(peerId_);
  } else if (!shown && shown_ && current_chat_userId() == peerId_) {
    // Messages that arrive while nobody sees this conversation are counted unread.
    setCurrent_chat_userId(QString());
  }
  if (shown == shown_) return;
  shown_ = shown;
  emit shownChanged(shown);
}

// Rows may be displayed repeatedly; sendOnce skips those already marked read.
void VQConversation::rowDisplayed(const VQMessagePtr& msg) {
  if (!shown_ || !msg) return;
  const int type = msg->type();
  if (type != VQMessageType::kVoice && type != VQMessageType::kVideo && type != VQMessageType::kRead)
    VQChatReadNotice::sendOnce(msg);
}

// ---- what the session tells ----

bool VQConversation::isMine(const VQMessageObject& msg) const {
  // Group messages are matched by recipient alone. If friend 20001 writes in room R, the sender is
  // 20001 but the recipient is R, so the message stays out of the one-to-one chat with 20001.
  if (isRoom() || msg.getIsGroup()) return msg.toUserId() == peerId_ || (isRoom() && msg.toUserId() == roomJid_);
  return msg.fromUserId() == peerId_ || msg.toUserId() == peerId_;
}

void VQConversation::newMsgCome(const VQMessagePtr& msg) {
  if (msg && msg->isVisible() && isMine(*msg)) append(msg);
}

void VQConversation::showMsg(const VQMessagePtr& msg) {
  // Only own messages stored under this peer are taken; append drops those already listed.
  if (msg && msg->getTableName() == peerId_ && msg->getIsMySend()) append(msg);
}

void VQConversation::markChanged(const VQMessagePtr& msg) {
  if (msg && indexOf(msg->messageId()) >= 0) emit changed(msg->messageId());
}

void VQConversation::takeSendState(const VQMessagePtr& from) {
  const int row = indexOf(from->messageId());
  if (row < 0) return;
  const VQMessagePtr& shown = messages_[size_t(row)];
  // The session may report on a different object with the same id, such as the copy made in send,
  // so its state is carried over to the one in the transcript.
  if (shown != from) {
    shown->setIsSend(from->isSend());
    shown->setIsRead(from->isRead());
    shown->setReadPersons(from->readPersons());
    shown->setTimeReceive(from->timeReceive());
  }
  emit changed(shown->messageId());
}

void VQConversation::newReceipt(const VQMessagePtr& msg) {
  if (!msg) return;
  if (msg->fromUserId() == peerId_ || msg->toUserId() == peerId_ || (isRoom() && msg->toUserId() == roomJid_))
    takeSendState(msg);
}

void VQConversation::onSendTimeout(const VQMessagePtr& msg) {
  // No peer check is needed, as takeSendState ignores ids that are not loaded.
  if (msg) takeSendState(msg);
}

void VQConversation::readTypeMsgCome(const VQMessagePtr& notice) {
  if (!notice) return;
  // Only the peer, or a member of the room, marks rows read here.
  if (isRoom() ? notice->toUserId() != roomJid_ : notice->fromUserId() != peerId_) return;
  // A read notice from the peer shows that they are there, so the online state is raised without
  // asking the server.
  if (!isRoom() && !onlinestate_) {
    onlinestate_ = true;
    emit peerStateChanged();
  }
  // The notice's content is the id of the message that was read.
  const int row = indexOf(notice->content(), false);
  if (row < 0) return;
  const VQMessagePtr& msg = messages_[size_t(row)];
  // Being read implies delivery, so an own message takes both states. For messages of others in a
  // room only the reader count grows.
  if (msg->getIsMySend()) {
    msg->setIsRead(true);
    msg->setIsSend(VQSendState::kDelivered);
  }
  msg->setReadPersons(msg->readPersons().value_or(0) + 1);
  emit changed(msg->messageId());
}

void VQConversation::readTypeMsgReceipt(const VQMessagePtr& notice) {
  if (!notice) return;
  // Here too the content is a message id, and a message that is not loaded is ignored.
  const int row = indexOf(notice->content(), false);
  if (row < 0) return;
  const VQMessagePtr& msg = messages_[size_t(row)];
  msg->setIsRead(true);
  msg->setIsSend(VQSendState::kDelivered);
  msg->setReadPersons(msg->readPersons().value_or(0) + 1);
}
