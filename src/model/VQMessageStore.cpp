#include "VQMessageStore.h"

#include <QDebug>

#include <SQLiteCpp/Database.h>

#include "VQClock.h"
#include "VQConstant.h"
#include "VQMessageCodec.h"
#include "VQRow.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace {

const QString kSystemAccount = QStringLiteral("10000");
const QString kBlogAccount = QStringLiteral("10002");

const QString& myUserId() { return VQUserDefaults::myUserId(); }
QString msgTable(const QString& peerId) { return VQMessageStore::tableName(peerId); }

// Index names start with "index_" so that they never meet a "msg_" table of another peer, and end
// in a suffix that no other index name ends in.
bool createTable(SQLite::Database* db, const QString& peerId) {
  const QString table = msgTable(peerId);
  // Without the indexes the duplicate test reads the whole conversation for every stored message
  // and every history page sorts the whole table.
  return VQSql::exec(db, QStringLiteral(
                             "CREATE TABLE IF NOT EXISTS %1 (messageNo INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
                             "UNIQUE, fromUserId VARCHAR, toUserId VARCHAR, content VARCHAR, timeSend DATETIME, "
                             "timeReceive DATETIME, type INTEGER, messageId VARCHAR, fileData VARCHAR, fileName "
                             "VARCHAR, fileSize INTEGER, location_x INTEGER, location_y INTEGER, timeLen INTEGER, "
                             "isRead INTEGER, isSend INTEGER, objectId TEXT, isReceive INTEGER, isUpload INTEGER, "
                             "fromUserName VARCHAR, toUserName VARCHAR, isReadDel INTEGER, fromId VARCHAR, toId "
                             "VARCHAR, readPersons INTEGER, readTime DATETIME)")
                             .arg(table)) &&
         VQSql::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (messageId)")
                             .arg(VQSql::quoted(QStringLiteral("index_msg_%1_messageId").arg(peerId)), table)) &&
         VQSql::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (timeSend, messageNo, type, fromUserId, "
                                        "toUserId)")
                             .arg(VQSql::quoted(QStringLiteral("index_msg_%1_timeSend").arg(peerId)), table));
}

VQMessageList fetchList(const QString& peerId, const QString& sql, const QVariantList& binds) {
  VQMessageList list;
  if (myUserId().isEmpty()) return list;
  const auto rows = VQSql::query(VQUserDb::currentDb(), sql.arg(msgTable(peerId)), binds);
  if (!rows) return list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    auto m = std::make_shared<VQMessageObject>();
    VQMessageStore::readRow(*m, row);
    list.push_back(std::move(m));
  }
  return list;
}

// One update of the row with the record's id in the record's table; only while signed in.
bool updateRow(const QString& peerId, const QString& assignments, QVariantList binds, const QString& messageId) {
  if (myUserId().isEmpty()) return false;
  binds << messageId;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET %2 WHERE messageId=?").arg(msgTable(peerId), assignments), binds);
}

}  // namespace

QString VQMessageStore::tableName(const QString& peerId) { return VQSql::quoted(QStringLiteral("msg_") + peerId); }

VQStoreResult VQMessageStore::insert(VQMessageObject& m, const QString& roomId) {
  QString table = roomId;
  if (!m.getIsMySend()) {
    if (m.isRoomControlMsg()) {
      m.doReceiveRoomRemind();
      m.doNewRemindMsg();
      table = m.objectId();
    }
    if (m.type() == VQMessageType::kRedPacketTaken) {
      m.setType(VQMessageType::kRemind);
      m.setContent(m.fromUserName() + VQConstant::L(QStringLiteral("VQRed_whoGet")));
      if (!m.objectId().isEmpty()) {
        m.setToUserId(m.objectId());
        table = m.objectId();
        m.setIsGroup(true);
      }
    }
  } else if (m.messageId().isEmpty()) {
    m.setMsgId();
    if (!m.getIsGroup())
      m.setFromUserName(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserNickname));
  }
  m.changeVideoChatContent();
  if (!m.isVisible() && m.type() != VQMessageType::kRead && !m.isAddFriendMsg()) return VQStoreResult::Ignored;
  if (!table.isEmpty() || m.getIsGroup()) return insertRoomMsg(m, table);
  return insertRow(m, myUserId(), m.getTableName());
}

VQStoreResult VQMessageStore::insertRoomMsg(VQMessageObject& m, const QString& tableId) {
  m.setIsGroup(true);
  return insertRow(m, myUserId(), tableId.isEmpty() ? m.getTableName() : tableId);
}

VQStoreResult VQMessageStore::insertRow(VQMessageObject& m, const QString& userId, const QString& tableId) {
  if (userId.isEmpty()) return VQStoreResult::Failed;
  SQLite::Database* db = VQUserDb::sharedInstance().openUserDb(userId);
  if (!db) return VQStoreResult::Failed;
  if (!createTable(db, tableId)) return VQStoreResult::Failed;
  const QString table = msgTable(tableId);
  const auto known = VQSql::query(db, QStringLiteral("SELECT 1 FROM %1 WHERE messageId=? LIMIT 1").arg(table),
                                  {m.messageId()});
  if (!known) return VQStoreResult::Failed;
  if (!known->empty()) return VQStoreResult::Duplicate;
  if (m.type() == VQMessageType::kRead && m.getIsGroup()) {
    const auto seen = VQSql::query(db, QStringLiteral("SELECT 1 FROM %1 WHERE content=? AND fromUserId=? LIMIT 1").arg(table),
                                   {m.content(), m.fromUserId()});
    if (!seen) return VQStoreResult::Failed;
    if (!seen->empty()) return VQStoreResult::Duplicate;
  }
  const bool ok = VQSql::exec(
      db,
      QStringLiteral("INSERT INTO %1 (fromUserId, toUserId, content, type, messageId, timeSend, timeReceive, "
                     "fileData, fileName, fileSize, location_x, location_y, timeLen, isRead, isSend, objectId, "
                     "isReceive, isUpload, fromUserName, toUserName, isReadDel, fromId, toId, readPersons, "
                     "readTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
          .arg(table),
      {m.fromUserId(), m.toUserId(), m.content(), m.type(), m.messageId(), VQRow::bind(m.timeSend()),
       VQRow::bind(m.timeReceive()), QVariant(), m.fileName(), VQRow::bind(m.fileSize()), VQRow::bind(m.location_x()),
       VQRow::bind(m.location_y()), VQRow::bind(m.timeLen()), VQRow::bind(m.isRead()), VQRow::bind(m.isSend()),
       m.objectId(), VQRow::bind(m.isReceive()), VQRow::bind(m.isUpload()), m.fromUserName(), m.toUserName(),
       VQRow::bind(m.isReadDel()), QVariant(), QVariant(), VQRow::bind(m.readPersons()), VQRow::bind(m.readTime())});
  return ok ? VQStoreResult::Stored : VQStoreResult::Failed;
}

void VQMessageStore::readRow(VQMessageObject& m, const QVariantMap& row) {
  m.setFromUserId(VQRow::text(row, QStringLiteral("fromUserId")));
  m.setFromUserName(VQRow::text(row, QStringLiteral("fromUserName")));
  m.setToUserId(VQRow::text(row, QStringLiteral("toUserId")));
  m.setToUserName(VQRow::text(row, QStringLiteral("toUserName")));
  m.setContent(VQRow::text(row, QStringLiteral("content")));
  m.setMessageId(VQRow::text(row, QStringLiteral("messageId")));
  m.setFileName(VQRow::text(row, QStringLiteral("fileName")));
  m.setObjectId(VQRow::text(row, QStringLiteral("objectId")));
  m.setTimeSend(VQRow::real(row, QStringLiteral("timeSend")));
  m.setTimeReceive(VQRow::real(row, QStringLiteral("timeReceive")));
  m.setReadTime(VQRow::real(row, QStringLiteral("readTime")));
  m.setType(int(VQRow::int64(row, QStringLiteral("type")).value_or(0)));
  m.setMessageNo(VQRow::int64(row, QStringLiteral("messageNo")));
  m.setLocation_x(VQRow::real(row, QStringLiteral("location_x")));
  m.setLocation_y(VQRow::real(row, QStringLiteral("location_y")));
  m.setIsSend(VQRow::int32(row, QStringLiteral("isSend")));
  m.setIsRead(VQRow::flag(row, QStringLiteral("isRead")));
  m.setTimeLen(VQRow::int64(row, QStringLiteral("timeLen")));
  m.setFileSize(VQRow::int64(row, QStringLiteral("fileSize")));
  const auto receive = VQRow::int32(row, QStringLiteral("isReceive"));
  m.setIsReceive(receive.value_or(0) == 0 ? std::optional<int>(VQReceiveState::kFailed) : receive);
  m.setIsUpload(VQRow::flag(row, QStringLiteral("isUpload")));
  m.setReadPersons(VQRow::int64(row, QStringLiteral("readPersons")));
  m.setIsReadDel(VQRow::flag(row, QStringLiteral("isReadDel")));
  m.setIsGroup(m.toUserId().size() > 12);
}

VQMessageList VQMessageStore::page(const QString& peerId, int page) {
  VQMessageList list = fetchList(peerId,
                                 QStringLiteral("SELECT * FROM %1 WHERE (fromUserId=? OR toUserId=?) AND type<>26 "
                                                "ORDER BY timeSend DESC, messageNo DESC LIMIT 20 OFFSET ?*20"),
                                 {peerId, peerId, page});
  std::reverse(list.begin(), list.end());
  return list;
}

VQMessageList VQMessageStore::all(const QString& peerId) {
  VQMessageList list = fetchList(
      peerId,
      QStringLiteral(
          "SELECT * FROM %1 WHERE (fromUserId=? OR toUserId=?) AND type<>26 ORDER BY timeSend DESC, messageNo DESC"),
      {peerId, peerId});
  std::reverse(list.begin(), list.end());
  return list;
}

VQMessageList VQMessageStore::images(const QString& peerId) {
  qInfo().noquote() << "fetchMessageListWithUser.begin";
  VQMessageList list =
      fetchList(peerId, QStringLiteral("SELECT * FROM %1 WHERE type=2 ORDER BY timeSend, messageNo"), {});
  qInfo().noquote() << "fetchMessageListWithUser.end";
  return list;
}

VQMessagePtr VQMessageStore::find(const QString& peerId, const QString& messageId) {
  if (peerId.isEmpty() || messageId.isEmpty()) return nullptr;
  VQMessageList list = fetchList(peerId, QStringLiteral("SELECT * FROM %1 WHERE messageId=? LIMIT 1"), {messageId});
  return list.empty() ? nullptr : list.front();
}

VQMessageList VQMessageStore::systemPage(int page, const QList<int>& types) {
  if (types.isEmpty()) return {};
  QStringList marks;
  QVariantList binds;
  for (int t : types) {
    marks << QStringLiteral("?");
    binds << t;
  }
  binds << page;
  return fetchList(kSystemAccount,
                   QStringLiteral("SELECT * FROM %1 WHERE type IN (") + marks.join(QLatin1Char(',')) +
                       QStringLiteral(") ORDER BY timeSend DESC, messageNo DESC LIMIT 20 OFFSET ?*20"),
                   binds);
}

VQMessageList VQMessageStore::blogSummary() {
  return fetchList(kBlogAccount,
                   QStringLiteral("SELECT objectId, type, sum(timeLen) AS timeLen FROM %1 GROUP BY objectId, type "
                                  "ORDER BY objectId DESC LIMIT 1"),
                   {});
}

VQMessageList VQMessageStore::search(const QString& peerId, const QString& text) {
  return fetchList(peerId,
                   QStringLiteral("SELECT * FROM %1 WHERE type=1 AND content LIKE ? ORDER BY timeSend DESC, "
                                  "messageNo DESC"),
                   {QStringLiteral("%") + text + QStringLiteral("%")});
}

int VQMessageStore::lineNumber(const VQMessageObject& m, const QString& peerId) {
  if (myUserId().isEmpty()) return 0;
  return VQSql::scalar(VQUserDb::currentDb(),
                       QStringLiteral("SELECT count(*) FROM %1 WHERE type<>26 AND timeSend<=?").arg(msgTable(peerId)),
                       {VQRow::bind(m.timeSend())})
      .toInt();
}

bool VQMessageStore::updateIsSend(VQMessageObject& m, int state) {
  m.setIsSend(state);
  const double now = VQClock::nowSeconds();
  m.setTimeReceive(now);
  return updateRow(m.getTableName(), QStringLiteral("isSend=?, timeReceive=?"), {state, now}, m.messageId());
}

bool VQMessageStore::updateIsReceive(VQMessageObject& m, int state) {
  m.setIsReceive(state);
  return updateRow(m.getTableName(), QStringLiteral("isReceive=?, fileName=?"), {state, m.fileName()}, m.messageId());
}

bool VQMessageStore::updateIsUpload(VQMessageObject& m, bool uploaded) {
  if (!m.isSend()) return false;
  m.setIsUpload(uploaded);
  return updateRow(m.getTableName(), QStringLiteral("isUpload=?, content=?"), {uploaded ? 1 : 0, m.content()},
                   m.messageId());
}

bool VQMessageStore::update(const VQMessageObject& m) {
  return updateRow(m.getTableName(), QStringLiteral("content=?, type=?"), {m.content(), m.type()}, m.messageId());
}

bool VQMessageStore::updateFromUserName(const VQMessageObject& m) {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET fromUserName=? WHERE fromUserId=?").arg(msgTable(m.objectId())),
                     {m.content(), m.fromUserId()});
}

bool VQMessageStore::deleteMessage(const VQMessageObject& m) {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("DELETE FROM %1 WHERE messageId=?").arg(msgTable(m.getTableName())),
                     {m.messageId()});
}

bool VQMessageStore::deleteAll(const VQMessageObject& m) {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(), QStringLiteral("DELETE FROM %1").arg(msgTable(m.getTableName())));
}

bool VQMessageStore::deleteWithFromUser(const QString& fromUserId, const QString& roomId) {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("DELETE FROM %1 WHERE fromUserId=?").arg(msgTable(roomId)), {fromUserId});
}

bool VQMessageStore::updateIsRead(VQMessageObject& m, std::optional<double> readDate, const QString& msgId) {
  m.setIsRead(true);
  m.setIsSend(VQSendState::kDelivered);
  const double readTime = readDate ? *readDate : VQClock::nowSeconds();
  m.setReadTime(readTime);
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET isSend=1, isRead=1, readTime=? WHERE messageId=?")
                         .arg(msgTable(m.getTableName())),
                     {readTime, msgId});
}

bool VQMessageStore::updateReadPersons(VQMessageObject& m, const QString& msgId) {
  const bool mine = m.getIsMySend();
  if (mine) {
    m.setIsRead(true);
    m.setIsSend(VQSendState::kDelivered);
  }
  m.setReadPersons(m.readPersons().value_or(0) + 1);
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET isSend=1, readPersons=ifnull(readPersons,0)+1%2 WHERE messageId=?")
                         .arg(msgTable(m.getTableName()), mine ? QStringLiteral(", isRead=1") : QString()),
                     {msgId});
}

bool VQMessageStore::queryIsRead(const VQMessageObject& m) {
  const QVariant v = VQSql::scalar(
      VQUserDb::currentDb(), QStringLiteral("SELECT isRead FROM %1 WHERE messageId=?").arg(msgTable(m.getTableName())),
      {m.messageId()});
  return v.toLongLong() != 0;
}

double VQMessageStore::queryReadTime(const VQMessageObject& m) {
  return VQSql::scalar(VQUserDb::currentDb(),
                       QStringLiteral("SELECT readTime FROM %1 WHERE messageId=?").arg(msgTable(m.getTableName())),
                       {m.messageId()})
      .toDouble();
}

std::vector<std::shared_ptr<VQUserObject>> VQMessageStore::readList(const VQMessageObject& m) {
  std::vector<std::shared_ptr<VQUserObject>> readers;
  if (myUserId().isEmpty()) return readers;
  const auto rows = VQSql::query(
      VQUserDb::currentDb(),
      QStringLiteral("SELECT * FROM %1 WHERE type=26 AND content=?").arg(msgTable(m.getTableName())), {m.messageId()});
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

void VQMessageStore::importHistory(const QVariantList& items, const QString& peerId) {
  for (const QVariant& v : items) {
    const QVariantMap item = v.toMap();
    auto m = std::make_shared<VQMessageObject>();
    if (peerId.size() < 16) {
      VQMessageCodec::fromXmlDict(*m, item);
    } else {
      VQMessageCodec::fromGroupXmlDict(*m, item);
      m->setIsGroup(true);
    }
    m->setToUserId(peerId);
    if (!m->isVisible() && m->type() != VQMessageType::kRead) continue;
    m->setIsRead(true);
    insert(*m, peerId);
  }
}
