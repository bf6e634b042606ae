/*
 * Exercises a chat room record, the table of its members and the pictures drawn for it. A service
 * answer goes into a room, which keeps a member list in memory, writes the members to the room's
 * table and asks the image cache for their avatars. The fixture swaps in a cache that holds
 * requests back, a fixed avatar address and plain coloured pictures, so results can be checked by
 * address and by pixel. These replacements are installed through static setters, so they must be
 * in place before a room is used and cleared afterwards.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLabel>

#include "StoreFixture.h"
#include "VQConstant.h"
#include "VQImageCache.h"
#include "VQUserObject.h"
#include "memberData.h"
#include "roomData.h"

namespace {
// A "room/get" data object as the service sends it.
const char* kRoomGetAnswer = R"({
  "id": "5f1a2b3c4d5e6f7a8b9c0d1e", "roomId": "ignored", "jid": "0123456789abcdef0123456789abcdef",
  "name": "Hikers", "desc": "weekend walks", "subject": "", "nickname": "Ann",
  "notice": {"text": "", "userId": 30000001, "time": 1690000000},
  "userId": 30000001, "countryId": 86, "provinceId": 440000, "cityId": 440300, "areaId": 0,
  "category": 0, "maxUserSize": 1000, "userSize": 99, "longitude": 113.25, "latitude": 22.5,
  "showRead": 1, "isLook": 0, "createTime": 1690000000, "updateTime": 1690000500,
  "members": [
    {"userId": 30000001, "nickname": "Ann", "role": 1, "sub": 1, "talkTime": 0, "active": 1690000400,
     "createTime": 1690000000, "updateTime": 1690000000, "offlineNoPushMsg": 0},
    {"userId": 30000002, "nickname": "Bob", "role": 3, "sub": 1, "createTime": 1690000100},
    {"userId": 30000003, "nickname": "Cy", "sub": 1, "createTime": 1690000200}
  ]
})";

QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// One flat colour lets a single pixel identify the picture even after it has been scaled into a
// group picture.
QImage solid(QColor c) {
  QImage i(10, 10, QImage::Format_ARGB32);
  i.fill(c);
  return i;
}

// Answers nothing until the test says so; records every load.
class FakeImageCache : public VQImageCache {
 public:
  // Keeps the callback with its request, so a test can report results later and in an order it
  // chooses.
  struct Load {
    QUrl url;
    bool retryFailed;
    Done done;
  };
  void setImageWithURL(QObject*, const QUrl&, const QImage&) override {}
  // Taking the callback without calling it leaves the room waiting, which is what makes the
  // intermediate picture observable.
  void loadImage(const QUrl& url, QObject*, Done done, bool retryFailed, const QSize&) override {
    loads.push_back({url, retryFailed, std::move(done)});
  }
  void removeImage(const QUrl&) override {}
  QStringList urls() const {
    QStringList out;
    for (const auto& l : loads) out << l.url.toString();
    return out;
  }
  std::vector<Load> loads;
};

QColor pixel(const QLabel& label, int x, int y) { return label.pixmap(Qt::ReturnByValue).toImage().pixelColor(x, y); }
}  // namespace

class Rooms : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    VQImageCache::setCurrent(&cache);
    roomData::setAvatarBaseUrlSource([] { return QStringLiteral("https://avatars.example/"); });
    // Blue marks the group placeholder, gray the default head and black any other name, so an
    // unexpected picture is noticed.
    roomData::setNamedImageSource([](const QString& name) {
      return solid(name == "groupImage" ? Qt::blue : name == "userhead" ? Qt::gray : Qt::black);
    });
  }
  void TearDown() override {
    // The sources outlive a test body, and one test installs a lambda that refers to a local
    // counter. Clearing them here keeps such a lambda from being called by a later test.
    roomData::setAvatarBaseUrlSource(nullptr);
    roomData::setNamedImageSource(nullptr);
    StoreTest::TearDown();
  }
  // The assertion ends just this helper on failure; the calling test goes on.
  void storeMember(const QString& room, qint64 id) {
    memberData m;
    m.roomId = room;
    m.userId = id;
    m.userNickName = QString::number(id);
    ASSERT_TRUE(m.insert());
  }
  FakeImageCache cache;
};

TEST_F(Rooms, RecordedRoomAnswerFillsTheRecordAndStoresItsMembers) {
  roomData room;
  room.getDataFromDict(parse(kRoomGetAnswer));
  // The answer carries both "id" and "roomId", and "id" wins.
  EXPECT_EQ(room.roomId, "5f1a2b3c4d5e6f7a8b9c0d1e");
  EXPECT_EQ(room.roomJid, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(room.name, "Hikers");
  EXPECT_EQ(room.userNickName, "Ann");
  EXPECT_EQ(room.note, VQConstant::L("VQ_NotAch"));  // the notice's text is empty
  EXPECT_EQ(room.userId, 30000001);
  EXPECT_EQ(room.maxCount, 1000);
  EXPECT_EQ(room.cityId, 440300);
  EXPECT_DOUBLE_EQ(room.longitude, 113.25);
  EXPECT_TRUE(room.showRead);
  EXPECT_FALSE(room.isLook);
  EXPECT_DOUBLE_EQ(room.createTime, 1690000000);
  EXPECT_EQ(room.getCurCount(), 3);  // the list's length, not "userSize"
  ASSERT_EQ(room.members.size(), 3u);
  EXPECT_EQ(room.members[1]->userNickName, "Bob");
  EXPECT_EQ(room.members[2]->role, VQMemberRole::kMember);  // no role given
  EXPECT_EQ(room.getMember("30000001")->role, VQMemberRole::kOwner);
  EXPECT_EQ(room.getMember("30000009"), nullptr);

  // Reading the table back shows that parsing the answer also saved the members, with no separate
  // insert by the caller.
  const memberList stored = memberData::fetchAllMembers(room.roomId);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2]->role, VQMemberRole::kMember);
  // The card name is filled from the nickname, as the answer has no card name of its own.
  EXPECT_EQ(stored[2]->cardName, "Cy");
  EXPECT_EQ(stored[2]->roomId, room.roomId);
  EXPECT_DOUBLE_EQ(stored[2]->createTime, 1690000200);
  // The members' avatars are brought into the cache.
  EXPECT_EQ(cache.urls(), QStringList({"https://avatars.example/avatar/t/1/30000001.jpg",
                                       "https://avatars.example/avatar/t/2/30000002.jpg",
                                       "https://avatars.example/avatar/t/3/30000003.jpg"}));
}

TEST_F(Rooms, MembersKeepTheirFirstStoredNicknameWhileTheListFollowsTheServer) {
  roomData room;
  room.getDataFromDict(parse(kRoomGetAnswer));
  QJsonObject again = parse(kRoomGetAnswer);
  QJsonArray members = again.value("members").toArray();
  QJsonObject bob = members[1].toObject();
  bob["nickname"] = "Robert";
  // Qt's JSON values are copies, so the changed member has to go back into the array, and the
  // array into the object, before parsing.
  members[1] = bob;
  again["members"] = members;
  room.getDataFromDict(again);
  EXPECT_EQ(room.members[1]->userNickName, "Robert");
  // The second answer replaces the list in memory, but the existing row keeps "Bob".
  EXPECT_EQ(memberData::fetchAllMembers(room.roomId)[1]->userNickName, "Bob");
}

TEST_F(Rooms, CreatorIdIsTakenOnlyWhenItHasNoLetter) {
  const struct {
    QVariant userId;
    qint64 expected;
  } cases[] = {{"30000005", 30000005}, {30000006, 30000006}, {"0123456789abcdef0123456789abcdef", 7}};
  for (const auto& c : cases) {
    roomData room;
    // The preset 7 shows whether the field was touched: the hexadecimal text contains letters and
    // leaves it as it was, while digits replace it as text or as a number.
    room.userId = 7;
    room.getDataFromDict(QVariantMap{{"roomId", "r"}, {"userId", c.userId}});
    EXPECT_EQ(room.userId, c.expected) << c.userId.toString().toStdString();
    EXPECT_EQ(room.roomId, "r");
    // A dictionary without "members" gives a count of zero.
    EXPECT_EQ(room.getCurCount(), 0);
  }
}

TEST_F(Rooms, ShortFormRoundTrip) {
  roomData room;
  room.roomJid = QStringLiteral("0123456789abcdef0123456789abcdef");
  room.name = QStringLiteral("Hikers");
  room.roomId = QStringLiteral("r1");
  room.userId = 30000001;
  const QVariantMap d = room.toDictionary();
  // A description that was never set is left out, not written as an empty text.
  EXPECT_FALSE(d.contains("desc"));
  EXPECT_EQ(QJsonDocument::fromJson(room.roomDataToNSString().toUtf8()).object().value("userId").toDouble(), 30000001);
  roomData back;
  back.getDataFromDict(d);
  EXPECT_EQ(back.roomJid, room.roomJid);
  EXPECT_EQ(back.roomId, "r1");
  EXPECT_EQ(back.userId, 30000001);
}

TEST_F(Rooms, MemberListsAreValuesNoRecordEmptiesAnotherHoldersList) {
  auto first = std::make_unique<roomData>();
  first->getDataFromDict(parse(kRoomGetAnswer));
  // The argument refers to the very list being replaced, so emptying the old list before copying
  // would lose all three members.
  first->setMembers(first->members);  // its own list
  EXPECT_EQ(first->members.size(), 3u);

  roomData second;
  second.setMembers(first->members);
  memberList held = first->members;
  // Destroying the first room must leave both copies of its list intact, since neither depends on
  // that room's lifetime.
  first.reset();
  EXPECT_EQ(second.members.size(), 3u);
  EXPECT_EQ(held.size(), 3u);
  second.setMembers(memberList());
  EXPECT_EQ(second.getCurCount(), 0);
}

TEST_F(Rooms, RoomMemberAndNicknameLookups) {
  roomData room;
  room.getDataFromDict(parse(kRoomGetAnswer));
  // Membership follows the room's list, in which my own id does not appear.
  EXPECT_TRUE(room.isMember("30000002"));
  EXPECT_FALSE(room.isMember(kMe));
  EXPECT_EQ(room.getNickNameInRoom(), kMyName);  // not a member: my own nickname
  VQUserObject row;
  row.userId = QStringLiteral("30000003");
  row.userNickname = QStringLiteral("contact name");
  // The row's userId picks the member, and the room nickname replaces the contact name already
  // there.
  room.setNickNameForUser(row);
  EXPECT_EQ(row.userNickname, "Cy");
  VQUserObject copy;
  copy.copyFromRoomMember(*room.members[0]);
  EXPECT_EQ(copy.userId, "30000001");
  EXPECT_EQ(copy.userNickname, "Ann");
}

TEST_F(Rooms, MemberTableOperations) {
  // The table name is built from the room id, so an id with a quote and SQL words must stay one
  // identifier.
  const QString room = QStringLiteral("x\"; DROP TABLE friend;--");
  VQUserObject::sharedInstance()->createSystemFriend();
  // Nothing has been inserted for this room yet, and the read gives an empty list.
  EXPECT_TRUE(memberData::fetchAllMembers(room).empty());
  memberData a;
  a.roomId = room;
  a.userId = 30000001;
  a.userNickName = QStringLiteral("Ann");
  a.role = VQMemberRole::kAdmin;
  a.createTime = 20;
  ASSERT_TRUE(a.insert());
  memberData same = a;
  same.userNickName = QStringLiteral("Other");
  // The user id is already in the table, so the second insert is refused even with a different
  // nickname.
  EXPECT_FALSE(same.insert());
  memberData me;
  me.roomId = room;
  me.userId = kMe.toLongLong();
  me.userNickName = QStringLiteral("Me in room");
  me.createTime = 10;
  ASSERT_TRUE(me.insert());
  EXPECT_EQ(me.role, VQMemberRole::kMember);

  // Passing true leaves my own row out; passing false below brings it back.
  const memberList byName = memberData::fetchAllMembers(room, true);
  ASSERT_EQ(byName.size(), 1u);
  EXPECT_EQ(byName[0]->userId, 30000001);
  const memberList byRole = memberData::fetchAllMembers(room, false);
  ASSERT_EQ(byRole.size(), 2u);
  // Ann has the later createTime, 20 against 10, so her first place comes from the role.
  EXPECT_EQ(byRole[0]->userId, 30000001);  // role 2 before role 3
  // The filter matches inside a name: "in ro" occurs in "Me in room".
  EXPECT_EQ(memberData::searchMemberByFilter("in ro", room).size(), 1u);
  EXPECT_TRUE(memberData::searchMemberByFilter("%", room).empty());  // a typed wildcard matches only itself
  EXPECT_TRUE(memberData::searchMemberByFilter("_", room).empty());
  EXPECT_EQ(a.searchMemberByName("Ann")->userId, 30000001);

  a.cardName = QStringLiteral("Annie");
  EXPECT_TRUE(a.update());
  // The lookup also finds a member by card name, while the nickname stays unchanged.
  EXPECT_EQ(a.searchMemberByName("Annie")->userNickName, "Ann");
  EXPECT_TRUE(a.remove());
  EXPECT_EQ(memberData::fetchAllMembers(room).size(), 1u);
  EXPECT_FALSE(friendRow("10000").isEmpty());  // the hostile id named only its own table
}

TEST_F(Rooms, GroupPictureFromUpToFiveOfTheFirstTenMembersWithFailuresShownAsDefault) {
  const QString room = QStringLiteral("r1");
  // Table order is by user id: 10005 and 10006 are system-like ids and are passed over.
  const qint64 ids[] = {10005, 10006, 30000001, 30000002, 30000003, 30000004, 30000005,
                        30000006, 30000007, 30000008, 30000009, 30000010};
  // The first ten rows are 10005, 10006 and 30000001 to 30000008. Without the two system-like ids
  // eight remain, and the first five of those are loaded.
  for (const qint64 id : ids) storeMember(room, id);
  QLabel view;
  roomData r;
  r.roomId = room;
  r.roomHeadImageToView(&view);
  EXPECT_EQ(pixel(view, 5, 5), QColor(Qt::blue));  // "groupImage" at once
  ASSERT_EQ(cache.loads.size(), 5u);
  EXPECT_EQ(cache.loads[0].url.toString(), "https://avatars.example/avatar/t/1/30000001.jpg");
  EXPECT_EQ(cache.loads[4].url.toString(), "https://avatars.example/avatar/t/5/30000005.jpg");
  // The group picture asks for another attempt even at addresses that failed before.
  for (const auto& l : cache.loads) EXPECT_TRUE(l.retryFailed);

  // Reports arrive in any order; two fail.
  cache.loads[3].done(solid(Qt::red), true);
  // A failed load is reported as a null image with false. It still counts as a report, otherwise
  // the picture would never be completed.
  cache.loads[0].done(QImage(), false);
  cache.loads[1].done(solid(Qt::green), true);
  cache.loads[4].done(solid(Qt::yellow), true);
  EXPECT_EQ(pixel(view, 5, 5), QColor(Qt::blue));  // still waiting for one report
  cache.loads[2].done(QImage(), false);

  // Two on top, three below, in the order the pictures came, then the defaults.
  EXPECT_EQ(pixel(view, 25, 25), QColor(Qt::red));
  // Loads 3, 1 and 4 succeeded in that order, so red, green and yellow take the first three places
  // and the two failures become gray ones.
  EXPECT_EQ(pixel(view, 75, 25), QColor(Qt::green));
  EXPECT_EQ(pixel(view, 16, 75), QColor(Qt::yellow));
  EXPECT_EQ(pixel(view, 50, 75), QColor(Qt::gray));
  EXPECT_EQ(pixel(view, 83, 75), QColor(Qt::gray));
}

TEST_F(Rooms, GroupPictureLoaderLooksAtTheFirstTenStoredMembersOnly) {
  const QString room = QStringLiteral("r2");
  // Ids 10010 to 10019 fill the ten places that are looked at and are all passed over, so the real
  // member behind them is not reached and the placeholder stays.
  for (int i = 0; i < 10; ++i) storeMember(room, 10010 + i);
  storeMember(room, 30000001);  // the eleventh
  QLabel view;
  roomData::roomHeadImageRoomId(room, &view);
  EXPECT_TRUE(cache.loads.empty());
  EXPECT_EQ(pixel(view, 5, 5), QColor(Qt::blue));
}

TEST_F(Rooms, SmallAvatarAddressKeepsPercentEscapesOfTheConfiguredBase) {
  // The base holds an escaped slash and an escaped space. Decoding "%2F" would add a path level,
  // and escaping it again would give "%252F".
  roomData::setAvatarBaseUrlSource([] { return QStringLiteral("https://cdn.example/a%2Fb%20c/"); });
  // The folder before the file name is the id's remainder by 10000: 30004567 gives 4567, and
  // 30000001 gives 1.
  EXPECT_EQ(roomData::smallAvatarUrl(30004567).toString(QUrl::FullyEncoded),
            "https://cdn.example/a%2Fb%20c/avatar/t/4567/30004567.jpg");
}

// Every row of a transcript asks for the avatar placeholder: it is drawn once, not per row, and
// drawn anew when another picture set is installed.
TEST_F(Rooms, FixedPicturesAreMadeOncePerPictureSet) {
  int made = 0;
  // The counter goes up when the source is really asked, so it tells a fresh picture from a kept
  // one.
  roomData::setNamedImageSource([&made](const QString& name) {
    ++made;
    return solid(name == "avatar_normal" ? Qt::gray : Qt::black);
  });
  for (int i = 0; i < 50; ++i) EXPECT_EQ(roomData::namedImage("avatar_normal").pixelColor(0, 0), QColor(Qt::gray));
  EXPECT_EQ(made, 1);
  // Pictures are kept by name, so a second name costs one more call.
  roomData::namedImage("groupImage");
  EXPECT_EQ(made, 2);
  roomData::setNamedImageSource([&made](const QString&) {
    ++made;
    return solid(Qt::blue);
  });
  // Installing a new source drops the kept pictures: the same name is now blue, and the count goes
  // from 2 to 3.
  EXPECT_EQ(roomData::namedImage("avatar_normal").pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(made, 3);
}
