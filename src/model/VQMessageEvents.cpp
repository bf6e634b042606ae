/*
 * Turns changes of a message into notifications, outgoing read notices and blog records.
 * Announcements pass the record itself to the notification center, so listeners work on the same
 * object as the sender where it is shared. New messages first pass the burst counter, which may
 * hold them back; the other announcements are posted at once.
 */
#include "VQMessageEvents.h"

#include <QDebug>

#include "VQBlogObject.h"
#include "VQClock.h"
#include "VQCurrentChat.h"
#include "VQFileLayout.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"
#include "VQNewMessageBurst.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRoomRemind.h"
#include "VQUserDefaults.h"

namespace {
bool isMeetingInvite(int type) { return type == VQMessageType::kVideoMeeting || type == VQMessageType::kAudioMeeting; }

VQMessagePtr selfOrCopy(VQMessageObject& m) {
  // weak_from_this() is empty for a record no shared_ptr owns, where shared_from_this() would
  // throw; listeners then get a copy and do not see later changes of the fields.
  if (VQMessagePtr p = m.weak_from_this().lock()) return p;
  return m.copy();
}

void post(VQMessageObject& m, const QString& name) { VQNotificationCenter::defaultCenter().post(name, selfOrCopy(m)); }
}  // namespace

void VQMessageEvents::announceNew(VQMessageObject& m) {
  if (m.type() == VQMessageType::kNone) return;
  auto& burst = VQNewMessageBurst::sharedInstance();
  // All four conditions must hold to keep a message back: messages of the open conversation,
  // invisible ones and meeting invites are posted even during a burst.
  if (burst.isHoldingBack() && !isCurrentChat(m.getTableName()) && m.isVisible() && !isMeetingInvite(m.type())) {
    burst.holdBack();
    return;
  }
  burst.countAnnounced();
  post(m, VQNote::xmppNewMsgNotifaction);
}

void VQMessageEvents::announce(VQMessageObject& m, Announcement which) {
  switch (which) {
    case Receipt:
      post(m, VQNote::xmppReceiptNotifaction);
      break;
    case MyLastSend:
      post(m, VQNote::xmppMyLastSendNotifaction);
      break;
    case Timeout:
      post(m, VQNote::xmppSendTimeOutNotifaction);
      break;
    case FileReceived:
      post(m, VQNote::xmppReceiveFileNotifaction);
      break;
  }
}

void VQMessageEvents::announceRoomRemind(const VQMessageObject& m) {
  if (!m.isRoomControlMsg()) return;
  auto remind = std::make_shared<VQRoomRemind>();
  remind->fromObject(m);
  remind->notify();
}

void VQMessageEvents::sendReadNotice(VQMessageObject& m) {
  if (m.isSend().value_or(0) == 0) return;
  const bool group = m.getIsGroup();
  // In a room, a notice is sent only for a message that mentions the user, has showRead set or is
  // a voice message.
  if (group && !m.isAtMe() && !m.showRead() && m.type() != VQMessageType::kVoice) return;
  if (!m.isVisible()) return;
  if (m.isRead().value_or(false) || m.getIsMySend()) return;
  if (m.messageId().isEmpty()) m.setMsgId();
  auto notice = std::make_shared<VQMessageObject>();
  // The content names the message that was read; updateIsReadWithContent() takes the id from
  // there.
  notice->setContent(m.messageId());
  notice->setType(VQMessageType::kRead);
  notice->setToUserId(group ? m.toUserId() : m.fromUserId());
  notice->setFromUserId(VQUserDefaults::myUserId());
  notice->setFromUserName(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserNickname));
  notice->setIsRead(true);
  notice->setTimeSend(VQClock::nowSeconds());
  notice->setSendCount(10);
  notice->setIsGroup(group);
  notice->setMsgId();
  if (VQMessageSender* sender = VQMessageSender::current()) sender->sendMessage(notice, group ? m.toUserId() : QString());
}

void VQMessageEvents::storeBlogNotice(const VQMessageObject& m) {
  if (m.type() != VQMessageType::kBlog || m.fromUserId() != QStringLiteral("10002")) return;
  VQBlogObject blog;
  blog.fromObject(m);
  blog.insert();
}

QString VQMessageEvents::downloadedFilePath(const VQMessageObject& m) {
  return VQFileLayout::downloadedMediaPath(m.content());
}

void VQMessageEvents::downloadEnded(VQMessageObject& m, bool ok) {
  if (ok) {
    // The path is set before the state update, so the record handed on already carries it. A
    // failure leaves fileName as it was, and both outcomes are announced last.
    m.setFileName(downloadedFilePath(m));
    m.updateIsReceive(VQReceiveState::kReceived);
  } else {
    qWarning().noquote() << QStringLiteral("download of message %1 failed").arg(m.messageId());
    m.updateIsReceive(VQReceiveState::kFailed);
  }
  post(m, VQNote::kMsgDrawIsReceiveNotifaction);
}
