// The parts of VQMessageObject that work around a stored message: the conversation summary and
// unread count in the peer's "friend" row, the conversation list, read notices, announcements with
// the new-message burst, the tips that are stored and announced at once, blog notices, and the end
// of a file download.

#include <QDebug>
#include <QJsonArray>

#include "VQBlogObject.h"
#include "VQClock.h"
#include "VQCurrentChat.h"
#include "VQFileLayout.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"
#include "VQMsgAndUserObject.h"
#include "VQNewMessageBurst.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRow.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace {
QString myUserId() { return VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId); }
QString msgTable(const QString& peerId) { return VQSql::quoted(QStringLiteral("msg_") + peerId); }
bool isMeetingInvite(int type) { return type == VQMessageType::kVideoMeeting || type == VQMessageType::kAudioMeeting; }

VQMessagePtr selfOrCopy(VQMessageObject& m) {
  if (VQMessagePtr p = m.weak_from_this().lock()) return p;
  return m.copy();
}

void post(VQMessageObject& m, const QString& name) {
  VQNotificationCenter::defaultCenter().post(name, selfOrCopy(m));
}
}  // namespace

// ---- conversation summary ----

void VQMessageObject::updateLastSend(int unreadDelta) {
  if (!isVisible() && !isAddFriendMsg()) return;
  if (!updateLastContent_) return;
  const QString peer = getTableName();
  if (getIsMySend() || isCurrentChat(peer) || isMeetingInvite(type_)) unreadDelta = 0;
  const QString line = getLastContent();
  if (!timeSend_) timeSend_ = VQClock::nowSeconds();
  QString sql = QStringLiteral("UPDATE friend SET content=?, type=?, timeSend=?");
  if (unreadDelta == 1) sql += QStringLiteral(", newMsgs=ifnull(newMsgs,0)+1");
  if (unreadDelta == -1) sql += QStringLiteral(", newMsgs=ifnull(newMsgs,0)-1");
  sql += QStringLiteral(" WHERE userId=?");
  VQSql::exec(VQUserDb::currentDb(), sql, {line, type_, *timeSend_, peer});
}

bool VQMessageObject::updateNewMsgsTo0() {
  return VQSql::exec(VQUserDb::currentDb(), QStringLiteral("UPDATE friend SET newMsgs=0 WHERE userId=?"),
                     {getTableName()});
}

namespace {
std::vector<VQMsgAndUserPtr> recentChat(const QString& sql, const QVariantList& binds) {
  std::vector<VQMsgAndUserPtr> list;
  const QString me = myUserId();
  for (VQUserPtr& row : VQUserObject::sharedInstance()->doFetch(sql, binds)) {
    auto m = std::make_shared<VQMessageObject>();
    m->setContent(row->content);
    m->setType(row->type.value_or(0));
    m->setTimeSend(row->timeSend);
    // From the peer to me, so that getTableName names the conversation.
    m->setFromUserId(row->userId);
    m->setToUserId(me);
    list.push_back(VQMsgAndUserObject::unionWithMessage(std::move(m), std::move(row)));
  }
  return list;
}
}  // namespace

std::vector<VQMsgAndUserPtr> VQMessageObject::fetchRecentChat() const {
  return recentChat(QStringLiteral("SELECT * FROM friend WHERE status<=8 AND length(content)>0 "
                                   "ORDER BY topTime DESC, timeSend DESC"),
                    {});
}

std::vector<VQMsgAndUserPtr> VQMessageObject::fetchRecentChatByPage(int page) const {
  return recentChat(QStringLiteral("SELECT * FROM friend WHERE status<=8 AND length(content)>0 "
                                   "ORDER BY timeSend DESC LIMIT 20 OFFSET ?*20"),
                    {page});
}

// ---- read notices ----

void VQMessageObject::sendAlreadyReadMsg() {
  if (isSend_.value_or(0) == 0) return;
  const bool group = getIsGroup();
  if (group && !isAtMe() && !showRead_ && type_ != VQMessageType::kVoice) return;
  if (!isVisible()) return;
  if (isRead_.value_or(false) || getIsMySend()) return;
  if (messageId_.isEmpty()) setMsgId();
  auto& defaults = VQUserDefaults::standard();
  auto notice = std::make_shared<VQMessageObject>();
  notice->setContent(messageId_);
  notice->setType(VQMessageType::kRead);
  notice->setToUserId(group ? toUserId_ : fromUserId_);
  notice->setFromUserId(defaults.stringForKey(VQDefaultsKey::myUserId));
  notice->setFromUserName(defaults.stringForKey(VQDefaultsKey::myUserNickname));
  notice->setIsRead(true);
  notice->setTimeSend(VQClock::nowSeconds());
  notice->setSendCount(10);
  notice->setIsGroup(group);
  notice->setMsgId();
  if (VQMessageSender* sender = VQMessageSender::current()) sender->sendMessage(notice, group ? toUserId_ : QString());
}

void VQMessageObject::updateIsReadWithContent() {
  if (getIsGroup())
    updateReadPersons(content_);
  else
    updateIsRead(timeSend_, content_);
}

bool VQMessageObject::updateIsRead(std::optional<double> readDate, const QString& msgId) {
  isRead_ = true;
  isSend_ = VQSendState::kDelivered;
  readTime_ = readDate ? *readDate : VQClock::nowSeconds();
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET isSend=1, isRead=1, readTime=? WHERE messageId=?")
                         .arg(msgTable(getTableName())),
                     {*readTime_, msgId});
}

bool VQMessageObject::updateReadPersons(const QString& msgId) {
  const bool mine = getIsMySend();
  if (mine) {
    isRead_ = true;
    isSend_ = VQSendState::kDelivered;
  }
  readPersons_ = readPersons_.value_or(0) + 1;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET isSend=1, readPersons=ifnull(readPersons,0)+1%2 WHERE messageId=?")
                         .arg(msgTable(getTableName()), mine ? QStringLiteral(", isRead=1") : QString()),
                     {msgId});
}

bool VQMessageObject::queryIsRead() const {
  const QVariant v = VQSql::scalar(VQUserDb::currentDb(),
                                   QStringLiteral("SELECT isRead FROM %1 WHERE messageId=?").arg(msgTable(getTableName())),
                                   {messageId_});
  return v.toLongLong() != 0;
}

double VQMessageObject::queryReadTime() const {
  return VQSql::scalar(VQUserDb::currentDb(),
                       QStringLiteral("SELECT readTime FROM %1 WHERE messageId=?").arg(msgTable(getTableName())),
                       {messageId_})
      .toDouble();
}

std::vector<VQUserPtr> VQMessageObject::fetchReadList() const {
  std::vector<VQUserPtr> readers;
  if (myUserId().isEmpty()) return readers;
  const auto rows = VQSql::query(
      VQUserDb::currentDb(),
      QStringLiteral("SELECT * FROM %1 WHERE type=26 AND content=?").arg(msgTable(getTableName())), {messageId_});
  if (!rows) return readers;
  for (const auto& row : *rows) {
    auto u = std::make_shared<VQUserObject>();
    u->userId = VQRow::text(row, QStringLiteral("fromUserId"));
    u->userNickname = VQRow::text(row, QStringLiteral("fromUserName"));
    u->timeSend = VQRow::real(row, QStringLiteral("timeSend"));
    readers.push_back(std::move(u));
  }
  return readers;
}

// ---- announcements ----

void VQMessageObject::notifyNewMsg() {
  if (type_ == VQMessageType::kNone) return;
  auto& burst = VQNewMessageBurst::sharedInstance();
  if (burst.isHoldingBack() && !isCurrentChat(getTableName()) && isVisible() && !isMeetingInvite(type_)) {
    burst.holdBack();
    return;
  }
  burst.countAnnounced();
  post(*this, VQNote::xmppNewMsgNotifaction);
}

void VQMessageObject::notifyReceipt() { post(*this, VQNote::xmppReceiptNotifaction); }
void VQMessageObject::notifyMyLastSend() { post(*this, VQNote::xmppMyLastSendNotifaction); }
void VQMessageObject::notifyTimeout() { post(*this, VQNote::xmppSendTimeOutNotifaction); }
void VQMessageObject::notifyReceive() { post(*this, VQNote::xmppReceiveFileNotifaction); }

void VQMessageObject::doReceiveNewBlog() {
  if (type_ != VQMessageType::kBlog || fromUserId_ != QStringLiteral("10002")) return;
  VQBlogObject blog;
  blog.fromObject(*this);
  blog.insert();
}

// ---- tips that are stored, summed up and announced at once ----

void VQMessageObject::msgWithFriendStatus(const QString& peerId, int status) {
  auto& defaults = VQUserDefaults::standard();
  auto m = std::make_shared<VQMessageObject>();
  m->setType(VQMessageType::kRemind);
  m->setToUserId(peerId);
  m->setFromUserId(defaults.stringForKey(VQDefaultsKey::myUserId));
  m->setFromUserName(defaults.stringForKey(VQDefaultsKey::myUserNickname));
  m->setContent(friendStatusText(peerId, status));
  m->setTimeSend(VQClock::nowSeconds());
  m->insert();
  m->updateLastSend(0);
  m->notifyNewMsg();
}

void VQMessageObject::doGroupFileMsg() {
  const QString room = objectId_;
  const QString text = groupFileText();
  type_ = VQMessageType::kRemind;
  toUserId_ = room;
  content_ = text;
  insert(room);
  updateLastSend(1);
  notifyNewMsg();
}

// ---- download of the message's file ----

QString VQMessageObject::downloadedFilePath() const { return VQFileLayout::downloadedMediaPath(content_); }

void VQMessageObject::didServerResultSucces(const QJsonObject&, const QJsonArray&) { doSaveOK(); }

int VQMessageObject::didServerResultFailed(const QJsonObject&) {
  doSaveError();
  return 0;
}

int VQMessageObject::didServerConnectError(const QString&) {
  doSaveError();
  return 0;
}

void VQMessageObject::doSaveOK() {
  fileName_ = downloadedFilePath();
  updateIsReceive(VQReceiveState::kReceived);
  post(*this, VQNote::kMsgDrawIsReceiveNotifaction);
}

void VQMessageObject::doSaveError() {
  qWarning().noquote() << QStringLiteral("download of message %1 failed").arg(messageId_);
  updateIsReceive(VQReceiveState::kFailed);
  post(*this, VQNote::kMsgDrawIsReceiveNotifaction);
}
