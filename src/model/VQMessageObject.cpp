/*
 * Keeps the fields of one chat message, answers questions about them and passes the remaining work
 * to the store, codec, text, summary and event classes. Most predicates rest on the numeric type,
 * on the two user ids and on the signed-in user's id. The conversation table follows from these as
 * well, so changing the type or an id can move a record to another conversation. Forwarders that
 * need the record hand over *this, and the helpers may change it.
 */
#include "VQMessageObject.h"

#include <QRegularExpression>
#include <QUuid>

#include "VQConversationSummary.h"
#include "VQMessageCodec.h"
#include "VQMessageEvents.h"
#include "VQMessageStore.h"
#include "VQMessageTexts.h"
#include "VQUserDefaults.h"

namespace {
const QString kFriendProtocolAccount = QStringLiteral("10001");
// Both ends belong to the range.
bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

// Gives each newly made record a dictionary of its own; copy construction bypasses this and shares
// the source's.
VQMessageObject::VQMessageObject() : dictionary_(std::make_shared<QJsonObject>()) {}

VQMessagePtr VQMessageObject::sharedInstance() {
  static const VQMessagePtr instance = std::make_shared<VQMessageObject>();
  return instance;
}

// ---- derived values and predicates ----

bool VQMessageObject::getIsMySend() const {
  const QString& me = VQUserDefaults::myUserId();
  // Without the empty check, a message lacking a sender would count as mine while nobody is signed
  // in, since a null and an empty QString compare equal.
  return !me.isEmpty() && fromUserId_ == me;
}

// Room ids are recognized by length: 13 characters or more make a group, while a short id such as
// "10005" needs the flag.
bool VQMessageObject::getIsGroup() const { return toUserId_.size() > 12 || isGroup_; }

QString VQMessageObject::getTableName() const {
  // The order decides: friend messages share one table whatever their ids, and a group uses its
  // room. Otherwise the other side names the table, so with "1000" signed in, a message from
  // "1005" to "1000" and the reply both belong to "1005".
  if (isAddFriendMsg()) return kFriendProtocolAccount;
  if (getIsGroup()) return toUserId_;
  if (toUserId_ == VQUserDefaults::myUserId()) return fromUserId_;
  return toUserId_;
}

bool VQMessageObject::isVisible() const {
  namespace C = VQCallMsgType;
  // The hidden codes are tested first, because any code below C::kFirst that gets past them is
  // shown. A new type is therefore visible by default below C::kFirst and hidden by default from
  // there on.
  const int t = type_;
  // Call set-up signals and the notices that change another message are never shown.
  if (t == VQMessageType::kNone || t == VQMessageType::kRead || inRange(t, C::kAudioInvite, C::kAudioAccepted) ||
      inRange(t, C::kVideoInvite, C::kVideoAccepted) || t == VQMessageType::kTyping ||
      t == VQMessageType::kWithdraw)
    return false;
  if (t < C::kFirst) return true;
  // Of the call and meeting codes, the ends of a call and the meeting invites are shown.
  return t == C::kAudioCanceled || t == C::kAudioFinished || t == C::kVideoCanceled || t == C::kVideoFinished ||
         t == VQMessageType::kVideoMeeting || t == VQMessageType::kAudioMeeting;
}

// Integer division accepts 900 to 999; the next predicate accepts 500 to 599 in the same way.
bool VQMessageObject::isRoomControlMsg() const { return type_ / 100 == 9; }
bool VQMessageObject::isAddFriendMsg() const { return type_ / 100 == 5; }

bool VQMessageObject::isPinbaMsg() const {
  // The accepted codes have gaps: 15, 18 and 22 to 30 are not included.
  const int t = type_;
  return inRange(t, 11, 14) || t == 16 || t == 17 || inRange(t, 19, 21) || t == 31;
}

bool VQMessageObject::isAudioMeetingMsg() const {
  // Relies on the audio meeting codes being contiguous; the first of them is the invite itself.
  return inRange(type_, VQMessageType::kAudioMeeting, VQMessageType::kAudioMeetingLast);
}

bool VQMessageObject::isAtMe() const {
  if (!getIsGroup() || objectId_.isEmpty()) return false;
  if (objectId_ == toUserId_) return true;
  const QString& me = VQUserDefaults::myUserId();
  if (me.isEmpty()) return false;
  // Any run of characters that cannot be part of an id separates two ids. "1000,10005" splits into
  // "1000" and "10005", so a whole-element comparison finds "1000" there but not in "10005" alone.
  static const QRegularExpression separators(QStringLiteral("[^0-9A-Za-z_.\\-]+"));
  return objectId_.split(separators, Qt::SkipEmptyParts).contains(me);
}

QPointF VQMessageObject::getLocation() const {
  // An absent coordinate reads as 0.0, so a missing location looks the same as the point (0, 0).
  return QPointF(location_x_.value_or(0.0), location_y_.value_or(0.0));
}

void VQMessageObject::setMsgId() { messageId_ = QUuid::createUuid().toString(QUuid::Id128); }

VQMessagePtr VQMessageObject::copy() const {
  // The copy constructor takes over every field, including the pointer to the dictionary, so
  // toDictionary() on either record changes the body of both. The new record has its own shared
  // ownership. The flag then receives the derived answer, which keeps the copy a group message
  // even if its toUserId is changed later.
  auto m = std::make_shared<VQMessageObject>(*this);
  m->isGroup_ = getIsGroup();
  return m;
}

// Leaves isEncrypt, the dictionary, the send count and the display and delay flags of this record
// alone. A new stored field has to be added to this list by hand, unlike in the copy made above.
void VQMessageObject::copy(const VQMessageObject& o) {
  messageId_ = o.messageId_;
  type_ = o.type_;
  fromUserId_ = o.fromUserId_;
  fromUserName_ = o.fromUserName_;
  toUserId_ = o.toUserId_;
  toUserName_ = o.toUserName_;
  content_ = o.content_;
  fileName_ = o.fileName_;
  objectId_ = o.objectId_;
  fileSize_ = o.fileSize_;
  timeLen_ = o.timeLen_;
  location_x_ = o.location_x_;
  location_y_ = o.location_y_;
  isReadDel_ = o.isReadDel_;
  timeSend_ = o.timeSend_;
  messageNo_ = o.messageNo_;
  isSend_ = o.isSend_;
  isRead_ = o.isRead_;
  isReceive_ = o.isReceive_;
  isUpload_ = o.isUpload_;
  timeReceive_ = o.timeReceive_;
  readPersons_ = o.readPersons_;
  readTime_ = o.readTime_;
  isGroup_ = o.getIsGroup();
}

// ---- forwarders: store ----

using S = VQMessageStore;
VQStoreResult VQMessageObject::insert(const QString& roomId) { return S::insert(*this, roomId); }
VQStoreResult VQMessageObject::doInsertRoomMsg(const QString& tableId) { return S::insertRoomMsg(*this, tableId); }
VQStoreResult VQMessageObject::doInsertMsg(const QString& userId, const QString& tableId) {
  return S::insertRow(*this, userId, tableId);
}
void VQMessageObject::fromRs(const QVariantMap& row) { S::readRow(*this, row); }
// The list queries take only their arguments and nothing from this record, which is why
// sharedInstance() can run them.
VQMessageList VQMessageObject::fetchMessageListWithUser(const QString& peerId, int page) const {
  return S::page(peerId, page);
}
VQMessageList VQMessageObject::fetchAllMessageListWithUser(const QString& peerId) const { return S::all(peerId); }
VQMessageList VQMessageObject::fetchImageMessageListWithUser(const QString& peerId) const { return S::images(peerId); }
bool VQMessageObject::updateIsSend(int state) { return S::updateIsSend(*this, state); }
bool VQMessageObject::updateIsReceive(int state) { return S::updateIsReceive(*this, state); }
bool VQMessageObject::updateIsUpload(bool uploaded) { return S::updateIsUpload(*this, uploaded); }
bool VQMessageObject::update() { return S::update(*this); }
bool VQMessageObject::updateFromUserName() { return S::updateFromUserName(*this); }
bool VQMessageObject::deleteMessage() { return S::deleteMessage(*this); }
bool VQMessageObject::deleteAll() { return S::deleteAll(*this); }
bool VQMessageObject::deleteWithFromUser(const QString& fromUserId, const QString& roomId) {
  return S::deleteWithFromUser(fromUserId, roomId);
}
void VQMessageObject::getHistory(const QVariantList& items, const QString& peerId) {
  S::importHistory(items, peerId);
}
VQMessageList VQMessageObject::getSystemChatByPage(int page, const QList<int>& types) const {
  return S::systemPage(page, types);
}
VQMessageList VQMessageObject::fetchBlogMsgListWithUser(int) const { return S::blogSummary(); }
VQMessageList VQMessageObject::fetchSearchMessageWithUserId(const QString& peerId, const QString& text) const {
  return S::search(peerId, text);
}
int VQMessageObject::getLineNumWithUserId(const QString& peerId) const { return S::lineNumber(*this, peerId); }
bool VQMessageObject::updateIsRead(std::optional<double> readDate, const QString& msgId) {
  return S::updateIsRead(*this, readDate, msgId);
}
bool VQMessageObject::updateReadPersons(const QString& msgId) { return S::updateReadPersons(*this, msgId); }
bool VQMessageObject::queryIsRead() const { return S::queryIsRead(*this); }
double VQMessageObject::queryReadTime() const { return S::queryReadTime(*this); }
std::vector<std::shared_ptr<VQUserObject>> VQMessageObject::fetchReadList() const { return S::readList(*this); }

void VQMessageObject::updateIsReadWithContent() {
  // This record is the notice, and its content is the id of the message that was read. In a room
  // the notice goes to the count of readers; in a one-to-one conversation its send time becomes
  // the read date.
  if (getIsGroup())
    updateReadPersons(content_);
  else
    updateIsRead(timeSend_, content_);
}

// ---- forwarders: body codec ----

using C = VQMessageCodec;
QJsonObject VQMessageObject::toDictionary() { return C::toDictionary(*this); }
void VQMessageObject::fromDictionary(const QJsonObject& body, const QString& stanzaId) {
  C::fromDictionary(*this, body, stanzaId);
}
void VQMessageObject::fromDictionary() {
  // A null dictionary acts as an empty body, which clears the fields. There is no stanza id to
  // fall back on for the cipher key.
  const QJsonObject own = dictionary_ ? *dictionary_ : QJsonObject();
  C::fromDictionary(*this, own, QString());
}
void VQMessageObject::fromXmlDict(const QVariantMap& item) { C::fromXmlDict(*this, item); }
void VQMessageObject::fromGroupXmlDict(const QVariantMap& item) { C::fromGroupXmlDict(*this, item); }
QVariant VQMessageObject::getContentValue(const QString& key) const { return C::contentValue(content_, key); }
QVariant VQMessageObject::getContentValue(const QString& key, const QString& subKey) const {
  return C::contentValue(content_, key, subKey);
}
QVariant VQMessageObject::getContentValue(const QString& key, int index) const {
  return C::contentValue(content_, key, index);
}

// ---- forwarders: display texts ----

using T = VQMessageTexts;
QString VQMessageObject::getLastContent() const { return T::lastContent(*this); }
void VQMessageObject::doReceiveRoomRemind() { VQMessageEvents::announceRoomRemind(*this); }
bool VQMessageObject::doNewRemindMsg() {
  // The nickname update and the text both need the event as it came, so they run before the type
  // and toUserId are overwritten. Afterwards the record is a plain tip addressed to the room from
  // objectId; nothing here inserts it into the store.
  if (type_ == VQRoomControlMsgType::kChangeNickName) updateFromUserName();
  const QString room = objectId_;
  content_ = T::roomControlText(*this);
  type_ = VQMessageType::kRemind;
  toUserId_ = room;
  return true;
}
void VQMessageObject::changeVideoChatContent() {
  const QString text = T::callText(*this);
  // A null text means there is nothing to show instead, and the content stays; an empty text would
  // replace it.
  if (!text.isNull()) content_ = text;
}
QString VQMessageObject::friendStatusText(const QString& peerId, int status) {
  return T::friendStatusText(peerId, status);
}
QString VQMessageObject::groupFileText() const { return T::groupFileText(*this); }

// ---- forwarders: conversation summary ----

using Summary = VQConversationSummary;
void VQMessageObject::updateLastSend(int unreadDelta) { Summary::updateLastSend(*this, unreadDelta); }
// Clears the conversation this record belongs to, as getTableName() derives it.
bool VQMessageObject::updateNewMsgsTo0() { return Summary::clearUnread(getTableName()); }
std::vector<std::shared_ptr<VQMsgAndUserObject>> VQMessageObject::fetchRecentChat() const {
  return Summary::recentChat();
}
std::vector<std::shared_ptr<VQMsgAndUserObject>> VQMessageObject::fetchRecentChatByPage(int page) const {
  return Summary::recentChatPage(page);
}
void VQMessageObject::msgWithFriendStatus(const QString& peerId, int status) {
  Summary::storeFriendStatusTip(peerId, status);
}
void VQMessageObject::doGroupFileMsg() { Summary::storeGroupFileTip(*this); }

// ---- forwarders: announcements, read notices, download ----

using E = VQMessageEvents;
void VQMessageObject::sendAlreadyReadMsg() { E::sendReadNotice(*this); }
void VQMessageObject::notifyNewMsg() { E::announceNew(*this); }
void VQMessageObject::notifyReceipt() { E::announce(*this, E::Receipt); }
void VQMessageObject::notifyMyLastSend() { E::announce(*this, E::MyLastSend); }
void VQMessageObject::notifyTimeout() { E::announce(*this, E::Timeout); }
void VQMessageObject::notifyReceive() { E::announce(*this, E::FileReceived); }
void VQMessageObject::doReceiveNewBlog() { E::storeBlogNotice(*this); }
QString VQMessageObject::downloadedFilePath() const { return E::downloadedFilePath(*this); }
// The replies' contents are ignored: success ends in doSaveOK(), and a refused request and a lost
// connection both end in doSaveError(), so the state is recorded and announced in one place.
void VQMessageObject::didServerResultSucces(const QJsonObject&, const QJsonArray&) { doSaveOK(); }
int VQMessageObject::didServerResultFailed(const QJsonObject&) {
  doSaveError();
  return 0;
}
int VQMessageObject::didServerConnectError(const QString&) {
  doSaveError();
  return 0;
}
void VQMessageObject::doSaveOK() { E::downloadEnded(*this, true); }
void VQMessageObject::doSaveError() { E::downloadEnded(*this, false); }
