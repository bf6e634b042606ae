/*
 * Moves contacts, rooms and system accounts between the "friend" table, server JSON and records in
 * memory. The list queries differ in their WHERE text and bound values; they meet in
 * fetchFriendRows, which adds the sort order, and doFetch turns the rows into records. Incoming
 * data takes the other way: a getDataFromDict or copyFrom method fills the record, and a separate
 * call such as insertFriend or insert stores it. The single-column updates find their row by
 * userId, so the id and the new value must be in the record first. A small side table,
 * "telePhone", keeps phone numbers with a time.
 */
#include "VQUserObject.h"

#include <QDebug>

#include "VQClock.h"
#include "VQConstant.h"
#include "VQJsonValue.h"
#include "VQMessageObject.h"
#include "VQRow.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "memberData.h"
#include "resumeBaseData.h"

namespace {
// Appended straight after a WHERE text, so the leading space is needed. Higher status values come
// first, and within one status the latest timeCreate.
const QString kOrder = QStringLiteral(" ORDER BY status DESC, timeCreate DESC");
const QString kPersons = QStringLiteral("companyId=0 AND roomFlag=0");

const QString& myUserId() { return VQUserDefaults::myUserId(); }

// Returned by reference so that setCurrentPositionSource can replace the function. It is empty
// until then, and callers must test it before calling.
std::function<std::pair<double, double>()>& positionSource() {
  static std::function<std::pair<double, double>()> source;
  return source;
}
}  // namespace

VQUserPtr VQUserObject::sharedInstance() {
  static const VQUserPtr instance = std::make_shared<VQUserObject>();
  return instance;
}

// The two fields stay changed in the record after the call, whatever the insert returns.
bool VQUserObject::insert() {
  roomFlag = 0;
  companyId = 0;
  return VQUserBaseObj::insert();
}

// Calls the base insert directly, because this class's own insert() would set roomFlag back to 0.
bool VQUserObject::insertRoom() {
  roomFlag = 1;
  companyId = 0;
  status = VQFriendStatus::kFriend;
  return VQUserBaseObj::insert();
}

VQUserList VQUserObject::doFetch(const QString& sql, const QVariantList& binds) const {
  return fetchAs<VQUserObject>(sql, binds);
}

// The where text goes into the SQL as it is, so values belong in binds, in the order of their
// question marks.
VQUserList VQUserObject::fetchFriendRows(const QString& where, const QVariantList& binds) const {
  return doFetch(QStringLiteral("SELECT * FROM friend WHERE ") + where + kOrder, binds);
}

// The parentheses matter: AND binds tighter than OR in SQL, so without them the person filter
// would apply to the last status alone.
VQUserList VQUserObject::fetchAllFriendsFromLocal() const {
  return fetchFriendRows(QStringLiteral("(status=? OR status=?) AND ") + kPersons,
                         {VQFriendStatus::kSystemVisible, VQFriendStatus::kFriend});
}

VQUserList VQUserObject::fetchAllFriendsOrNotFromLocal() const {
  return fetchFriendRows(QStringLiteral("(status=? OR status=? OR status=?) AND ") + kPersons,
                         {VQFriendStatus::kBlack, VQFriendStatus::kFollow, VQFriendStatus::kFriend});
}

VQUserList VQUserObject::fetchAllRoomsFromLocal() const {
  return fetchFriendRows(QStringLiteral("roomFlag=1 AND companyId=0"));
}

VQUserList VQUserObject::fetchAllUserFromLocal() const {
  return fetchFriendRows(QStringLiteral("status=? AND ") + kPersons + QStringLiteral(" AND userId<>?"),
                         {VQFriendStatus::kFriend, myUserId()});
}

// Matches any status below kNone, and has no person filter, so room and company rows with such a
// status are listed too.
VQUserList VQUserObject::fetchAllBlackFromLocal() const { return fetchFriendRows(QStringLiteral("status<?"), {VQFriendStatus::kNone}); }

VQUserList VQUserObject::fetchFriendsFromLocalWhereLike(const QString& text) const {
  // The C++ literal '\\' reaches SQLite as one backslash, which must be the character
  // likeContaining escapes with. The pattern is bound last because its question mark comes last.
  return fetchFriendRows(QStringLiteral("(status=? OR status=?) AND ") + kPersons +
                             QStringLiteral(" AND userNickname LIKE ? ESCAPE '\\'"),
                         {VQFriendStatus::kSystemVisible, VQFriendStatus::kFriend, VQSql::likeContaining(text)});
}

VQUserList VQUserObject::fetchBlackFromLocalWhereLike(const QString& text) const {
  return fetchFriendRows(QStringLiteral("status<? AND userNickname LIKE ? ESCAPE '\\'"),
                         {VQFriendStatus::kNone, VQSql::likeContaining(text)});
}

VQUserList VQUserObject::fetchAllCompanyFromLocal() const {
  return fetchFriendRows(QStringLiteral("companyId>0 AND roomFlag=0 AND userId<>?"), {myUserId()});
}

// Differs from fetchAllUserFromLocal in the status alone: kFollow instead of kFriend.
VQUserList VQUserObject::fetchAllPayFromLocal() const {
  return fetchFriendRows(QStringLiteral("status=? AND ") + kPersons + QStringLiteral(" AND userId<>?"),
                         {VQFriendStatus::kFollow, myUserId()});
}

VQUserPtr VQUserObject::getUserById(const QString& id) const {
  const auto rows = VQSql::query(VQUserDb::currentDb(), QStringLiteral("SELECT * FROM friend WHERE userId=?"), {id});
  // A failed query and an empty result both end here as null, so the caller cannot tell them
  // apart.
  if (!rows || rows->empty()) return nullptr;
  auto u = std::make_shared<VQUserObject>();
  userFromDataset(*u, rows->front());
  return u;
}

QString VQUserObject::getUserNameWithUserId(const QString& id) {
  if (id.isNull()) return QString();
  const QVariant v =
      VQSql::scalar(VQUserDb::currentDb(), QStringLiteral("SELECT userNickname FROM friend WHERE userId=?"), {id});
  return VQRow::isAbsent(v) ? QString() : v.toString();
}

// Negative counts are left out: 3, -1 and 2 give 5. With no matching row, SQL's sum is NULL, which
// toInt turns into 0.
int VQUserObject::getNewTotal() const {
  return VQSql::scalar(VQUserDb::currentDb(), QStringLiteral("SELECT sum(newMsgs) FROM friend WHERE newMsgs>0"))
      .toInt();
}

// Looks the contact up by userId, then either inserts the whole record or touches the status
// column alone, so a stored nickname or unread count survives a sync.
void VQUserObject::insertFriend() {
  SQLite::Database* db = VQUserDb::currentDb();
  // A first sync on a new database finds no table yet.
  checkTableCreatedInDb(db);
  const QVariantMap row = storedRow(db, userId);
  if (row.isEmpty()) {
    // Not insert(), which would set companyId to 0 and lose the one read from the server's entry.
    insertRow(db);
    return;
  }
  // An unchanged status costs no write, which matters when a whole friend list is synced.
  if (VQRow::int32(row, QStringLiteral("status")) == status) return;
  const bool ok =
      VQSql::exec(db, QStringLiteral("UPDATE friend SET status=? WHERE userId=?"), {VQRow::bind(status), userId});
  qInfo().noquote() << QStringLiteral("insertFriend: status of %1 updated: %2").arg(userId).arg(ok);
}

void VQUserObject::createSystemFriend() {
  struct SystemRow {
    const QString& id;
    const char* nicknameKey;
    int status;
    const char* contentKey;
  };
  const SystemRow rows[] = {
      {VQSystemAccount::kSystem, "VQUserObject_SysMessage", VQFriendStatus::kSystemVisible, "VQUserObject_Wealcome"},
      {VQSystemAccount::kNewFriend, "VQNewFriendVC_NewFirend", VQFriendStatus::kSystemVisible, "VQUserObject_Friend"},
      {VQSystemAccount::kBusiness, "VQUserObject_BusinessMessage", VQFriendStatus::kSystemHidden, nullptr},
  };
  SQLite::Database* db = VQUserDb::currentDb();
  // One record serves all the rows, so each pass must set or clear whatever the pass before left
  // in it.
  auto u = std::make_shared<VQUserObject>();
  for (const SystemRow& r : rows) {
    u->userId = r.id;
    u->userNickname = VQConstant::L(QString::fromLatin1(r.nicknameKey));
    u->status = r.status;
    u->content = r.contentKey ? VQConstant::L(QString::fromLatin1(r.contentKey)) : QString();
    u->timeSend = VQClock::nowSeconds();
    // Written on both paths, so that the rows stay person rows (the contacts list asks for
    // roomFlag 0) and keep the time they were first made.
    u->roomFlag = 0;
    u->companyId = 0;
    if (u->haveTheUser()) {
      // The stored creation time is read back into the record before update(), in place of the
      // previous pass's value.
      u->timeCreate = VQRow::real(u->storedRow(db, r.id), QStringLiteral("timeCreate"));
      u->update();
    } else {
      // Without this, a missing row that follows an existing one created at 100 would be inserted
      // with 100 as its own time.
      u->timeCreate.reset();
      u->insert();
    }
  }
}

// A column name cannot be a bound value, so it is pasted into the SQL and must be a fixed name
// from the code. An UPDATE that matches no row is no error in SQL, so true does not prove that a
// row changed.
bool VQUserObject::updateColumn(const QString& column, const QVariant& value) {
  SQLite::Database* db = VQUserDb::currentDb();
  checkTableCreatedInDb(db);
  return VQSql::exec(db, QStringLiteral("UPDATE %1 SET %2=? WHERE userId=?").arg(quotedTable(), column),
                     {value, userId});
}

bool VQUserObject::updateTopTime() { return updateColumn(QStringLiteral("topTime"), VQRow::bind(topTime)); }
bool VQUserObject::updateGroupInvalid() {
  return updateColumn(QStringLiteral("groupStatus"), VQRow::bind(groupStatus));
}
bool VQUserObject::updateUserNickname() { return updateColumn(QStringLiteral("userNickname"), userNickname); }
bool VQUserObject::updateLastInput() { return updateColumn(QStringLiteral("lastInput"), lastInput); }

bool VQUserObject::updateNewMsgsTo0() {
  return VQSql::exec(VQUserDb::currentDb(), QStringLiteral("UPDATE friend SET newMsgs=0"));
}

// The notice goes out before the row is deleted. The record made here carries the id and otherwise
// default values.
void VQUserObject::deleteUserAndMsg(const QString& id) {
  auto u = std::make_shared<VQUserObject>();
  u->userId = id;
  u->notifyDelFriend();
  u->deleteUser();
  // A message from me to the contact names the contact's conversation table.
  VQMessageObject m;
  m.setFromUserId(myUserId());
  m.setToUserId(id);
  m.deleteAll();
}

// Fields the profile does not supply are cleared first, so a reused record keeps no old message
// data. Status and blacklist come from the nested "friends" object; when that is missing, toObject
// gives an empty one and the lookups in it find nothing.
void VQUserObject::getDataFromDict(const QJsonObject& d) {
  using namespace VQJsonValue;
  type.reset();
  content = QString();
  timeSend.reset();
  msgsNew.reset();
  timeCreate = VQClock::nowSeconds();
  roomFlag = 0;
  const QJsonObject friends = d.value(QStringLiteral("friends")).toObject();
  status = int32(friends, QStringLiteral("status"));
  isBeenBlack = flag(friends, QStringLiteral("isBeenBlack"));
  // Must follow the line that reads status: an entry with status 2 and blacklist true ends as
  // kBlack.
  if (flag(friends, QStringLiteral("blacklist")).value_or(false)) status = VQFriendStatus::kBlack;
  userId = idText(d, QStringLiteral("userId"));
  const QString remark = text(friends, QStringLiteral("remarkName"));
  // An empty remark leaves the record's earlier remarkName in place.
  if (!remark.isEmpty()) remarkName = remark;
  userNickname = text(d, QStringLiteral("nickname"));
  userDescription = text(d, QStringLiteral("description"));
  companyId = int32(d, QStringLiteral("companyId"));
  companyName = text(d.value(QStringLiteral("company")).toObject(), QStringLiteral("name"));
  telephone = text(d, QStringLiteral("telephone"));
  password = text(d, QStringLiteral("password"));
  userType = text(d, QStringLiteral("userType"));
  const auto born = int64(d, QStringLiteral("birthday"));
  // A birthday that cannot be read stays unset instead of becoming 0, which would be a real date.
  birthday = born ? std::optional<double>(double(*born)) : std::nullopt;
  sex = int32(d, QStringLiteral("sex"));
  countryId = int32(d, QStringLiteral("countryId"));
  provinceId = int32(d, QStringLiteral("provinceId"));
  cityId = int32(d, QStringLiteral("cityId"));
  areaId = int32(d, QStringLiteral("areaId"));
  fansCount = int32(d, QStringLiteral("fansCount"));
  attCount = int32(d, QStringLiteral("attCount"));
  level = int32(d, QStringLiteral("level"));
  vip = int32(d, QStringLiteral("vip"));
  model = text(d, QStringLiteral("model"));
  osVersion = text(d, QStringLiteral("osVersion"));
  serialNumber = text(d, QStringLiteral("serialNumber"));
  location = text(d, QStringLiteral("location"));
  const QJsonObject login = d.value(QStringLiteral("loginLog")).toObject();
  latitude = real(login, QStringLiteral("latitude"));
  longitude = real(login, QStringLiteral("longitude"));
  offlineNoPushMsg = int32(friends, QStringLiteral("offlineNoPushMsg"));
}

// Here the fields lie flat in the entry, the contact's id is "toUserId", and the creation time
// comes from the server instead of the local clock.
void VQUserObject::getDataFromDictSmall(const QJsonObject& d) {
  using namespace VQJsonValue;
  type.reset();
  content = QString();
  timeSend.reset();
  msgsNew.reset();
  roomFlag = 0;
  timeCreate = real(d, QStringLiteral("createTime"));
  status = int32(d, QStringLiteral("status"));
  // A missing "blacklist" compares unequal to 1, so the status just read stands.
  if (int32(d, QStringLiteral("blacklist")) == 1) status = VQFriendStatus::kBlack;
  userId = idText(d, QStringLiteral("toUserId"));
  // The presence of the key decides, not its content: with remarkName "" and toNickname "Bo" the
  // nickname becomes "", not "Bo".
  if (d.contains(QStringLiteral("remarkName"))) {
    userNickname = text(d, QStringLiteral("remarkName"));
    if (userNickname.isNull()) userNickname = QStringLiteral("");
  } else {
    userNickname = text(d, QStringLiteral("toNickname"));
  }
  // The person queries ask for companyId=0, which a NULL column never matches, so a missing value
  // has to become 0.
  companyId = int32(d, QStringLiteral("companyId")).value_or(0);
}

void VQUserObject::copyFromResume(const resumeBaseData& r) {
  telephone = r.telephone;
  userNickname = r.name;
  birthday = r.birthday;
  sex = r.sex ? 1 : 0;
  countryId = r.countryId;
  provinceId = r.provinceId;
  cityId = r.cityId;
  areaId = r.areaId;
  // Calling an empty std::function throws, hence the test; without a source the record keeps its
  // old coordinates.
  if (positionSource()) {
    const auto [lat, lon] = positionSource()();
    latitude = lat;
    longitude = lon;
  }
}

void VQUserObject::copyFromRoomMember(const memberData& m) {
  userId = QString::number(m.userId);
  userNickname = m.userNickName;
}

// The base class's function of the same name is hidden by this one, so the call has to be
// qualified.
VQUserPtr VQUserObject::userFromDictionary(const QVariantMap& dict) {
  auto u = std::make_shared<VQUserObject>();
  VQUserBaseObj::userFromDictionary(*u, dict);
  return u;
}

// The table has no unique constraint; insertPhone does its own check for duplicates.
bool VQUserObject::checkPhoneTableCreatedInDb(SQLite::Database* db) const {
  return VQSql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS 'telePhone' (phone VARCHAR, time DATETIME)"));
}

// A missing time reads as 0 and a failed query gives an empty map. Should a phone occur twice, the
// row read last wins.
QMap<QString, double> VQUserObject::getPhoneDic() const {
  SQLite::Database* db = VQUserDb::currentDb();
  checkPhoneTableCreatedInDb(db);
  QMap<QString, double> phones;
  if (const auto rows = VQSql::query(db, QStringLiteral("SELECT * FROM telePhone")))
    for (const auto& row : *rows)
      phones.insert(VQRow::text(row, QStringLiteral("phone")), VQRow::real(row, QStringLiteral("time")).value_or(0));
  return phones;
}

// A known phone counts as success and keeps its first time: storing "555" with 10 and then with 20
// leaves 10.
bool VQUserObject::insertPhone(const QString& phone, double time) const {
  SQLite::Database* db = VQUserDb::currentDb();
  checkPhoneTableCreatedInDb(db);
  if (VQSql::scalar(db, QStringLiteral("SELECT 1 FROM telePhone WHERE phone=?"), {phone}).isValid()) return true;
  return VQSql::exec(db, QStringLiteral("INSERT INTO telePhone (phone, time) VALUES (?,?)"), {phone, time});
}

// Passing an empty function removes the source again.
void VQUserObject::setCurrentPositionSource(std::function<std::pair<double, double>()> source) {
  positionSource() = std::move(source);
}
