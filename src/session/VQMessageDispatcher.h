#pragma once
// What the session does with every received message stanza that is not a receipt reply (the
// session settles those itself first): the blacklist, the body checks, the message record, and the
// handling by type, from read notices and withdrawals to stored and announced messages. The
// messages of one read of the stream are stored in one transaction (VQStoreBurst), and a receipt
// is answered only once its message is committed; a message the store could not keep is left
// unanswered, so that its sender sends it again.
//
// Identity comes from the addresses the server stamped. A one-to-one body that names a sender must
// name the stanza's sender (a copy from our own account excepted), and the conversation is the
// one between the stanza's two addresses; a room body must name the user behind the occupant (its
// real address where the room shows it, else its nick). Room-control messages count only from
// the room they name, and there only from the room service or its owners and administrators.
// Anything else is logged and dropped, so no peer acts in another's name or writes into another
// conversation.
//
// Owned by the session; everything runs on the main thread.

#include <QString>

#include <memory>

class QXmppMessage;
class VQMessageObject;
class VQXMPP;

class VQMessageDispatcher {
 public:
  explicit VQMessageDispatcher(VQXMPP& session);

  // A received message stanza whose receipt reply, if any, was already handled.
  void didReceiveMessage(const QXmppMessage& stanza);

  // A friend-protocol message from another user: the greeting as a text, the request row, the
  // relation change, the "10001" summary and the announcement.
  void doReceiveFriendRequest(const std::shared_ptr<VQMessageObject>& message);
  // Adds the sender as a contact row when there is none (nickname and description: fromUserName).
  static void saveFromUser(const VQMessageObject& message);

  // Offered, with no caller in the client.
  static void saveToUser(const VQMessageObject& message);
  static bool deleteMessageWithUserId(const QString& userId, const QString& messageId);
  static std::shared_ptr<VQMessageObject> findMessageWithUserId(const QString& userId, const QString& messageId);

 private:
  void readNotice(const QXmppMessage& stanza, const std::shared_ptr<VQMessageObject>& notice, bool group,
                  const QString& roomId);
  void withdraw(const QXmppMessage& stanza, const std::shared_ptr<VQMessageObject>& message, bool group,
                const QString& roomId);
  void chat(const QXmppMessage& stanza, const std::shared_ptr<VQMessageObject>& message);
  void groupchat(const std::shared_ptr<VQMessageObject>& message, const QString& roomId);
  // A groupchat sender: the occupant's real address must be the user the body names (the nick
  // where the room shows no addresses). Logs and returns false otherwise.
  bool isRoomSender(const QXmppMessage& stanza, const QString& roomId, const QString& claimed, bool delayed);
  // A room-control message counts from the room it names or, one-to-one, from that room's owner
  // or an administrator in our member list.
  bool mayControlRoom(const QXmppMessage& stanza, const VQMessageObject& message, bool group, const QString& fromId);
  // Room control through the room acts for the room only from the room service itself or, live,
  // from an occupant the room presents as an owner or administrator; a plain member's counts only
  // where it tells of that member himself.
  bool mayActInRoom(const QXmppMessage& stanza, const VQMessageObject& message, const QString& roomId);
  // A notice filed into a room by the room it names (group files, a red packet taken) counts from
  // that room or, one-to-one, from a member of it in our member list.
  bool mayFileIntoRoom(const QXmppMessage& stanza, const QString& room, bool group, const QString& fromId);
  // The receipt a stanza asks for goes out once what it brought is committed: a receipt tells the
  // sender it may forget the message, so it must never come before the row is safe.
  void answerOnceCommitted(const QXmppMessage& stanza);
  // Screens hear of a stored message once it is in the file: a burst whose COMMIT fails takes
  // its rows back, and the sender's resend brings them again.
  static void announceOnceCommitted(const std::shared_ptr<VQMessageObject>& message);

  VQXMPP& session_;
};
