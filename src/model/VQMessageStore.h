#pragma once
// The messages' part of the signed-in user's database: one table per conversation, "msg_" + the
// peer's id (the room id for a group), created on first store; the store, the history queries,
// the row updates and deletes, and the read-notice bookkeeping.
//
// Every operation reaches the connection of the user named by "myUserId" (VQUserDb::currentDb)
// and answers "nothing" (an empty list, false, Failed) while nobody is signed in.

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include "VQMessageObject.h"
#include "VQStoreResult.h"

class VQUserObject;

class VQMessageStore {
 public:
  // The store rule of a message: room-control events become their tip, a taken red packet its
  // tip, a message of mine without id gets one, call signals their text; kinds that are never
  // kept are Ignored; then the row goes into the room's table (roomId, or the group's) or the
  // peer's.
  static VQStoreResult insert(VQMessageObject& m, const QString& roomId);
  // A transaction was rolled back, with the tables it made and the row numbers it reserved: what
  // the store knows of them is read from the database again before the next insert.
  static void rolledBack();
  static VQStoreResult insertRoomMsg(VQMessageObject& m, const QString& tableId);
  // The row into tableId's conversation of userId's database; a known messageId (and, in a
  // room, a read notice already stored from the same reader) is a Duplicate.
  static VQStoreResult insertRow(VQMessageObject& m, const QString& userId, const QString& tableId);

  static void readRow(VQMessageObject& m, const QVariantMap& row);

  // History, oldest first; read notices (26) left out. page counts VQMessagePageSize rows back
  // from the newest.
  static VQMessageList page(const QString& peerId, int page);
  static VQMessageList all(const QString& peerId);
  static VQMessageList images(const QString& peerId);  // type 2, oldest first
  static VQMessagePtr find(const QString& peerId, const QString& messageId);
  // My messages still "sending" (isSend 0), of every conversation, oldest first in each.
  static VQMessageList ownSending();
  static VQMessageList systemPage(int page, const QList<int>& types);  // of "10000", newest first
  static VQMessageList blogSummary();                                    // of "10002"
  static VQMessageList search(const QString& peerId, const QString& text);
  // Rows of peerId's conversation (read notices left out) sent no later than m.
  static int lineNumber(const VQMessageObject& m, const QString& peerId);

  // Row updates by the record's messageId in the record's conversation; they set the record's
  // fields too.
  static bool updateIsSend(VQMessageObject& m, int state);
  static bool updateIsReceive(VQMessageObject& m, int state);
  static bool updateIsUpload(VQMessageObject& m, bool uploaded);
  static bool update(const VQMessageObject& m);  // content and type
  static bool updateFromUserName(const VQMessageObject& m);  // in objectId's conversation
  static bool deleteMessage(const VQMessageObject& m);
  static bool deleteAll(const VQMessageObject& m);
  static bool deleteWithFromUser(const QString& fromUserId, const QString& roomId);

  // Read notices.
  static bool updateIsRead(VQMessageObject& m, std::optional<double> readDate, const QString& msgId);
  static bool updateReadPersons(VQMessageObject& m, const QString& msgId);
  static bool queryIsRead(const VQMessageObject& m);
  static double queryReadTime(const VQMessageObject& m);
  static std::vector<std::shared_ptr<VQUserObject>> readList(const VQMessageObject& m);

  // History import: items are maps with "body", and for one-to-one items "message" (the stanza
  // as XML text) and optionally "messageId".
  static void importHistory(const QVariantList& items, const QString& peerId);

  // The quoted name of peerId's conversation table.
  static QString tableName(const QString& peerId);
};
