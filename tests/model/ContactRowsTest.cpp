#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "NotificationSpy.h"
#include "StoreFixture.h"
#include "VQConstant.h"
#include "VQMsgAndUserObject.h"
#include "VQNotificationNames.h"
#include "VQUserObject.h"

namespace {
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

VQUserPtr person(const QString& id, int status, double timeCreate = 0) {
  auto u = std::make_shared<VQUserObject>();
  u->userId = id;
  u->userNickname = QStringLiteral("name ") + id;
  u->status = status;
  if (timeCreate != 0) u->timeCreate = timeCreate;
  return u;
}
}  // namespace

class ContactRows : public StoreTest {};

TEST_F(ContactRows, FirstInsertStoresEveryColumnAndStampsMissingTimes) {
  auto u = person("30000001", 2);
  u->userHead = QStringLiteral("head.jpg");
  u->lastInput = QStringLiteral("draft");
  ASSERT_TRUE(u->insert());
  ASSERT_TRUE(u->timeCreate.has_value());
  EXPECT_DOUBLE_EQ(*u->timeCreate, clock.now());
  const QVariantMap row = friendRow("30000001");
  EXPECT_EQ(row.value("userHead").toString(), "head.jpg");
  EXPECT_EQ(row.value("lastInput").toString(), "draft");
  EXPECT_DOUBLE_EQ(row.value("timeCreate").toDouble(), clock.now());
  EXPECT_DOUBLE_EQ(row.value("timeSend").toDouble(), clock.now());
  // Absent fields are NULL: the column defaults never apply.
  EXPECT_FALSE(row.value("topTime").isValid());
  EXPECT_FALSE(row.value("type").isValid());
}

TEST_F(ContactRows, InsertOfAStoredIdUpdatesButKeepsLastInputAndTopTime) {
  auto first = person("30000001", 1);
  first->lastInput = QStringLiteral("draft");
  first->topTime = 1700000100.5;
  ASSERT_TRUE(first->insert());
  auto second = person("30000001", 2);
  second->userNickname = QStringLiteral("renamed");
  second->userHead = QStringLiteral("new.jpg");
  ASSERT_TRUE(second->insert());
  const QVariantMap row = friendRow("30000001");
  EXPECT_EQ(row.value("userNickname").toString(), "renamed");
  EXPECT_EQ(row.value("userHead").toString(), "new.jpg");
  EXPECT_EQ(row.value("status").toInt(), 2);
  EXPECT_EQ(row.value("lastInput").toString(), "draft");
  EXPECT_DOUBLE_EQ(row.value("topTime").toDouble(), 1700000100.5);
}

TEST_F(ContactRows, UpdateWritesZeroForAMissingCompanyIdAndNowForAMissingSendTime) {
  ASSERT_TRUE(person("30000001", 2)->insert());
  VQUserBaseObj plain;
  plain.userId = QStringLiteral("30000001");
  plain.companyId.reset();
  clock.advance(60);
  ASSERT_TRUE(plain.update());
  const QVariantMap row = friendRow("30000001");
  EXPECT_EQ(row.value("companyId").toLongLong(), 0);
  EXPECT_DOUBLE_EQ(row.value("timeSend").toDouble(), clock.now());
  EXPECT_FALSE(row.value("userNickname").isValid());  // every column is rewritten
}

TEST_F(ContactRows, DeleteSparesShortIdsBelow10100Only) {
  const struct {
    const char* id;
    bool deleted;
  } cases[] = {
      {"10000", false},
      {"10001", false},
      {"10099", false},
      {"10100", true},
      {"999", false},
      {"abc", false},               // no leading digits: value 0
      {"000000000000001", false},   // 15 characters
      {"0000000000000001", true},   // 16 characters, whatever the value
      {"0123456789abcdef0123456789abcdef", true},  // a room JID
      {"30000001", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(person(c.id, 2)->insert()) << c.id;
    VQUserBaseObj row;
    row.userId = QString::fromLatin1(c.id);
    EXPECT_EQ(row.deleteUser(), c.deleted) << c.id;
    EXPECT_EQ(friendRow(c.id).isEmpty(), c.deleted) << c.id;
  }
}

TEST_F(ContactRows, SystemRowsStayListedAfterTheSecondStart) {
  auto& system = *VQUserObject::sharedInstance();
  system.createSystemFriend();
  const double firstStart = clock.now();
  // A conversation happened on "10000" in between.
  VQSql::exec(db(), "UPDATE friend SET newMsgs=5, content='news', type=1 WHERE userId='10000'");
  clock.advance(3600);
  system.createSystemFriend();

  QStringList listed = ids(system.fetchAllFriendsFromLocal());
  listed.sort();
  EXPECT_EQ(listed, QStringList({"10000", "10001"}));
  const struct {
    const char* id;
    const char* nickname;
    int status;
    const char* content;
  } rows[] = {{"10000", "VQUserObject_SysMessage", 8, "VQUserObject_Wealcome"},
              {"10001", "VQNewFriendVC_NewFirend", 8, "VQUserObject_Friend"},
              {"10002", "VQUserObject_BusinessMessage", 9, nullptr}};
  for (const auto& r : rows) {
    const QVariantMap row = friendRow(r.id);
    EXPECT_EQ(row.value("userNickname").toString(), VQConstant::L(r.nickname)) << r.id;
    EXPECT_EQ(row.value("status").toInt(), r.status) << r.id;
    EXPECT_EQ(row.value("content").toString(), r.content ? VQConstant::L(r.content) : QString()) << r.id;
    EXPECT_EQ(row.value("newMsgs").toInt(), 0) << r.id;
    EXPECT_FALSE(row.value("type").isValid()) << r.id;
    EXPECT_EQ(row.value("roomFlag").toInt(), 0) << r.id;
    EXPECT_TRUE(row.value("roomFlag").isValid()) << r.id;
    EXPECT_EQ(row.value("companyId").toInt(), 0) << r.id;
    EXPECT_DOUBLE_EQ(row.value("timeSend").toDouble(), clock.now()) << r.id;
    EXPECT_DOUBLE_EQ(row.value("timeCreate").toDouble(), firstStart) << r.id;
  }
  // "10002" has no summary, so only the two visible accounts are conversations.
  QStringList recent;
  for (const auto& pair : VQMessageObject::sharedInstance()->fetchRecentChat()) recent << pair->user->userId;
  recent.sort();
  EXPECT_EQ(recent, QStringList({"10000", "10001"}));
}

TEST_F(ContactRows, FriendSyncWorksOnANewDatabaseAndChangesOnlyTheStatusOfAStoredRow) {
  auto synced = person("30000001", 1);
  synced->userHead = QStringLiteral("h.jpg");
  synced->insertFriend();
  QVariantMap row = friendRow("30000001");
  ASSERT_FALSE(row.isEmpty());
  EXPECT_EQ(row.value("userHead").toString(), "h.jpg");
  EXPECT_FALSE(row.value("timeCreate").isValid());  // the sync fills no times

  VQSql::exec(db(), "UPDATE friend SET content='last line', topTime=5 WHERE userId='30000001'");
  auto again = person("30000001", 2);
  again->userNickname = QStringLiteral("server name");
  again->insertFriend();
  row = friendRow("30000001");
  EXPECT_EQ(row.value("status").toInt(), 2);
  EXPECT_EQ(row.value("userNickname").toString(), "name 30000001");
  EXPECT_EQ(row.value("content").toString(), "last line");
  EXPECT_EQ(row.value("topTime").toInt(), 5);
}

TEST_F(ContactRows, ListQueriesSelectAndOrderTheirRows) {
  auto& q = *VQUserObject::sharedInstance();
  EXPECT_TRUE(q.fetchAllFriendsFromLocal().empty());
  EXPECT_TRUE(q.fetchAllBlackFromLocal().empty());

  person("30000001", 2, 100)->insert();
  person("30000002", 2, 300)->insert();
  person("30000003", 1, 200)->insert();
  person("30000004", -1, 50)->insert();
  person(kMe, 2, 400)->insert();
  auto company = person("30000005", 2, 500);
  company->insert();
  VQSql::exec(db(), "UPDATE friend SET companyId=7 WHERE userId='30000005'");
  auto room = person("0123456789abcdef0123456789abcdef", 0, 600);
  room->insertRoom();

  EXPECT_EQ(ids(q.fetchAllFriendsFromLocal()), QStringList({kMe, "30000002", "30000001"}));
  EXPECT_EQ(ids(q.fetchAllUserFromLocal()), QStringList({"30000002", "30000001"}));
  EXPECT_EQ(ids(q.fetchAllFriendsOrNotFromLocal()), QStringList({kMe, "30000002", "30000001", "30000003", "30000004"}));
  EXPECT_EQ(ids(q.fetchAllBlackFromLocal()), QStringList({"30000004"}));
  EXPECT_EQ(ids(q.fetchAllRoomsFromLocal()), QStringList({"0123456789abcdef0123456789abcdef"}));
  EXPECT_EQ(ids(q.fetchAllCompanyFromLocal()), QStringList({"30000005"}));
  EXPECT_EQ(ids(q.fetchAllPayFromLocal()), QStringList({"30000003"}));
  EXPECT_EQ(ids(q.fetchFriendsFromLocalWhereLike("30000002")), QStringList({"30000002"}));
  EXPECT_TRUE(q.fetchFriendsFromLocalWhereLike("' OR 1=1 --").empty());
  // A typed wildcard matches only itself: no nickname holds one.
  for (const char* wildcard : {"%", "_", "\\"}) {
    EXPECT_TRUE(q.fetchFriendsFromLocalWhereLike(wildcard).empty()) << wildcard;
    EXPECT_TRUE(q.fetchBlackFromLocalWhereLike(wildcard).empty()) << wildcard;
  }
  EXPECT_EQ(ids(q.fetchBlackFromLocalWhereLike("30000004")), QStringList({"30000004"}));
  EXPECT_EQ(VQUserObject::getUserNameWithUserId("30000003"), "name 30000003");
  EXPECT_TRUE(VQUserObject::getUserNameWithUserId("nobody").isNull());
  EXPECT_EQ(q.getUserById("nobody"), nullptr);
  EXPECT_EQ(q.getUserById("30000003")->status, 1);
}

TEST_F(ContactRows, SingleColumnUpdatesAndUnreadTotals) {
  auto u = person("30000001", 2);
  u->insert();
  person("30000002", 2)->insert();
  VQSql::exec(db(), "UPDATE friend SET newMsgs=3 WHERE userId='30000001'");
  VQSql::exec(db(), "UPDATE friend SET newMsgs=4 WHERE userId='30000002'");
  EXPECT_EQ(u->getNewTotal(), 7);
  u->topTime = 42.5;
  u->groupStatus = VQGroupStatus::kRemoved;
  u->userNickname = QStringLiteral("n");
  u->lastInput = QStringLiteral("typed");
  EXPECT_TRUE(u->updateTopTime() && u->updateGroupInvalid() && u->updateUserNickname() && u->updateLastInput());
  const QVariantMap row = friendRow("30000001");
  EXPECT_DOUBLE_EQ(row.value("topTime").toDouble(), 42.5);
  EXPECT_EQ(row.value("groupStatus").toInt(), 1);
  EXPECT_EQ(row.value("userNickname").toString(), "n");
  EXPECT_EQ(row.value("lastInput").toString(), "typed");
  EXPECT_TRUE(VQUserObject::updateNewMsgsTo0());
  EXPECT_EQ(u->getNewTotal(), 0);
  VQSql::exec(db(), "UPDATE friend SET content='x', type=1 WHERE userId='30000001'");
  EXPECT_TRUE(u->reset());
  EXPECT_FALSE(friendRow("30000001").value("content").isValid());
}

TEST_F(ContactRows, ProfileReaderTakesTheRelationAndLeavesMissingKeysEmpty) {
  VQUserObject u;
  u.remarkName = QStringLiteral("kept");
  u.content = QStringLiteral("old summary");
  u.getDataFromDict(json(R"({"userId": 30000001, "nickname": "Ann", "birthday": 946684800, "sex": 1,
      "company": {"name": "ACME"}, "loginLog": {"latitude": 22.5, "longitude": 113.25},
      "friends": {"status": 2, "blacklist": true, "isBeenBlack": 1, "remarkName": "", "offlineNoPushMsg": 1}})"));
  EXPECT_EQ(u.userId, "30000001");
  EXPECT_EQ(u.userNickname, "Ann");
  EXPECT_EQ(u.status, -1);
  EXPECT_EQ(u.isBeenBlack, true);
  EXPECT_EQ(u.remarkName, "kept");
  EXPECT_EQ(u.birthday, 946684800.0);
  EXPECT_EQ(u.sex, 1);
  EXPECT_EQ(u.companyName, "ACME");
  EXPECT_EQ(u.longitude, 113.25);
  EXPECT_EQ(u.offlineNoPushMsg, 1);
  EXPECT_TRUE(u.content.isNull());
  EXPECT_TRUE(u.userDescription.isNull());
  EXPECT_FALSE(u.countryId.has_value());
  EXPECT_EQ(u.roomFlag, 0);
  EXPECT_EQ(u.timeCreate, clock.now());
}

TEST_F(ContactRows, FriendListEntryReaderPrefersTheRemarkNameEvenWhenEmpty) {
  VQUserObject a;
  a.getDataFromDictSmall(json(R"({"toUserId": 30000002, "toNickname": "Bob", "remarkName": "",
                                 "status": 2, "blacklist": 1, "createTime": 1600000000})"));
  EXPECT_EQ(a.userId, "30000002");
  EXPECT_TRUE(a.userNickname.isEmpty());
  EXPECT_FALSE(a.userNickname.isNull());
  EXPECT_EQ(a.status, -1);
  EXPECT_EQ(a.companyId, 0);
  EXPECT_EQ(a.timeCreate, 1600000000.0);
  VQUserObject b;
  b.getDataFromDictSmall(json(R"({"toUserId": 30000003, "toNickname": "Cy", "status": 1, "companyId": 4})"));
  EXPECT_EQ(b.userNickname, "Cy");
  EXPECT_EQ(b.companyId, 4);
}

TEST_F(ContactRows, DictionaryFormLeavesAbsentFieldsOutAndNeedsAUserId) {
  auto u = person("30000001", 2, 100);
  u->showRead.reset();
  const QVariantMap d = u->toDictionary();
  EXPECT_FALSE(d.contains("showRead"));
  EXPECT_FALSE(d.contains("companyId"));
  EXPECT_EQ(d.value("newMsgs").toInt(), 0);
  const VQUserPtr back = VQUserObject::userFromDictionary(d);
  EXPECT_EQ(back->userId, "30000001");
  EXPECT_EQ(back->timeCreate, 100.0);
  EXPECT_FALSE(back->companyId.has_value());  // a missing key empties the field

  VQUserObject untouched;
  untouched.userNickname = QStringLiteral("stays");
  VQUserBaseObj::userFromDictionary(untouched, {{"userNickname", "other"}});
  EXPECT_EQ(untouched.userNickname, "stays");
}

TEST_F(ContactRows, DeletingAContactRemovesItsRowAndConversationButASystemRowStays) {
  NotificationSpy spy({VQNote::kDeleteUserNotifaction});
  person("30000001", 2)->insert();
  ASSERT_TRUE(received("30000001", VQMessageType::kText)->insert());
  VQUserObject::sharedInstance()->createSystemFriend();
  auto request = received("30000002", 500);
  ASSERT_TRUE(request->insert());  // friend-protocol messages live in "10001"
  ASSERT_EQ(messageCount("10001"), 1);

  VQUserObject::deleteUserAndMsg("30000001");
  VQUserObject::deleteUserAndMsg("10001");
  EXPECT_TRUE(friendRow("30000001").isEmpty());
  EXPECT_EQ(messageCount("30000001"), 0);
  EXPECT_FALSE(friendRow("10001").isEmpty());
  EXPECT_EQ(messageCount("10001"), 0);
  const auto posted = spy.objects<VQUserBasePtr>(VQNote::kDeleteUserNotifaction);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0]->userId, "30000001");
}

TEST_F(ContactRows, FriendProtocolSendGoesToTheSenderAndStoresNothing) {
  auto u = person("30000001", 1);
  u->userHead = QStringLiteral("me.jpg");
  const QString id = u->doSendMsg(500, QStringLiteral("let us be friends"));
  ASSERT_EQ(sender.sent.size(), 1u);
  const auto& [m, room] = sender.sent[0];
  EXPECT_TRUE(room.isNull());
  EXPECT_EQ(m->messageId(), id);
  EXPECT_EQ(id.size(), 32);
  EXPECT_EQ(m->fromUserId(), kMe);
  EXPECT_EQ(m->fromUserName(), kMyName);
  EXPECT_EQ(m->toUserId(), "30000001");
  EXPECT_EQ(m->toUserName(), "name 30000001");
  EXPECT_EQ(m->fileName(), "me.jpg");
  EXPECT_EQ(m->type(), 500);
  EXPECT_EQ(m->isSend(), 0);
  EXPECT_EQ(m->timeSend(), clock.now());
  EXPECT_EQ(messageCount("10001"), 0);
}

TEST_F(ContactRows, TelephoneTableRemembersEachNumberOnce) {
  auto& u = *VQUserObject::sharedInstance();
  EXPECT_TRUE(u.getPhoneDic().isEmpty());
  EXPECT_TRUE(u.insertPhone("13800000000", 100.5));
  EXPECT_TRUE(u.insertPhone("13800000000", 200));
  EXPECT_TRUE(u.insertPhone("13900000000", 300));
  const auto phones = u.getPhoneDic();
  EXPECT_EQ(phones.size(), 2);
  EXPECT_DOUBLE_EQ(phones.value("13800000000"), 100.5);
}

TEST_F(ContactRows, StoreOperationsWithoutASignedInUserChangeNothing) {
  VQUserDefaults::standard().removeObjectForKey(VQDefaultsKey::myUserId);
  auto u = person("30000001", 2);
  EXPECT_FALSE(u->insert());
  EXPECT_FALSE(u->haveTheUser());
  EXPECT_TRUE(VQUserObject::sharedInstance()->fetchAllFriendsFromLocal().empty());
}
