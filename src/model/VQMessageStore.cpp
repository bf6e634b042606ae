#include "VQMessageStore.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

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

// Row numbers (messageNo) are never used twice in a conversation, also after its newest rows were
// deleted. Tables made before keep SQLite's AUTOINCREMENT for that; but every insert into such a
// table looks its counter up by walking SQLite's list of counters, one entry per table, so with
// thousands of conversations each insert paid thousands of steps. New tables have no AUTOINCREMENT:
// a new row takes the next number, counted in memory from the highest the table has and the
// highest it ever handed out. That second one is kept in this keyed table, ahead of use: before a
// number beyond it is given, it is moved kReservedNumbers further, in the same transaction as the
// row. Deleted rows and restarts lose no number that was used; a restart only skips what was
// reserved and not used.
constexpr qint64 kReservedNumbers = 1000;
const QString kSequenceTable = QStringLiteral("msgSequence");

bool createSequenceTable(SQLite::Database* db) {
  return VQSql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY NOT NULL, seq INTEGER "
                                        "NOT NULL) WITHOUT ROWID")
                             .arg(kSequenceTable));
}

// The table's name as SQLite's schema and msgSequence know it (unquoted).
QString plainTableName(const QString& peerId) { return QStringLiteral("msg_") + peerId; }

// True for a table made with AUTOINCREMENT (one made before); false for a new one, and when the
// table does not exist. Read from the connection's schema in memory.
bool hasAutoincrement(SQLite::Database* db, const QString& peerId) {
  int autoincrement = 0;
  const int rc = sqlite3_table_column_metadata(db->getHandle(), "main", plainTableName(peerId).toUtf8().constData(),
                                               "messageNo", nullptr, nullptr, nullptr, nullptr, &autoincrement);
  return rc == SQLITE_OK && autoincrement != 0;
}

// Index names start with "index_" so that they never meet a "msg_" table of another peer, and end
// in a suffix that no other index name ends in.
bool createTable(SQLite::Database* db, const QString& peerId) {
  const QString table = msgTable(peerId);
  // Without the indexes the duplicate test reads the whole conversation for every stored message
  // and every history page sorts the whole table. messageNo is the row id, unique by itself:
  // declared UNIQUE as well (as tables made before were), SQLite would keep a second index of the
  // same numbers and write a page of it for every message stored.
  return VQSql::exec(db, QStringLiteral(
                             "CREATE TABLE IF NOT EXISTS %1 (messageNo INTEGER PRIMARY KEY NOT NULL, "
                             "fromUserId VARCHAR, toUserId VARCHAR, content VARCHAR, timeSend DATETIME, "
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

// The store's statements on one conversation table, made once per table and connection.
struct TableStatements {
  QString known;       // a row with that messageId
  QString readBefore;  // a row with that content from that sender (room read notices)
  QString insert;      // into a table with AUTOINCREMENT
  QString insertNumbered;  // into a new table, its row number bound last
  QString highestRow;      // the highest number the table has

};

// What the store knows of the open connection: the conversation tables that exist (so that the
// DDL runs once per table and connection, not before every insert) and, per table, a version that
// every insert and delete moves on (the remembered page boundaries hold for one version).
struct Knowledge {
  int generation = -1;
  QSet<QString> tables;
  QSet<QString> autoincrementTables;  // of tables: those made before, with AUTOINCREMENT
  // Of the other tables: the number the next row takes, and the highest one reserved in msgSequence.
  struct Numbers {
    qint64 next = 1;
    qint64 reserved = 0;
  };
  QHash<QString, Numbers> numbers;
  bool sequenceTable = false;         // msgSequence made on this connection
  QHash<QString, quint64> versions;
  quint64 nextVersion = 1;
  // Per table: the key (timeSend, messageNo) of the oldest row of each history page read so far.
  struct Pages {
    quint64 version = 0;
    QHash<int, std::pair<QVariant, qint64>> ends;
  };
  QHash<QString, Pages> pages;
  QHash<QString, TableStatements> statements;
};

Knowledge& knowledge() {
  static Knowledge k;
  const int generation = VQUserDb::sharedInstance().generation();
  if (k.generation != generation) {
    k = Knowledge();
    k.generation = generation;
  }
  return k;
}

void changed(const QString& peerId) {
  Knowledge& k = knowledge();
  k.versions.insert(peerId, k.nextVersion++);
}

bool ensureSequenceTable(SQLite::Database* db) {
  Knowledge& k = knowledge();
  if (!k.sequenceTable) k.sequenceTable = createSequenceTable(db);
  return k.sequenceTable;
}

const TableStatements& statementsFor(const QString& peerId) {
  Knowledge& k = knowledge();
  auto it = k.statements.find(peerId);
  if (it != k.statements.end()) return it.value();
  const QString table = VQMessageStore::tableName(peerId);
  TableStatements t;
  t.known = QStringLiteral("SELECT 1 FROM %1 WHERE messageId=? LIMIT 1").arg(table);
  t.readBefore = QStringLiteral("SELECT 1 FROM %1 WHERE content=? AND fromUserId=? LIMIT 1").arg(table);
  const QString columns = QStringLiteral(
      "fromUserId, toUserId, content, type, messageId, timeSend, timeReceive, fileData, fileName, fileSize, "
      "location_x, location_y, timeLen, isRead, isSend, objectId, isReceive, isUpload, fromUserName, toUserName, "
      "isReadDel, fromId, toId, readPersons, readTime");
  const QString values = QStringLiteral("?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?");
  t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, values);
  t.insertNumbered = QStringLiteral("INSERT INTO %1 (%2, messageNo) VALUES (%3,?)").arg(table, columns, values);
  t.highestRow = QStringLiteral("SELECT ifnull(max(messageNo),0) FROM %1").arg(table);
  return k.statements.insert(peerId, t).value();
}

bool ensureTable(SQLite::Database* db, const QString& peerId) {
  Knowledge& k = knowledge();
  if (k.tables.contains(peerId)) return true;
  if (!createTable(db, peerId)) return false;
  k.numbers.remove(peerId);
  if (hasAutoincrement(db, peerId)) {
    k.autoincrementTables.insert(peerId);
  } else {
    k.autoincrementTables.remove(peerId);
    if (!ensureSequenceTable(db)) return false;
    const QVariant highest = VQSql::scalar(db, statementsFor(peerId).highestRow);
    if (!highest.isValid()) return false;
    Knowledge::Numbers n;
    n.reserved = VQSql::scalar(db, QStringLiteral("SELECT seq FROM %1 WHERE name=?").arg(kSequenceTable),
                               {plainTableName(peerId)})
                     .toLongLong();
    n.next = std::max(highest.toLongLong(), n.reserved) + 1;
    k.numbers.insert(peerId, n);
  }
  k.tables.insert(peerId);
  return true;
}

// The stored columns, in the order of kColumns.
enum Column {
  cMessageNo, cFromUserId, cToUserId, cContent, cTimeSend, cTimeReceive, cType, cMessageId, cFileName, cFileSize,
  cLocationX, cLocationY, cTimeLen, cIsRead, cIsSend, cObjectId, cIsReceive, cIsUpload, cFromUserName,
  cToUserName, cIsReadDel, cReadPersons, cReadTime, cColumnCount
};
const char* const kColumnNames[cColumnCount] = {
    "messageNo", "fromUserId", "toUserId", "content", "timeSend", "timeReceive", "type", "messageId",
    "fileName", "fileSize", "location_x", "location_y", "timeLen", "isRead", "isSend", "objectId",
    "isReceive", "isUpload", "fromUserName", "toUserName", "isReadDel", "readPersons", "readTime"};
const QString kColumns = [] {
  QStringList names;
  for (const char* name : kColumnNames) names << QLatin1String(name);
  return names.join(QStringLiteral(", "));
}();

std::optional<bool> flag(const std::optional<qint64>& v) {
  return v ? std::optional<bool>(*v != 0) : std::nullopt;
}
std::optional<int> int32(const std::optional<qint64>& v) { return v ? std::optional<int>(int(*v)) : std::nullopt; }

// A row read by column position, as a query of kColumns gives it.
struct ByPosition {
  const VQSql::Columns& c;
  QString text(Column i) const { return c.text(i); }
  std::optional<qint64> int64(Column i) const { return c.int64(i); }
  std::optional<double> real(Column i) const { return c.real(i); }
};
// A row read by column name from a map (the stored form fromRs() takes).
struct ByName {
  const QVariantMap& row;
  QString text(Column i) const { return VQRow::text(row, QLatin1String(kColumnNames[i])); }
  std::optional<qint64> int64(Column i) const { return VQRow::int64(row, QLatin1String(kColumnNames[i])); }
  std::optional<double> real(Column i) const { return VQRow::real(row, QLatin1String(kColumnNames[i])); }
};

// One stored row into a record. A download state of 0 (or none) loads as failed.
template <typename Row>
void fill(VQMessageObject& m, const Row& r) {
  m.setMessageNo(r.int64(cMessageNo));
  m.setFromUserId(r.text(cFromUserId));
  m.setToUserId(r.text(cToUserId));
  m.setContent(r.text(cContent));
  m.setTimeSend(r.real(cTimeSend));
  m.setTimeReceive(r.real(cTimeReceive));
  m.setType(int(r.int64(cType).value_or(0)));
  m.setMessageId(r.text(cMessageId));
  m.setFileName(r.text(cFileName));
  m.setFileSize(r.int64(cFileSize));
  m.setLocation_x(r.real(cLocationX));
  m.setLocation_y(r.real(cLocationY));
  m.setTimeLen(r.int64(cTimeLen));
  m.setIsRead(flag(r.int64(cIsRead)));
  m.setIsSend(int32(r.int64(cIsSend)));
  m.setObjectId(r.text(cObjectId));
  const auto receive = int32(r.int64(cIsReceive));
  m.setIsReceive(receive.value_or(0) == 0 ? std::optional<int>(VQReceiveState::kFailed) : receive);
  m.setIsUpload(flag(r.int64(cIsUpload)));
  m.setFromUserName(r.text(cFromUserName));
  m.setToUserName(r.text(cToUserName));
  m.setIsReadDel(flag(r.int64(cIsReadDel)));
  m.setReadPersons(r.int64(cReadPersons));
  m.setReadTime(r.real(cReadTime));
  m.setIsGroup(m.toUserId().size() > 12);
}

// sql names the table as %1 and selects its columns as %2 (kColumns).
VQMessageList fetchList(const QString& peerId, const QString& sql, const QVariantList& binds) {
  VQMessageList list;
  if (myUserId().isEmpty()) return list;
  VQSql::each(VQUserDb::currentDb(), sql.arg(msgTable(peerId), kColumns), binds, [&](const VQSql::Columns& c) {
    auto m = std::make_shared<VQMessageObject>();
    fill(*m, ByPosition{c});
    list.push_back(std::move(m));
  });
  return list;
}

// The rows of sql (with its own column list) read through a map, for the queries that select
// other columns than the stored ones.
VQMessageList fetchMapped(const QString& peerId, const QString& sql, const QVariantList& binds) {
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

void VQMessageStore::rolledBack() {
  Knowledge& k = knowledge();
  k.tables.clear();
  k.autoincrementTables.clear();
  k.numbers.clear();
  k.sequenceTable = false;
}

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
  const TableStatements& sql = statementsFor(tableId);
  std::optional<qint64> number;  // a new table's row number, set once the table is known
  // In the column order of the insert.
  const auto values = [&](VQSql::Binder& b) {
    b.text(1, m.fromUserId());
    b.text(2, m.toUserId());
    b.text(3, m.content());
    b.int64(4, m.type());
    b.text(5, m.messageId());
    b.real(6, m.timeSend());
    b.real(7, m.timeReceive());
    b.null(8);
    b.text(9, m.fileName());
    b.int64(10, m.fileSize());
    b.real(11, m.location_x());
    b.real(12, m.location_y());
    b.int64(13, m.timeLen());
    b.flag(14, m.isRead());
    b.int64(15, m.isSend());
    b.text(16, m.objectId());
    b.int64(17, m.isReceive());
    b.flag(18, m.isUpload());
    b.text(19, m.fromUserName());
    b.text(20, m.toUserName());
    b.flag(21, m.isReadDel());
    b.null(22);
    b.null(23);
    b.int64(24, m.readPersons());
    b.real(25, m.readTime());
    if (number) b.int64(26, number);
  };
  // The checks and the insert of one message; false when a statement failed.
  auto store = [&](VQStoreResult& result) {
    bool seen = false;
    if (!VQSql::each(db, sql.known, {m.messageId()},
                     [&](const VQSql::Columns&) { seen = true; }))
      return false;
    // A room hands every reader's notice to every member: one per reader and message is kept.
    if (!seen && m.type() == VQMessageType::kRead && m.getIsGroup() &&
        !VQSql::each(db, sql.readBefore, {m.content(), m.fromUserId()}, [&](const VQSql::Columns&) { seen = true; }))
      return false;
    if (seen) {
      result = VQStoreResult::Duplicate;
      return true;
    }
    Knowledge& k = knowledge();
    const auto numbers = k.numbers.find(tableId);
    number = numbers != k.numbers.end() ? std::optional<qint64>(numbers->next) : std::nullopt;
    if (number && *number > numbers->reserved) {
      const qint64 reserved = *number + kReservedNumbers - 1;
      if (!VQSql::exec(db,
                       QStringLiteral("INSERT INTO %1 (name, seq) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET "
                                      "seq=excluded.seq WHERE excluded.seq>seq")
                           .arg(kSequenceTable),
                       {plainTableName(tableId), reserved}))
        return false;
      numbers->reserved = reserved;
    }
    if (!VQSql::execBound(db, number ? sql.insertNumbered : sql.insert, values)) return false;
    if (number) ++numbers->next;
    result = VQStoreResult::Stored;
    return true;
  };
  const bool known = knowledge().tables.contains(tableId);
  if (!ensureTable(db, tableId)) return VQStoreResult::Failed;
  VQStoreResult result = VQStoreResult::Failed;
  bool ok = store(result);
  if (!ok && known) {
    // The table went since it was made on this connection, or a row was numbered past the
    // store's count: look at the table again, once.
    knowledge().tables.remove(tableId);
    ok = ensureTable(db, tableId) && store(result);
  }
  if (!ok) return VQStoreResult::Failed;
  if (!result.stored()) return result;
  changed(tableId);
  return VQStoreResult::Stored;
}

void VQMessageStore::readRow(VQMessageObject& m, const QVariantMap& row) { fill(m, ByName{row}); }

namespace {
// A conversation's history without read notices, newest first: (timeSend, messageNo) descending,
// rows without a send time last.
const QString kHistoryFilter = QStringLiteral("(fromUserId=? OR toUserId=?) AND type<>26");
const QString kNewestFirst = QStringLiteral(" ORDER BY timeSend DESC, messageNo DESC");

// The rows after the key (timeSend, messageNo) in that order, at most limit.
VQMessageList rowsAfter(const QString& peerId, const QVariant& timeSend, qint64 messageNo, int limit) {
  const QString select = QStringLiteral("SELECT %2 FROM %1 WHERE ") + kHistoryFilter;
  VQMessageList list;
  if (!timeSend.isNull()) {
    // A range on the (timeSend, messageNo) index: the rows before the key are never read.
    list = fetchList(peerId, select + QStringLiteral(" AND (timeSend, messageNo) < (?, ?)") + kNewestFirst +
                                 QStringLiteral(" LIMIT ?"),
                     {peerId, peerId, timeSend, messageNo, limit});
    if (int(list.size()) >= limit) return list;
    VQMessageList undated = fetchList(
        peerId, select + QStringLiteral(" AND timeSend IS NULL ORDER BY messageNo DESC LIMIT ?"),
        {peerId, peerId, limit - int(list.size())});
    list.insert(list.end(), undated.begin(), undated.end());
    return list;
  }
  return fetchList(peerId,
                   select + QStringLiteral(" AND timeSend IS NULL AND messageNo < ? ORDER BY messageNo DESC LIMIT ?"),
                   {peerId, peerId, messageNo, limit});
}
}  // namespace

VQMessageList VQMessageStore::page(const QString& peerId, int page) {
  if (myUserId().isEmpty() || page < 0) return {};
  SQLite::Database* db = VQUserDb::currentDb();
  if (!db) return {};
  Knowledge& k = knowledge();
  Knowledge::Pages& pages = k.pages[peerId];
  const quint64 version = k.versions.value(peerId, 0);
  if (pages.version != version) pages = Knowledge::Pages{version, {}};
  // The memory of boundaries stays small: a conversation read far back starts afresh.
  if (pages.ends.size() > 4096) pages.ends.clear();

  VQMessageList list;
  if (page == 0) {
    list = fetchList(peerId, QStringLiteral("SELECT %2 FROM %1 WHERE ") + kHistoryFilter + kNewestFirst +
                                 QStringLiteral(" LIMIT ?"),
                     {peerId, peerId, VQMessagePageSize});
  } else {
    // The page numbers stay the interface; each page starts after the last row of the one before.
    // A boundary not read yet is found on the index alone.
    std::pair<QVariant, qint64> end;
    const auto known = pages.ends.constFind(page - 1);
    if (known != pages.ends.constEnd()) {
      end = known.value();
    } else {
      bool found = false;
      VQSql::each(db,
                  QStringLiteral("SELECT timeSend, messageNo FROM %1 WHERE ").arg(msgTable(peerId)) + kHistoryFilter +
                      kNewestFirst + QStringLiteral(" LIMIT 1 OFFSET ?"),
                  {peerId, peerId, page * VQMessagePageSize - 1}, [&](const VQSql::Columns& c) {
                    found = true;
                    end = {c.isNull(0) ? QVariant() : c.value(0), c.int64(1).value_or(0)};
                  });
      if (!found) return {};
      pages.ends.insert(page - 1, end);
    }
    list = rowsAfter(peerId, end.first, end.second, VQMessagePageSize);
  }
  // Remember where this page ends: the next page starts there.
  if (int(list.size()) == VQMessagePageSize) {
    const VQMessagePtr& last = list.back();
    pages.ends.insert(page, {VQRow::bind(last->timeSend()), last->messageNo().value_or(0)});
  }
  std::reverse(list.begin(), list.end());
  return list;
}

VQMessageList VQMessageStore::all(const QString& peerId) {
  VQMessageList list = fetchList(
      peerId,
      QStringLiteral(
          "SELECT %2 FROM %1 WHERE (fromUserId=? OR toUserId=?) AND type<>26 ORDER BY timeSend DESC, messageNo DESC"),
      {peerId, peerId});
  std::reverse(list.begin(), list.end());
  return list;
}

VQMessageList VQMessageStore::images(const QString& peerId) {
  qInfo().noquote() << "fetchMessageListWithUser.begin";
  VQMessageList list =
      fetchList(peerId, QStringLiteral("SELECT %2 FROM %1 WHERE type=2 ORDER BY timeSend, messageNo"), {});
  qInfo().noquote() << "fetchMessageListWithUser.end";
  return list;
}

VQMessagePtr VQMessageStore::find(const QString& peerId, const QString& messageId) {
  if (peerId.isEmpty() || messageId.isEmpty()) return nullptr;
  VQMessageList list = fetchList(peerId, QStringLiteral("SELECT %2 FROM %1 WHERE messageId=? LIMIT 1"), {messageId});
  return list.empty() ? nullptr : list.front();
}

VQMessageList VQMessageStore::ownSending() {
  VQMessageList list;
  if (myUserId().isEmpty()) return list;
  const auto tables = VQSql::query(
      VQUserDb::currentDb(),
      QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'msg\\_%' ESCAPE '\\'"));
  if (!tables) return list;
  for (const QVariantMap& t : *tables) {
    const QString peerId = t.value(QStringLiteral("name")).toString().mid(4);
    const VQMessageList rows = fetchList(
        peerId, QStringLiteral("SELECT %2 FROM %1 WHERE fromUserId=? AND isSend=? ORDER BY timeSend, messageNo"),
        {myUserId(), VQSendState::kSending});
    list.insert(list.end(), rows.begin(), rows.end());
  }
  return list;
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
                   QStringLiteral("SELECT %2 FROM %1 WHERE type IN (") + marks.join(QLatin1Char(',')) +
                       QStringLiteral(") ORDER BY timeSend DESC, messageNo DESC LIMIT 20 OFFSET ?*20"),
                   binds);
}

VQMessageList VQMessageStore::blogSummary() {
  return fetchMapped(kBlogAccount,
                   QStringLiteral("SELECT objectId, type, sum(timeLen) AS timeLen FROM %1 GROUP BY objectId, type "
                                  "ORDER BY objectId DESC LIMIT 1"),
                   {});
}

VQMessageList VQMessageStore::search(const QString& peerId, const QString& text) {
  return fetchList(peerId,
                   QStringLiteral("SELECT %2 FROM %1 WHERE type=1 AND content LIKE ? ESCAPE '\\' ORDER BY timeSend DESC, "
                                  "messageNo DESC"),
                   {VQSql::likeContaining(text)});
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
  changed(m.getTableName());
  return updateRow(m.getTableName(), QStringLiteral("content=?, type=?"), {m.content(), m.type()}, m.messageId());
}

bool VQMessageStore::updateFromUserName(const VQMessageObject& m) {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET fromUserName=? WHERE fromUserId=?").arg(msgTable(m.objectId())),
                     {m.content(), m.fromUserId()});
}

namespace {
// Deletes rows of a conversation (where names them, or all).
bool deleteRows(const QString& peerId, const QString& where, const QVariantList& binds) {
  changed(peerId);
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(), QStringLiteral("DELETE FROM %1%2").arg(msgTable(peerId), where), binds);
}
}  // namespace

bool VQMessageStore::deleteMessage(const VQMessageObject& m) {
  return deleteRows(m.getTableName(), QStringLiteral(" WHERE messageId=?"), {m.messageId()});
}

bool VQMessageStore::deleteAll(const VQMessageObject& m) { return deleteRows(m.getTableName(), QString(), {}); }

bool VQMessageStore::deleteWithFromUser(const QString& fromUserId, const QString& roomId) {
  return deleteRows(roomId, QStringLiteral(" WHERE fromUserId=?"), {fromUserId});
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
