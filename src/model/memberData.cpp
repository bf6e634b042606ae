/*
 * Reads group members from server JSON and keeps them in one table per room inside the current
 * user's database. Row operations and queries first pass through memberDb, which creates the
 * room's table when it is absent, so a room needs no separate setup. The room id picks the table,
 * and getDataFromDict does not set it, so the caller assigns roomId before insert, update, remove
 * or a name search. The fetches and searches go through doFetch, which turns rows into fresh
 * shared records.
 */
#include "memberData.h"

#include "VQJsonValue.h"
#include "VQNumber.h"
#include "VQRow.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"

namespace {
// Gives the database with the room's table in place, or null when the table could not be created;
// callers take null as failure or as an empty result.
SQLite::Database* memberDb(const QString& roomId) {
  SQLite::Database* db = VQUserDb::currentDb();
  return memberData::checkTableCreatedInDb(roomId) ? db : nullptr;
}
}  // namespace

QString memberData::tableName(const QString& roomId) { return VQSql::quoted(QStringLiteral("member_") + roomId); }

// A missing number becomes 0, so role holds 0 here rather than staying unset, and insert later
// turns that into kMember. The card name and room id keep their former values.
void memberData::getDataFromDict(const QJsonObject& d) {
  using namespace VQJsonValue;
  userId = int64(d, QStringLiteral("userId")).value_or(0);
  userNickName = text(d, QStringLiteral("nickname"));
  sub = int32(d, QStringLiteral("sub")).value_or(0);
  role = int32(d, QStringLiteral("role")).value_or(0);
  talkTime = double(int64(d, QStringLiteral("talkTime")).value_or(0));
  active = double(int64(d, QStringLiteral("active")).value_or(0));
  createTime = double(int64(d, QStringLiteral("createTime")).value_or(0));
  updateTime = double(int64(d, QStringLiteral("updateTime")).value_or(0));
  offlineNoPushMsg = int32(d, QStringLiteral("offlineNoPushMsg")).value_or(0);
}

// IF NOT EXISTS makes repeated calls harmless. createTime has text affinity in SQLite, so ORDER BY
// compares it as text; that matches numeric order while the values have the same number of digits.
bool memberData::checkTableCreatedInDb(const QString& roomId) {
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (userId INTEGER PRIMARY KEY NOT NULL UNIQUE, "
                                    "roomId VARCHAR, userName VARCHAR, cardName VARCHAR, role INTEGER, "
                                    "createTime VARCHAR)")
                         .arg(tableName(roomId)));
}

bool memberData::insert() {
  SQLite::Database* db = memberDb(roomId);
  if (!db) return false;
  // A stored row wins: the insert stops here, so a repeated member list from the server leaves the
  // stored names and role as they are.
  if (VQSql::scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE userId=?").arg(tableName(roomId)), {userId}).isValid())
    return false;
  // This changes the record as well as the row, and it guarantees that *role below holds a value.
  if (role.value_or(0) == 0) role = VQMemberRole::kMember;
  // The nickname is bound twice because it also serves as the first card name.
  if (VQSql::exec(db,
                  QStringLiteral("INSERT INTO %1 (roomId, userId, userName, cardName, role, createTime) "
                                 "VALUES (?,?,?,?,?,?)")
                      .arg(tableName(roomId)),
                  {roomId, userId, userNickName, userNickName, *role, VQNumber::toInt64(createTime)}))
    return true;
  update();
  return false;
}

bool memberData::update() {
  SQLite::Database* db = memberDb(roomId);
  // userId is bound twice, once as a column value and once to find the row.
  return db && VQSql::exec(db,
                           QStringLiteral("UPDATE %1 SET roomId=?, userId=?, userName=?, cardName=?, role=?, "
                                          "createTime=? WHERE userId=?")
                               .arg(tableName(roomId)),
                           {roomId, userId, userNickName, cardName, VQRow::bind(role), VQNumber::toInt64(createTime), userId});
}

bool memberData::remove() {
  SQLite::Database* db = memberDb(roomId);
  return db && VQSql::exec(db, QStringLiteral("DELETE FROM %1 WHERE userId=?").arg(tableName(roomId)), {userId});
}

memberList memberData::doFetch(const QString& sql, const QString& roomId, const QVariantList& binds) {
  memberList list;
  SQLite::Database* db = memberDb(roomId);
  if (!db) return list;
  // The table name goes in before the values are bound, so a percent sign in a bound text is not
  // taken for a placeholder.
  const auto rows = VQSql::query(db, sql.arg(tableName(roomId)), binds);
  if (!rows) return list;
  for (const auto& row : *rows) {
    auto m = std::make_shared<memberData>();
    m->userId = VQRow::int64(row, QStringLiteral("userId")).value_or(0);
    m->roomId = VQRow::text(row, QStringLiteral("roomId"));
    m->userNickName = VQRow::text(row, QStringLiteral("userName"));
    m->cardName = VQRow::text(row, QStringLiteral("cardName"));
    m->role = VQRow::int32(row, QStringLiteral("role"));
    m->createTime = VQRow::real(row, QStringLiteral("createTime")).value_or(0);
    list.push_back(std::move(m));
  }
  return list;
}

memberList memberData::fetchAllMembers(const QString& roomId) {
  return doFetch(QStringLiteral("SELECT * FROM %1"), roomId);
}

memberList memberData::fetchAllMembers(const QString& roomId, bool sortByName) {
  if (sortByName)
    return doFetch(QStringLiteral("SELECT * FROM %1 WHERE userId<>? ORDER BY cardName"), roomId,
                   {VQUserDefaults::myUserId()});
  // Roles sort by number: owner (1), admin (2), then member (3), with createTime deciding between
  // equal roles.
  return doFetch(QStringLiteral("SELECT * FROM %1 ORDER BY role, createTime"), roomId);
}

// The match is on the whole card name; when several members share it, one of them is returned, and
// null when there is none.
memberPtr memberData::searchMemberByName(const QString& name) const {
  const memberList found = doFetch(QStringLiteral("SELECT * FROM %1 WHERE cardName=? LIMIT 1"), roomId, {name});
  return found.empty() ? nullptr : found.front();
}

memberList memberData::searchMemberByFilter(const QString& text, const QString& roomId) {
  const QString pattern = VQSql::likeContaining(text);
  // The C++ literal yields a single backslash in SQL, which makes a following percent sign or
  // underscore in the pattern literal. The same pattern is bound once per column.
  return doFetch(QStringLiteral("SELECT * FROM %1 WHERE userName LIKE ? ESCAPE '\\' OR cardName LIKE ? ESCAPE '\\'"), roomId,
                 {pattern, pattern});
}
