#include "VQMessageDispatcher.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QXmppMessage.h>
#include <QXmppUtils.h>

#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQJsonText.h"
#include "VQMessageObject.h"
#include "VQMessageStore.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRoomObject.h"
#include "VQRoomPool.h"
#include "VQStoreBurst.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQValueReader.h"
#include "VQXMPP.h"
#include "VQXmppAddress.h"
#include "memberData.h"
#include "versionManage.h"

namespace {
const QString& myUserId() { return VQUserDefaults::myUserId(); }

// An id "read as an integer" the way the other clients read it: its leading decimal number.
bool isUsableId(const QString& id) { return VQValueReader::intValue(QJsonValue(id)) >= 1; }

bool isReadAndDeleteMedia(const VQMessageObject& m) {
  const int t = m.type();
  return m.isReadDel().value_or(false) &&
         (t == VQMessageType::kImage || t == VQMessageType::kVoice || t == VQMessageType::kVideo);
}

void post(const QString& name, const std::shared_ptr<VQMessageObject>& message) {
  VQNotificationCenter::defaultCenter().post(name, message);
}

void dropped(const QXmppMessage& stanza, const QString& why) {
  qWarning().noquote() << QStringLiteral("dropped message %1 from %2: %3").arg(stanza.id(), stanza.from(), why);
}

// The user's role in the room (its XMPP name) by the member list we keep of it; none for someone
// who is not in that list, and for a room we do not have.
std::optional<int> roleInRoom(const QString& userId, const QString& roomJid) {
  if (roomJid.isEmpty()) return std::nullopt;
  const VQUserPtr row = VQUserObject::sharedInstance()->getUserById(roomJid);
  if (!row || row->roomId.isEmpty()) return std::nullopt;
  for (const memberPtr& m : memberData::fetchAllMembers(row->roomId))
    if (QString::number(m->userId) == userId) return m->role.value_or(VQMemberRole::kMember);
  return std::nullopt;
}

bool speaksForRoom(const QString& userId, const QString& roomJid) {
  const std::optional<int> role = roleInRoom(userId, roomJid);
  return role == VQMemberRole::kOwner || role == VQMemberRole::kAdmin;
}

// Asks, answers, ends and meeting invitations.
bool isCallSignalling(int type) { return type >= VQCallMsgType::kFirst && type <= VQMessageType::kAudioMeeting; }

// The room a message is filed into by its "objectId" instead of the conversation it came in: a
// group-file notice (empty when it names none), and someone else's red packet taken. Null for any
// other message.
QString roomFiledInto(const VQMessageObject& m, bool group) {
  const int t = m.type();
  if (!group && (t == VQMessageType::kFileUpload || t == VQMessageType::kFileDelete || t == VQMessageType::kFileDownload))
    return m.objectId().isNull() ? QStringLiteral("") : m.objectId();
  if (t == VQMessageType::kRedPacketTaken && !m.getIsMySend() && !m.objectId().isEmpty()) return m.objectId();
  return QString();
}
}  // namespace

VQMessageDispatcher::VQMessageDispatcher(VQXMPP& session) : session_(session) {}

void VQMessageDispatcher::answerOnceCommitted(const QXmppMessage& stanza) {
  if (!stanza.isReceiptRequested()) return;
  QPointer<VQXMPP> session(&session_);
  VQStoreBurst::sharedInstance().afterCommit([session, stanza] {
    if (session) session->sendMsgReceipt(stanza);
  });
}

void VQMessageDispatcher::announceOnceCommitted(const std::shared_ptr<VQMessageObject>& message) {
  VQStoreBurst::sharedInstance().afterCommit([message] { message->notifyNewMsg(); });
}

void VQMessageDispatcher::didReceiveMessage(const QXmppMessage& stanza) {
  const QString stanzaId = stanza.id();
  const QString fromId = VQXMPP::getUserId(stanza.from());
  const QString toId = VQXMPP::getUserId(stanza.to());

  if (session_.isBlackListed(fromId)) return;

  const std::optional<QJsonObject> json = VQJsonText::object(stanza.body());
  if (!json) return;

  const bool group = stanza.type() == QXmppMessage::GroupChat;
  if (!group && stanza.type() != QXmppMessage::Chat) return;
  // Room messages come from the room service; a person sending "groupchat" is no room.
  if (group && QXmppUtils::jidToDomain(stanza.from()).compare(QStringLiteral("muc.") + versionManage::current().XMPPDomain(),
                                                              Qt::CaseInsensitive) != 0) {
    dropped(stanza, QStringLiteral("a room message from outside the room service"));
    return;
  }
  // Everything this read of the stream brings is stored in one transaction.
  VQStoreBurst::sharedInstance().begin(VQUserDb::currentDb());

  const QJsonObject& body = *json;
  auto message = std::make_shared<VQMessageObject>();
  message->fromDictionary(body, stanzaId);

  message->setIsDelay(stanza.stamp().isValid());
  // The server vouches for the addresses, the body only for itself.
  const QString claimed = message->fromUserId();
  if (group) {
    // The room service itself speaks from the room's bare address, in the name of whoever acted.
    const bool byRoomService = message->isRoomControlMsg() && QXmppUtils::jidToResource(stanza.from()).isEmpty();
    if (isUsableId(claimed) && !byRoomService && !isRoomSender(stanza, fromId, claimed, message->isDelay())) return;
  } else if (isUsableId(claimed) && claimed != fromId && fromId != myUserId()) {
    dropped(stanza, QStringLiteral("claiming to be from ") + claimed);
    return;
  }

  if (!stanzaId.isEmpty()) message->setMessageId(stanzaId);  // else the body's "messageId" stays
  if (!isUsableId(message->toUserId())) message->setToUserId(toId);
  if (!isUsableId(message->fromUserId())) message->setFromUserId(fromId);
  if (!group) {
    // A one-to-one stanza belongs to the conversation of its two addresses, whatever the body says:
    // from the peer to us. A copy from our own account names its peer in the body, as we wrote it,
    // and only a person.
    message->setIsGroup(false);
    message->setFromUserId(fromId);
    if (fromId != myUserId()) {
      message->setToUserId(myUserId());
    } else if (message->getIsGroup()) {
      dropped(stanza, QStringLiteral("a copy from our own account naming the room ") + message->toUserId());
      return;
    }
  }
  if (message->isRoomControlMsg() && !mayControlRoom(stanza, *message, group, fromId)) return;
  if (const QString room = roomFiledInto(*message, group); !room.isNull() && !mayFileIntoRoom(stanza, room, group, fromId))
    return;

  // Our own copy of a message we sent names us as sender: we are no contact of ours. A call rings
  // whoever makes it, and leaves the contacts as they were.
  if (!group && !message->fromUserName().isEmpty() && message->fromUserId() != myUserId() &&
      !isCallSignalling(message->type()))
    saveFromUser(*message);

  switch (message->type()) {
    case VQMessageType::kRead:
      readNotice(stanza, message, group, fromId);
      return;
    case VQMessageType::kNone:
      return;
    case VQMessageType::kWithdraw:
      withdraw(stanza, message, group, fromId);
      return;
    default:
      if (group)
        groupchat(message, fromId);
      else
        chat(stanza, message);
  }
}

void VQMessageDispatcher::readNotice(const QXmppMessage& stanza, const std::shared_ptr<VQMessageObject>& notice,
                                     bool group, const QString& roomId) {
  VQStoreResult stored;
  if (group) {
    notice->setIsGroup(true);
    notice->setToUserId(roomId);
    stored = notice->insert(roomId);
  } else {
    stored = notice->insert();
  }
  if (stored.failed()) return;  // unanswered: the sender's resend brings it again
  answerOnceCommitted(stanza);
  // A notice seen before was applied then; a room hands our own notices back: they are kept, not
  // applied again.
  if (!stored.stored() || notice->fromUserId() == myUserId()) return;
  notice->updateIsReadWithContent();
  // Told once committed, as a new message is.
  VQStoreBurst::sharedInstance().afterCommit([notice] { post(VQNote::MessageReadTypeNotification, notice); });
  // The read message, looked up by its id alone in the reader's conversation.
  if (const auto read = findMessageWithUserId(notice->fromUserId(), notice->content()); read && isReadAndDeleteMedia(*read))
    read->deleteMessage();
}

void VQMessageDispatcher::withdraw(const QXmppMessage& stanza, const std::shared_ptr<VQMessageObject>& message,
                                   bool group, const QString& roomId) {
  auto notice = std::make_shared<VQMessageObject>();
  notice->setIsShowTime(false);
  notice->setMessageId(message->content());
  if (group) {
    notice->setIsGroup(true);
    message->setToUserId(roomId);
  } else {
    answerOnceCommitted(stanza);
  }
  notice->setType(VQMessageType::kRemind);
  notice->setContent(message->fromUserName() + VQConstant::L(QStringLiteral("VQ_OtherWithdraw")));
  notice->setFromUserId(message->fromUserId());
  notice->setToUserId(message->toUserId());

  // Only the sender of a message may take it back.
  if (const auto stored = findMessageWithUserId(notice->getTableName(), notice->messageId())) {
    if (stored->fromUserId() != message->fromUserId()) {
      qWarning().noquote() << QStringLiteral("ignored withdrawal of message %1 by %2, sent by %3")
                                  .arg(notice->messageId(), message->fromUserId(), stored->fromUserId());
      return;
    }
    notice->update();
  }
  notice->updateLastSend(0);
  post(VQNote::kXMPPMessageWithdrawNotification, notice);
}

void VQMessageDispatcher::chat(const QXmppMessage& stanza, const std::shared_ptr<VQMessageObject>& message) {
  const int type = message->type();
  if (type == VQMessageType::kTyping) {
    answerOnceCommitted(stanza);
    post(VQNote::kXMPPMessageEnteringNotification, message);
    return;
  }
  if (message->isAddFriendMsg()) {
    answerOnceCommitted(stanza);
    doReceiveFriendRequest(message);
    return;
  }
  if (type == VQMessageType::kFileUpload || type == VQMessageType::kFileDelete || type == VQMessageType::kFileDownload) {
    answerOnceCommitted(stanza);
    message->doGroupFileMsg();
    return;
  }
  // A known id is refused by the store but still refreshes the row and is announced again.
  // Nothing is shown or answered for a message that could not be stored: the sender resends it.
  if (message->insert().failed()) return;
  answerOnceCommitted(stanza);
  message->updateLastSend(1);
  announceOnceCommitted(message);
}

bool VQMessageDispatcher::isRoomSender(const QXmppMessage& stanza, const QString& roomId, const QString& claimed,
                                       bool delayed) {
  const QString nick = QXmppUtils::jidToResource(stanza.from());
  const VQRoomPtr room = session_.roomPool() ? session_.roomPool()->getRoom(roomId) : nullptr;
  // A live message comes from an occupant in the room now; where the room shows who that is, the
  // body must name that user.
  if (room && !delayed && room->showsRealJids()) {
    const QString realJid = room->realJidOf(nick);
    const QString expected = VQXmppAddress::user(claimed, versionManage::current().XMPPDomain()).toLower();
    if (!realJid.isEmpty() && realJid == expected) return true;
    dropped(stanza, QStringLiteral("the occupant %1 is %2, not %3")
                        .arg(nick, realJid.isEmpty() ? QStringLiteral("unknown") : realJid, claimed));
    return false;
  }
  // Rooms that hide their occupants' addresses, and the history a room replays (which keeps only
  // the occupant's nick, not who held it then), leave the nick, which is the member's user id.
  if (room) {
    const QString kind = delayed ? QStringLiteral("history") : QStringLiteral("anonymous");
    if (room->firstFallbackNotice(kind))
      qInfo().noquote() << QStringLiteral("room %1: %2; senders are checked by their nick")
                               .arg(roomId, delayed ? QStringLiteral("its history carries no real addresses")
                                                    : QStringLiteral("the room does not show real addresses"));
  }
  if (nick == claimed) return true;
  dropped(stanza, QStringLiteral("the occupant %1 claims to be %2").arg(nick, claimed));
  return false;
}

bool VQMessageDispatcher::mayControlRoom(const QXmppMessage& stanza, const VQMessageObject& message, bool group,
                                         const QString& fromId) {
  const QString room = message.objectId();
  // From the room it names, or, one-to-one, from someone who speaks for that room.
  const bool allowed = group ? fromId == room : speaksForRoom(fromId, room);
  if (!allowed) {
    dropped(stanza, QStringLiteral("room control %1 for room %2 not from that room").arg(message.type()).arg(room));
    return false;
  }
  if (!group || mayActInRoom(stanza, message, room)) return true;
  dropped(stanza, QStringLiteral("room control %1 for room %2 from an occupant who is no owner or administrator")
                      .arg(message.type())
                      .arg(room));
  return false;
}

bool VQMessageDispatcher::mayActInRoom(const QXmppMessage& stanza, const VQMessageObject& message,
                                       const QString& roomId) {
  const QString nick = QXmppUtils::jidToResource(stanza.from());
  // Only the room service itself speaks from the room's bare address.
  if (nick.isEmpty()) return true;
  // The history a room replays says nothing of who held a nick then, nor of their affiliation.
  if (message.isDelay()) return false;
  const VQRoomPtr room = session_.roomPool() ? session_.roomPool()->getRoom(roomId) : nullptr;
  if (room && room->speaksForRoom(nick)) return true;
  // A member may still tell of himself: his new name, his own leaving or joining.
  const int type = message.type();
  const bool aboutHimself = message.fromUserId() != roomId && message.toUserId() == message.fromUserId();
  return type == VQRoomControlMsgType::kChangeNickName ||
         (aboutHimself && (type == VQRoomControlMsgType::kDeleteMember || type == VQRoomControlMsgType::kNewMember));
}

bool VQMessageDispatcher::mayFileIntoRoom(const QXmppMessage& stanza, const QString& room, bool group,
                                          const QString& fromId) {
  // From the room it names, or, one-to-one, from one of its members (or another device of ours).
  const bool allowed = !room.isEmpty() && (group ? fromId == room : fromId == myUserId() || roleInRoom(fromId, room));
  if (!allowed) dropped(stanza, QStringLiteral("a notice for room %1 from outside that room").arg(room));
  return allowed;
}

void VQMessageDispatcher::groupchat(const std::shared_ptr<VQMessageObject>& message, const QString& roomId) {
  // Only the room itself is ever removed, and only by its own message.
  if (message->toUserId() == myUserId() && message->type() == VQRoomControlMsgType::kDeleteMember &&
      message->objectId() == roomId)
    VQUserObject::deleteUserAndMsg(roomId);
  message->setIsGroup(true);
  message->setToUserId(roomId);
  if (message->insert(roomId).failed()) return;
  message->updateLastSend(1);
  announceOnceCommitted(message);
}

void VQMessageDispatcher::doReceiveFriendRequest(const std::shared_ptr<VQMessageObject>& message) {
  const int type = message->type();
  if (type == VQAddFriendMsgType::kSayHello || type == VQAddFriendMsgType::kFeedback) {
    // The greeting also stands in the sender's conversation, as a text already read.
    message->setType(VQMessageType::kText);
    message->setIsRead(true);
    message->insert();
    message->setType(type);
  }
  auto request = std::make_shared<VQFriendObject>();
  request->loadFromMessageObj(*message);
  request->doWriteDb();
  request->notifyNewRequest();
  message->setContent(request->getLastContent());
  message->updateLastSend(1);
  message->notifyNewMsg();
}

namespace {
void saveContact(const QString& userId, const QString& name) {
  VQUserObject row;
  row.userId = userId;
  if (row.haveTheUser()) return;
  row.userNickname = name;
  row.userDescription = name;
  row.insert();
}
}  // namespace

void VQMessageDispatcher::saveFromUser(const VQMessageObject& message) {
  saveContact(message.fromUserId(), message.fromUserName());
}

void VQMessageDispatcher::saveToUser(const VQMessageObject& message) {
  saveContact(message.toUserId(), message.toUserName());
}

bool VQMessageDispatcher::deleteMessageWithUserId(const QString& userId, const QString& messageId) {
  if (myUserId().isEmpty()) return false;
  VQMessageObject m;
  m.setFromUserId(myUserId());
  m.setToUserId(userId);
  m.setMessageId(messageId);
  return m.deleteMessage();
}

std::shared_ptr<VQMessageObject> VQMessageDispatcher::findMessageWithUserId(const QString& userId,
                                                                             const QString& messageId) {
  return VQMessageStore::find(userId, messageId);
}
