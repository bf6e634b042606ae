/*
 * Calls the endpoint methods of VQServer and compares the request that arrives at the fake API
 * with what was expected: address, path, query, form fields and token. A large table covers the
 * plain calls, and separate tests cover calls that must send nothing and the uploads, whose files
 * travel as form parts. The server under test is created after the fixture has installed its
 * configuration, and requests arrive only while a test waits and so lets events run.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <functional>

#include "NetFixture.h"
#include "RecordingReceiver.h"
#include "VQPaths.h"
#include "VQServer.h"
#include "roomData.h"
#include "searchData.h"

namespace {
using Fields = QList<QPair<QString, QString>>;

// Field order is not part of what is checked, so both sides are sorted before comparing.
// Duplicates survive the sort, so a field sent twice still fails.
Fields sorted(Fields fields) {
  std::sort(fields.begin(), fields.end());
  return fields;
}

class Endpoints : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    // Made after the base SetUp, so that the configuration pointing at the fake API and the manual
    // scheduler are already current.
    server = std::make_unique<VQServer>();
    server->setAccess_token("tok");
    server->myself()->userId = "10001";
    receiver.failedResult = 0;  // the fake's answers do not matter here
  }
  void TearDown() override {
    // The reverse of SetUp: the server goes while the configuration is still current, since the
    // base class withdraws it.
    server.reset();
    NetFixture::TearDown();
  }
  // The file part of the one upload to path, after checking what every upload carries: the user
  // id, no token, and a part whose field and file name are the key.
  std::optional<FormPart> uploadedPart(const QString& path, const QString& key, const QString& type) {
    // Expects exactly one upload to the path so far. If none arrives in time the result is empty,
    // and the caller's assertion reports it.
    if (!waitFor([&] { return api.requestCount(path) == 1; })) return std::nullopt;
    const auto got = *api.lastRequest(path);
    // The fixture gives uploads and API calls different base addresses, so this shows that the
    // upload address was used.
    EXPECT_EQ(got.base, "upload");
    EXPECT_EQ(got.field("userId"), "10001");
    EXPECT_FALSE(got.hasField("access_token"));
    const FormPart* part = got.filePart();
    if (!part) return std::nullopt;
    EXPECT_EQ(part->name, key);
    EXPECT_EQ(part->fileName, key);
    EXPECT_EQ(part->contentType, type);
    // Returned as a copy, because part points into the local request.
    return *part;
  }
  std::unique_ptr<VQServer> server;
  RecordingReceiver receiver;
};
}  // namespace

TEST_F(Endpoints, EveryEndpointsPathQueryAndFields) {
  roomData room;
  room.roomId = "r77";
  room.roomJid = "0123456789abcdef0123456789abcdef";
  room.name = "Team";
  room.desc = "desc";
  // Sent as "notice" by updateRoomNotify alone; addRoom and updateRoom leave it out.
  room.note = "notice text";
  room.showRead = true;
  room.countryId = 1;
  room.provinceId = 2;
  room.cityId = 3;
  room.areaId = 4;
  room.longitude = 113.25;
  room.latitude = 23.125;
  VQUserObject me;
  me.userType = "1";
  me.userNickname = "Neo";
  me.userDescription = "about";
  // The fraction is cut off on sending, giving "946684800".
  me.birthday = 946684800.75;
  me.sex = 1;
  me.cityId = 9;
  // An untouched user object sends its birthday as 0 and leaves out the other fields.
  VQUserObject noBirthday;
  VQUserObject hugeBirthday;  // a birthday beyond the range, as an answer may give one
  hugeBirthday.birthday = 1.15e23;
  searchData anySex;
  anySex.name = "al";
  // A sex of -1 stands for no preference and is not sent, whereas 0 is a real choice and must be
  // sent. The two criteria objects differ in nothing else.
  anySex.sex = -1;
  anySex.minAge = 18;
  anySex.maxAge = 30;
  searchData women = anySex;
  women.sex = 0;

  struct Case {
    const char* name;
    // The call is stored and run later, inside the loop, so that each request starts after the
    // records of the previous one are cleared.
    std::function<std::shared_ptr<VQConnection>()> call;
    QString path, query;
    Fields fields;  // besides "access_token" when token is set
    bool token = true;
  };
  VQServer& s = *server;
  // The server is handed a plain QObject and still reaches the callbacks, which the recorded
  // starts confirm.
  QObject* r = &receiver;
  // Some rows carry rules of their own. A null setting is left out. nearbyUser takes latitude
  // before longitude, and latitude 0 counts as no place given, so the 2.25 is dropped and the
  // user's own position, here 0 and 0, is sent. getRoom without an id still sends a request, just
  // without the field. A public room has isLook "0". A member list travels as JSON text in one
  // field, and the id 3000000001 checks that ids beyond 32 bits survive.
  const Case cases[] = {
      {"getSetting", [&] { return s.getSetting(r); }, "config", "", {}, false},
      {"getUser", [&] { return s.getUser("20002", r); }, "user/get", "", {{"userId", "20002"}}},
      {"updateUser", [&] { return s.updateUser(me, r); }, "user/update", "",
       {{"userType", "1"}, {"nickname", "Neo"}, {"description", "about"}, {"birthday", "946684800"}, {"sex", "1"},
        {"cityId", "9"}}},
      {"updateUser without birthday", [&] { return s.updateUser(noBirthday, r); }, "user/update", "",
       {{"birthday", "0"}}},
      // Clamped to the largest 64-bit number, which the form writes in its shortest decimal form.
      {"updateUser with a huge birthday", [&] { return s.updateUser(hugeBirthday, r); }, "user/update", "",
       {{"birthday", "9223372036854776000"}}},
      {"getFriendSettings", [&] { return s.getFriendSettings("10001", r); }, "user/settings", "",
       {{"userId", "10001"}}},
      {"changeFriendSetting", [&] { return s.changeFriendSetting("1", "0", QVariant(), r); }, "user/settings/update",
       "", {{"friendsVerify", "1"}, {"allowAtt", "0"}}},
      {"listAttention", [&] { return s.listAttention(3, "10001", r); }, "friends/attention/list",
       "pageIndex=3&pageSize=12", {{"userId", "10001"}}},
      {"addAttention", [&] { return s.addAttention("20002", r); }, "friends/attention/add", "", {{"toUserId", "20002"}}},
      {"delFriend", [&] { return s.delFriend("20002", r); }, "friends/delete", "", {{"toUserId", "20002"}}},
      {"addBlacklist", [&] { return s.addBlacklist("20002", r); }, "friends/blacklist/add", "",
       {{"toUserId", "20002"}}},
      {"delBlacklist", [&] { return s.delBlacklist("20002", r); }, "friends/blacklist/delete", "",
       {{"toUserId", "20002"}}},
      {"nearbyUser criteria, any sex", [&] { return s.nearbyUser(&anySex, false, 0, 0, 2, r); }, "nearby/user",
       "pageSize=12&pageIndex=2", {{"nickname", "al"}, {"minAge", "18"}, {"maxAge", "30"}}},
      {"nearbyUser women near a given place", [&] { return s.nearbyUser(&women, true, 1.5, 2.25, 0, r); },
       "nearby/user", "pageSize=12&pageIndex=0",
       {{"nickname", "al"}, {"minAge", "18"}, {"maxAge", "30"}, {"sex", "0"}, {"longitude", "2.25"},
        {"latitude", "1.5"}}},
      {"nearbyUser near, latitude 0: own position", [&] { return s.nearbyUser(nullptr, true, 0, 2.25, 0, r); },
       "nearby/user", "pageSize=12&pageIndex=0", {{"longitude", "0"}, {"latitude", "0"}}},
      {"listRoom", [&] { return s.listRoom(3, r); }, "room/list", "pageSize=12&pageIndex=3", {}},
      {"listHisRoom", [&] { return s.listHisRoom(0, 1000, r); }, "room/list/his", "pageSize=1000&pageIndex=0",
       {{"type", "0"}}},
      {"getRoom", [&] { return s.getRoom("r77", r); }, "room/get", "", {{"roomId", "r77"}}},
      {"getRoom without id", [&] { return s.getRoom(QString(), r); }, "room/get", "", {}},
      {"addRoom public", [&] { return s.addRoom(room, true, r); }, "room/add", "",
       {{"jid", room.roomJid}, {"name", "Team"}, {"desc", "desc"}, {"isLook", "0"}, {"showRead", "1"},
        {"countryId", "1"}, {"provinceId", "2"}, {"cityId", "3"}, {"areaId", "4"}, {"longitude", "113.25"},
        {"latitude", "23.125"}}},
      {"updateRoom", [&] { return s.updateRoom(room, r); }, "room/update", "", {{"roomId", "r77"}, {"roomName", "Team"}}},
      {"updateRoomNotify", [&] { return s.updateRoomNotify(room, r); }, "room/update", "",
       {{"roomId", "r77"}, {"notice", "notice text"}}},
      {"delRoom", [&] { return s.delRoom("r77", r); }, "room/delete", "", {{"roomId", "r77"}}},
      {"addRoomMember one", [&] { return s.addRoomMember("r77", "20002", "Bob", r); }, "room/member/update", "",
       {{"roomId", "r77"}, {"userId", "20002"}, {"nickname", "Bob"}}},
      {"addRoomMember list", [&] { return s.addRoomMember("r77", QStringList{"1001", "1002"}, r); },
       "room/member/update", "", {{"roomId", "r77"}, {"text", R"(["1001","1002"])"}}},
      {"delRoomMember", [&] { return s.delRoomMember("r77", 3000000001LL, r); }, "room/member/delete", "",
       {{"roomId", "r77"}, {"userId", "3000000001"}}},
      {"getRoomMember", [&] { return s.getRoomMember("r77", 20002, r); }, "room/member/get", "",
       {{"roomId", "r77"}, {"userId", "20002"}}},
  };
  for (const auto& c : cases) {
    // Without this the wait for one request below would count those of earlier cases.
    api.clearRequests();
    receiver.starts.clear();
    auto task = c.call();
    ASSERT_TRUE(task) << c.name;
    EXPECT_EQ(task->action(), c.path) << c.name;  // the receiver sees the path alone
    // Checked without waiting: the start callback has already run when the call returns.
    EXPECT_EQ(receiver.starts, QStringList{c.path}) << c.name;
    ASSERT_TRUE(waitFor([&] { return api.requests().size() == 1; })) << c.name;
    const FakeApiRequest got = api.requests()[0];
    EXPECT_EQ(got.method, "POST") << c.name;
    EXPECT_EQ(got.base, "api") << c.name;
    EXPECT_EQ(got.path, c.path) << c.name;
    // The query is compared as text, so the order of its parameters counts: listAttention puts
    // pageIndex first, the other paged calls pageSize.
    EXPECT_EQ(got.query, c.query) << c.name;
    Fields expected = c.fields;
    if (c.token) expected << qMakePair(QString("access_token"), QString("tok"));
    EXPECT_EQ(sorted(got.fields), sorted(expected)) << c.name;
  }
  // The loop waits for requests to arrive, not for their answers. This lets the outstanding ones
  // finish and shows that the server drops each finished connection from its list.
  ASSERT_TRUE(waitFor([&] { return server->arrayConnections().empty(); }));
}

TEST_F(Endpoints, NoTokenIsSentWhileNoneIsKnown) {
  // Replaces the "tok" from SetUp. An empty token must leave the field out altogether rather than
  // send it empty.
  server->setAccess_token("");
  server->getRoom("r1", &receiver);
  ASSERT_TRUE(waitFor([&] { return api.requestCount("room/get") == 1; }));
  EXPECT_FALSE(api.lastRequest("room/get")->hasField("access_token"));
}

TEST_F(Endpoints, GuardedCallsWithoutTheirArgumentSendNothing) {
  // A guarded call returns null, runs no start callback and registers no connection, so callers
  // must check the result before using it.
  EXPECT_EQ(server->getUser(QString(), &receiver), nullptr);
  EXPECT_EQ(server->addAttention(QString(), &receiver), nullptr);
  EXPECT_EQ(server->delFriend(QString(), &receiver), nullptr);
  EXPECT_EQ(server->addBlacklist(QString(), &receiver), nullptr);
  EXPECT_EQ(server->delBlacklist(QString(), &receiver), nullptr);
  EXPECT_EQ(server->addRoomMember("r1", QStringList{}, &receiver), nullptr);
  EXPECT_EQ(server->uploadFile(QString(), "k.jpg", &receiver), nullptr);
  EXPECT_TRUE(receiver.starts.isEmpty());
  EXPECT_TRUE(server->arrayConnections().empty());
  // The sentinel: a call with its argument, sent after them, is the first request to arrive.
  ASSERT_NE(server->getUser(QStringLiteral("20002"), &receiver), nullptr);
  ASSERT_TRUE(waitFor([&] { return api.requestCount("user/get") == 1; }));
  ASSERT_EQ(api.requests().size(), 1);
  EXPECT_EQ(api.requests().front().path, QStringLiteral("user/get"));
}

TEST_F(Endpoints, FileUploadStreamsThePartNamedByTheKeyWithoutToken) {
  ASSERT_TRUE(QDir().mkpath(VQPaths::home()));
  const QString path = VQPaths::home() + "/photo.png";
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(path, "PNG"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Reads back the encoded file, because the upload must carry these bytes and not the pixels of
  // the image.
  const QByteArray bytes = f.readAll();

  auto task = server->uploadFile(path, "4711.png", &receiver);
  ASSERT_TRUE(task);
  // The request remembers the local file name, while the part is named by the key. The two differ
  // here so that a mix-up would show.
  EXPECT_EQ(task->userData().toString(), "photo.png");
  const auto part = uploadedPart("upload/UploadServlet", "4711.png", "image/png");
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->data, bytes);
}

TEST_F(Endpoints, UnreadableFileGoesAsAPlainPostWithTheUserIdOnly) {
  // A file that cannot be opened does not stop the request: it goes to the same path without a
  // part, and the caller still gets an answer from the server.
  server->uploadFile(VQPaths::home() + "/missing.amr", "m.amr", &receiver);
  ASSERT_TRUE(waitFor([&] { return api.requestCount("upload/UploadServlet") == 1; }));
  const auto got = *api.lastRequest("upload/UploadServlet");
  EXPECT_EQ(got.filePart(), nullptr);
  // Compares the whole list, so a token or any other extra field would fail.
  EXPECT_EQ(got.fields, Fields({{"userId", "10001"}}));
}

TEST_F(Endpoints, AvatarUploadSendsTheImageAsJpegInFileJpg) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::green);
  server->uploadHeadImage("10001", image, &receiver);
  const auto part = uploadedPart("upload/UploadAvatarServlet", "file.jpg", "image/jpeg");
  ASSERT_TRUE(part.has_value());
  QImage sent;
  ASSERT_TRUE(sent.loadFromData(part->data, "JPEG"));
  // JPEG does not keep pixels exactly, so the size is compared instead of the content.
  EXPECT_EQ(sent.size(), QSize(40, 30));
}
