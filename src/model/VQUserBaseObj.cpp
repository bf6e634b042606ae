/*
 * Maps a contact or conversation entry to a row of the table named by tableName and back. Writes
 * take the current database, make sure the table exists, and bind the fields as they stand, an
 * absent one as NULL. Rows come back either as maps by column name or by position through
 * storedColumns(), and both routes must fill the fields alike. Dictionaries are a third form,
 * carrying fewer fields. The class also sends a message to the entry's user and posts the entry to
 * observers.
 */
#include "VQUserBaseObj.h"

#include <QSet>

#include "VQClock.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRow.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"



// These counters start at 0 rather than absent. insertRow() names their columns, so the 0 is
// stored and the table's DEFAULT does not apply: a fresh object writes status 0, not 1.
VQUserBaseObj::VQUserBaseObj()
    : tableName(QStringLiteral("friend")), msgsNew(0), status(0), companyId(0), groupStatus(0) {}

VQUserBasePtr VQUserBaseObj::sharedInstance() {
  static const VQUserBasePtr instance = std::make_shared<VQUserBaseObj>();
  return instance;
}

QString VQUserBaseObj::quotedTable() const { return VQSql::quoted(tableName); }

bool VQUserBaseObj::checkTableCreatedInDb(SQLite::Database* db) const {
  // Once per table and connection: a CREATE TABLE run again, even on a table that exists, walks
  // every table of the schema, and with thousands of conversations that walk cost more than the
  // statements it comes before (every list read and every message's sender test).
  struct Made {
    int generation = -1;
    SQLite::Database* db = nullptr;
    QSet<QString> tables;
  };
  // One record shared by all objects. A new generation or a different connection empties it; the
  // pointer alone would not do, because a new connection can get the address of a closed one.
  static Made made;
  const int generation = VQUserDb::sharedInstance().generation();
  if (made.generation != generation || made.db != db) made = Made{generation, db, {}};
  if (made.tables.contains(tableName)) return true;
  const bool ok = VQSql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (userId VARCHAR PRIMARY KEY NOT NULL "
                                        "UNIQUE, userNickname VARCHAR, userDescription VARCHAR, userHead VARCHAR, "
                                        "roomFlag INTEGER DEFAULT 0, content VARCHAR, type INTEGER, timeSend "
                                        "DATETIME, timeCreate DATETIME, newMsgs INTEGER, status INTEGER DEFAULT 1, "
                                        "companyId INTEGER, isMySend INTEGER, roomId VARCHAR, showRead INTEGER, "
                                        "lastInput VARCHAR, topTime DATETIME, groupStatus INTEGER DEFAULT 0)")
                             .arg(quotedTable()));
  // Only a success is remembered, so a failed CREATE is tried again at the next call.
  if (ok) made.tables.insert(tableName);
  return ok;
}

// An empty map means either that no row has this id or that the query failed; the caller cannot
// tell which.
QVariantMap VQUserBaseObj::storedRow(SQLite::Database* db, const QString& id) const {
  const auto rows = VQSql::query(db, QStringLiteral("SELECT * FROM %1 WHERE userId=?").arg(quotedTable()), {id});
  return rows && !rows->empty() ? rows->front() : QVariantMap();
}

std::vector<QVariantMap> VQUserBaseObj::queryRows(const QString& sql, const QVariantList& binds) const {
  SQLite::Database* db = VQUserDb::currentDb();
  checkTableCreatedInDb(db);
  // With a null database or an SQL error query() gives nullopt, which reaches the caller as an
  // empty list.
  auto rows = VQSql::query(db, sql, binds);
  return rows ? std::move(*rows) : std::vector<QVariantMap>();
}

// The 18 values are bound by position, so their order must follow the column list in the text; a
// new column has to be added to both at the same place.
bool VQUserBaseObj::insertRow(SQLite::Database* db) const {
  return VQSql::exec(db,
                     QStringLiteral("INSERT INTO %1 (userId, userNickname, userDescription, userHead, roomFlag, "
                                    "timeCreate, newMsgs, status, companyId, type, content, isMySend, roomId, "
                                    "timeSend, lastInput, showRead, topTime, groupStatus) "
                                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                         .arg(quotedTable()),
                     {userId, userNickname, userDescription, userHead, VQRow::bind(roomFlag), VQRow::bind(timeCreate),
                      VQRow::bind(msgsNew), VQRow::bind(status), VQRow::bind(companyId), VQRow::bind(type), content, VQRow::bind(isMySend), roomId,
                      VQRow::bind(timeSend), lastInput, VQRow::bind(showRead), VQRow::bind(topTime), VQRow::bind(groupStatus)});
}

bool VQUserBaseObj::insert() {
  SQLite::Database* db = VQUserDb::currentDb();
  checkTableCreatedInDb(db);
  if (!timeCreate) timeCreate = VQClock::nowSeconds();
  if (!timeSend) timeSend = VQClock::nowSeconds();
  // userId is the primary key, so an entry already stored makes the INSERT fail on the constraint,
  // and the row is updated instead. That failure is logged, but VQStoreHealth does not count a
  // constraint code.
  if (insertRow(db)) return true;
  return update();
}

// lastInput and topTime are not in the statement, so the stored row keeps them whatever this
// object holds. True means the statement ran, even when no row had this userId.
bool VQUserBaseObj::update() {
  SQLite::Database* db = VQUserDb::currentDb();
  checkTableCreatedInDb(db);
  if (!timeSend) timeSend = VQClock::nowSeconds();
  // Tests for an absent value, not for zero: without it NULL would be bound.
  if (!companyId) companyId = 0;
  return VQSql::exec(db,
                     QStringLiteral("UPDATE %1 SET userNickname=?, userDescription=?, userHead=?, roomFlag=?, "
                                    "type=?, companyId=?, content=?, timeCreate=?, status=?, isMySend=?, "
                                    "newMsgs=?, timeSend=?, roomId=?, showRead=?, groupStatus=? WHERE userId=?")
                         .arg(quotedTable()),
                     {userNickname, userDescription, userHead, VQRow::bind(roomFlag), VQRow::bind(type), VQRow::bind(companyId), content,
                      VQRow::bind(timeCreate), VQRow::bind(status), VQRow::bind(isMySend), VQRow::bind(msgsNew), VQRow::bind(timeSend), roomId,
                      VQRow::bind(showRead), VQRow::bind(groupStatus), userId});
}

bool VQUserBaseObj::haveTheUser() const {
  SQLite::Database* db = VQUserDb::currentDb();
  checkTableCreatedInDb(db);
  // Asked for every message received: a test of the key, no row read.
  bool found = false;
  // A failed query leaves found false, so an error reads the same as an unknown user.
  VQSql::each(db, QStringLiteral("SELECT 1 FROM %1 WHERE userId=? LIMIT 1").arg(quotedTable()), {userId},
              [&found](const VQSql::Columns&) { found = true; });
  return found;
}

// Short ids whose leading number is below 10100 are protected. "10099" gives 10099 and is
// protected; "10100" is not. "abc" gives 0 and is protected, as is an empty id, while an id of 16
// or more characters never is, even if it starts with a letter.
bool VQUserBaseObj::isProtectedId(const QString& userId) {
  // The leading integer value, 0 for text that does not start with digits.
  qint64 leading = 0;
  for (const QChar c : userId) {
    // Stopping once the limit is reached keeps a long run of digits from overflowing: the largest
    // value possible is 10099 * 10 + 9 = 100999.
    if (!c.isDigit() || leading >= 10100) break;
    leading = leading * 10 + c.digitValue();
  }
  return leading < 10100 && userId.size() < 16;
}

bool VQUserBaseObj::deleteUser() {
  // A protected id answers false without touching the database, just as a failed statement does.
  if (isProtectedId(userId)) return false;
  SQLite::Database* db = VQUserDb::currentDb();
  checkTableCreatedInDb(db);
  return VQSql::exec(db, QStringLiteral("DELETE FROM %1 WHERE userId=?").arg(quotedTable()), {userId});
}

// Clears the unread count and the last-message columns but keeps the row. This object's own fields
// are not changed.
bool VQUserBaseObj::reset() {
  SQLite::Database* db = VQUserDb::currentDb();
  checkTableCreatedInDb(db);
  return VQSql::exec(db, QStringLiteral("UPDATE friend SET newMsgs=0, content=NULL, type=NULL, timeSend=NULL "
                                        "WHERE userId=?"),
                     {userId});
}

// tableName, lastInput and topTime are not copied: this object keeps its own.
void VQUserBaseObj::loadFromObject(const VQUserBaseObj& o) {
  userId = o.userId;
  userNickname = o.userNickname;
  userHead = o.userHead;
  userDescription = o.userDescription;
  roomFlag = o.roomFlag;
  timeCreate = o.timeCreate;
  msgsNew = o.msgsNew;
  status = o.status;
  companyId = o.companyId;
  type = o.type;
  content = o.content;
  timeSend = o.timeSend;
  isMySend = o.isMySend;
  roomId = o.roomId;
  showRead = o.showRead;
  groupStatus = o.groupStatus;
}

// Overwrites each field it reads, so a row from a narrower SELECT makes the fields of the missing
// columns absent. msgsNew is stored under the name newMsgs.
void VQUserBaseObj::userFromDataset(VQUserBaseObj& t, const QVariantMap& row) {
  using namespace VQRow;
  t.userId = text(row, QStringLiteral("userId"));
  t.roomId = text(row, QStringLiteral("roomId"));
  t.userNickname = text(row, QStringLiteral("userNickname"));
  t.userHead = text(row, QStringLiteral("userHead"));
  t.userDescription = text(row, QStringLiteral("userDescription"));
  t.lastInput = text(row, QStringLiteral("lastInput"));
  t.timeCreate = real(row, QStringLiteral("timeCreate"));
  t.timeSend = real(row, QStringLiteral("timeSend"));
  t.topTime = real(row, QStringLiteral("topTime"));
  t.roomFlag = int32(row, QStringLiteral("roomFlag"));
  t.msgsNew = int32(row, QStringLiteral("newMsgs"));
  t.status = int32(row, QStringLiteral("status"));
  t.companyId = int32(row, QStringLiteral("companyId"));
  t.type = int32(row, QStringLiteral("type"));
  t.content = text(row, QStringLiteral("content"));
  t.isMySend = flag(row, QStringLiteral("isMySend"));
  t.showRead = flag(row, QStringLiteral("showRead"));
  t.groupStatus = int32(row, QStringLiteral("groupStatus"));
}

namespace {
// In the order of storedColumns().
enum StoredColumn {
  // Counting starts at 0, so cUserId reads column 0 and cGroupStatus column 17. A name inserted
  // here but not in the column text would shift every later field.
  cUserId, cRoomId, cUserNickname, cUserHead, cUserDescription, cLastInput, cTimeCreate, cTimeSend, cTopTime,
  cRoomFlag, cNewMsgs, cStatus, cCompanyId, cType, cContent, cIsMySend, cShowRead, cGroupStatus
};
// NULL stays absent, and a value too large is clamped: 3000000000 becomes 2147483647.
std::optional<int> int32(const std::optional<qint64>& v) {
  return v ? std::optional<int>(VQNumber::toInt32(*v)) : std::nullopt;
}
std::optional<bool> flag(const std::optional<qint64>& v) { return v ? std::optional<bool>(*v != 0) : std::nullopt; }
}  // namespace

// A SELECT whose rows go to userFromColumns() must begin with exactly this list. Naming the
// columns fixes their positions, which SELECT * would leave to the table's own order.
const QString& VQUserBaseObj::storedColumns() {
  static const QString columns = QStringLiteral(
      "userId, roomId, userNickname, userHead, userDescription, lastInput, timeCreate, timeSend, topTime, roomFlag, "
      "newMsgs, status, companyId, type, content, isMySend, showRead, groupStatus");
  return columns;
}

// Gives the same fields as userFromDataset() without building a map per row; a field added to one
// belongs in the other.
void VQUserBaseObj::userFromColumns(VQUserBaseObj& t, const VQSql::Columns& c) {
  t.userId = c.text(cUserId);
  t.roomId = c.text(cRoomId);
  t.userNickname = c.text(cUserNickname);
  t.userHead = c.text(cUserHead);
  t.userDescription = c.text(cUserDescription);
  t.lastInput = c.text(cLastInput);
  t.timeCreate = c.real(cTimeCreate);
  t.timeSend = c.real(cTimeSend);
  t.topTime = c.real(cTopTime);
  t.roomFlag = int32(c.int64(cRoomFlag));
  t.msgsNew = int32(c.int64(cNewMsgs));
  t.status = int32(c.int64(cStatus));
  t.companyId = int32(c.int64(cCompanyId));
  t.type = int32(c.int64(cType));
  t.content = c.text(cContent);
  t.isMySend = flag(c.int64(cIsMySend));
  t.showRead = flag(c.int64(cShowRead));
  t.groupStatus = int32(c.int64(cGroupStatus));
}

void VQUserBaseObj::userFromDictionary(VQUserBaseObj& t, const QVariantMap& d) {
  using namespace VQRow;
  // Without a userId key t is left untouched. Otherwise a key that is missing makes its field
  // absent, even one the constructor had set to 0, while content, lastInput and topTime are not
  // read and stay as they were.
  if (d.isEmpty() || !d.contains(QStringLiteral("userId"))) return;
  t.userId = text(d, QStringLiteral("userId"));
  t.roomId = text(d, QStringLiteral("roomId"));
  t.userHead = text(d, QStringLiteral("userHead"));
  t.userDescription = text(d, QStringLiteral("userDescription"));
  t.userNickname = text(d, QStringLiteral("userNickname"));
  t.msgsNew = int32(d, QStringLiteral("newMsgs"));
  t.timeCreate = real(d, QStringLiteral("timeCreate"));
  t.roomFlag = int32(d, QStringLiteral("roomFlag"));
  t.status = int32(d, QStringLiteral("status"));
  t.companyId = int32(d, QStringLiteral("companyId"));
  t.type = int32(d, QStringLiteral("type"));
  t.timeSend = real(d, QStringLiteral("timeSend"));
  t.isMySend = flag(d, QStringLiteral("isMySend"));
  t.showRead = flag(d, QStringLiteral("showRead"));
  t.groupStatus = int32(d, QStringLiteral("groupStatus"));
}

QVariantMap VQUserBaseObj::toDictionary() const {
  QVariantMap d;
  // Overloading picks the form by type: a null QString or empty optional adds no key, and a bool
  // goes in as 1 or 0. An empty but non-null text is still inserted.
  auto put = [&d](const char* key, const auto& v) { VQRow::insertPresent(d, QString::fromLatin1(key), v); };
  put("userId", userId);
  put("userNickname", userNickname);
  put("userDescription", userDescription);
  put("userHead", userHead);
  put("roomFlag", roomFlag);
  put("newMsgs", msgsNew);
  put("timeSend", timeSend);
  put("status", status);
  put("content", content);
  put("type", type);
  put("timeCreate", timeCreate);
  put("isMySend", isMySend);
  put("roomId", roomId);
  put("showRead", showRead);
  put("groupStatus", groupStatus);
  return d;
}

QString VQUserBaseObj::doSendMsg(int msgType, const QString& text) {
  auto& defaults = VQUserDefaults::standard();
  auto m = std::make_shared<VQMessageObject>();
  m->setFromUserId(defaults.stringForKey(VQDefaultsKey::myUserId));
  m->setFromUserName(defaults.stringForKey(VQDefaultsKey::myUserNickname));
  m->setToUserId(userId);
  m->setToUserName(userNickname);
  m->setContent(text);
  m->setFileName(userHead);
  m->setType(msgType);
  m->setTimeSend(VQClock::nowSeconds());
  m->setIsSend(VQSendState::kSending);
  m->setMsgId();
  // With no current sender nothing is sent, yet the caller still gets the message's id.
  if (VQMessageSender* sender = VQMessageSender::current()) sender->sendMessage(m, QString());
  return m->messageId();
}

// Observers need a shared_ptr. An object not owned by one, such as a local variable, has no weak
// reference to lock, so a copy is handed out, and later changes to the original do not show in it.
VQUserBasePtr VQUserBaseObj::self() {
  if (VQUserBasePtr p = weak_from_this().lock()) return p;
  return std::make_shared<VQUserBaseObj>(*this);
}

// Only announces the removal; the row itself goes through deleteUser().
void VQUserBaseObj::notifyDelFriend() {
  VQNotificationCenter::defaultCenter().post(VQNote::kDeleteUserNotifaction, self());
}

// Posts the entry as it is now and writes nothing to the table.
void VQUserBaseObj::notifyNewFriend() {
  VQNotificationCenter::defaultCenter().post(VQNote::xmppNewFriendNotifaction, self());
}
