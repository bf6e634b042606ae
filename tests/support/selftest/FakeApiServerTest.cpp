// The fake API over a real socket, driven by Qt's own HTTP client as the client will drive it.

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

#include "FakeApiServer.h"
#include "StackWait.h"

namespace {
// Holds copies of what a QNetworkReply carried, so it stays valid after the reply is deleted. When
// the wait ran out, finished is false and the other fields keep their defaults.
struct Reply {
  bool finished = false;
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray contentType;
  QByteArray body;
  // A body that is not a JSON object gives an empty object: for [1,2] every value() is Undefined
  // rather than an error.
  QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
  QJsonValue data() const { return json().value("data"); }
};

// Each test gets a fresh fixture, and so its own server, model and request record. Alice is 10001
// and Bob 10002; calls made through post() act as the user whose token is in the token member,
// Alice at first.
class FakeApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api.listen());
    api.model().addUser({10001, "13800000001", "secret", "Alice"});
    api.model().addUser({10002, "13800000002", "secret", "Bob"});
    token = api.model().issueToken(10001);
  }

  Reply finish(QNetworkReply* reply, int timeoutMs = 5000) {
    // Takes over the reply and deletes it on return, so callers must not touch the pointer
    // afterwards.
    std::unique_ptr<QNetworkReply> owned(reply);
    Reply r;
    // The wait runs the event loop, without which the network manager would make no progress.
    r.finished = StackWait::until([&] { return reply->isFinished(); }, timeoutMs);
    if (!r.finished) {
      reply->abort();
      return r;
    }
    // A connection that ended without an answer has no status attribute, which toInt() turns into
    // 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    r.body = reply->readAll();
    return r;
  }
  // Returns without waiting and adds no token, for tests that look at the server while the request
  // is open. The reply must still reach finish(), which frees it.
  QNetworkReply* startPost(const QString& url, const QList<QPair<QString, QString>>& fields) {
    QUrlQuery form;
    // Values are encoded before they enter the query, so separators inside them survive: a b&c=d
    // becomes a%20b%26c%3Dd and stays one field.
    for (const auto& f : fields) form.addQueryItem(f.first, QString::fromLatin1(QUrl::toPercentEncoding(f.second)));
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    return nam.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
  }
  Reply post(const QString& path, QList<QPair<QString, QString>> fields = {}, bool withToken = true) {
    // Appended last, which fixes where access_token stands in the recorded field order.
    if (withToken) fields.append({"access_token", token});
    return finish(startPost(api.apiUrl() + path, fields));
  }
  Reply get(const QString& url) { return finish(nam.get(QNetworkRequest{QUrl(url)})); }
  // A multipart upload as the client sends one: the "userId" field and one file part whose field
  // name and file name are both `name`.
  Reply upload(const QString& path, const QString& userId, const QString& name, const QByteArray& type,
               const QByteArray& bytes) {
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart user;
    user.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"userId\"");
    user.setBody(userId.toUtf8());
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%1\"").arg(name));
    file.setHeader(QNetworkRequest::ContentTypeHeader, type);
    file.setBody(bytes);
    multipart->append(user);
    multipart->append(file);
    QNetworkReply* pending = nam.post(QNetworkRequest{QUrl(api.uploadUrl() + path)}, multipart);
    // The parts must live as long as the request is being sent; as a child of the reply they are
    // deleted together with it in finish().
    multipart->setParent(pending);
    return finish(pending);
  }

  // Declared before the network manager, so it is destroyed after it and outlives the client's
  // side of the connections.
  FakeApiServer api;
  QNetworkAccessManager nam;
  QString token;
};
}  // namespace

// Plays one scripted answer after another on the same path, to show that result codes of either
// JSON type, bodies without an envelope, HTTP errors and chunked transfer all reach the client as
// scripted.
TEST_F(FakeApiTest, ScriptedPathsAnswerEveryEnvelopeAndTransportForm) {
  const QJsonObject someData{{"nickname", "scripted"}};
  FakeApiScript chunked = FakeApiScript::envelope(1, "", someData);
  chunked.chunked = true;
  // An Undefined code stands for an envelope that has no resultCode field at all.
  FakeApiScript noCode = FakeApiScript::envelope(QJsonValue::Undefined, "no code");
  struct Case {
    const char* name;
    FakeApiScript script;
    int status;
    QByteArray contentType;
    QJsonValue code;  // Undefined: the body is no envelope or has no code
    QByteArray body;  // checked when not empty
  };
  const Case cases[] = {
      {"success with data", FakeApiScript::envelope(1, "", someData), 200, "application/json; charset=utf-8", 1, {}},
      {"failure with text code", FakeApiScript::envelope("1000001", "refused"), 200, "application/json; charset=utf-8",
       "1000001", {}},
      {"no code", noCode, 200, "application/json; charset=utf-8", QJsonValue::Undefined, {}},
      {"html", FakeApiScript::raw("<html>busy</html>", "text/html"), 200, "text/html", QJsonValue::Undefined,
       "<html>busy</html>"},
      {"array", FakeApiScript::raw("[1,2]"), 200, "application/json; charset=utf-8", QJsonValue::Undefined, "[1,2]"},
      {"server error", FakeApiScript::httpStatus(500), 500, "text/plain", QJsonValue::Undefined, "failure"},
      {"chunked", chunked, 200, "application/json; charset=utf-8", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each script replaces the one before it on this path.
    api.script("user/get", c.script);
    const Reply reply = post("user/get", {{"userId", "10002"}});
    ASSERT_TRUE(reply.finished);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.contentType, c.contentType);
    if (!c.body.isEmpty()) {
      EXPECT_EQ(reply.body, c.body);
    }
    // Cases marked Undefined are skipped here, since their bodies have no code to compare; the
    // envelope without a code is checked after the loop.
    if (!c.code.isUndefined()) {
      // The comparison is strict about JSON types: the number 1 and the text "1" would differ.
      EXPECT_EQ(reply.json().value("resultCode"), c.code);
      EXPECT_TRUE(reply.json().contains("currentTime"));
    }
  }
  // A script without a limit stays in force, so setting it once serves both of the next requests.
  api.script("user/get", chunked);
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}).data().toObject(), someData);
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}).json().value("resultMsg"), "");
  api.script("user/get", noCode);
  // A missing field and an empty one are different things to a client, so contains() is used
  // instead of comparing values.
  EXPECT_FALSE(post("user/get").json().contains("resultCode"));
  EXPECT_FALSE(post("user/get").json().contains("data"));
  // The model answers again once the script is gone.
  api.clearScripts();
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}).data().toObject().value("nickname"), "Bob");
}

TEST_F(FakeApiTest, AnUnknownAddressIsAnsweredWith404AndRecorded) {
  EXPECT_EQ(post("no/such/path").status, 404);
  // Goes through startPost() because post() would put the api base in front of the path.
  EXPECT_EQ(finish(startPost(api.baseUrl() + "config", {})).status, 404);  // under no base
  EXPECT_EQ(get(api.mediaUrl() + "u/99/none.jpg").status, 404);
  // Asserted rather than expected, because the at() calls below need three entries.
  ASSERT_EQ(api.requests().size(), 3);
  EXPECT_EQ(api.requests().at(0).base, "api");
  EXPECT_EQ(api.requests().at(0).path, "no/such/path");
  EXPECT_EQ(api.requests().at(0).status, 404);
  // An address below none of the known bases is recorded with an empty base and its whole path.
  EXPECT_EQ(api.requests().at(1).base, "");
  EXPECT_EQ(api.requests().at(1).path, "config");
  EXPECT_EQ(api.requests().at(2).method, "GET");
}

// Follows a client from a refused sign-in to a working one, then checks that the token handed out
// is accepted and that a call without it is refused.
TEST_F(FakeApiTest, SignInComparesDigestsAndItsTokenOpensTheOtherCalls) {
  // Phone and password both travel as MD5 hex digests, and no token is sent because there is none
  // before sign-in.
  const auto login = [&](const QString& phone, const QString& password) {
    return post("user/login",
                {{"telephone", FakeApiModel::md5Hex(phone)}, {"areaCode", "86"},
                 {"password", FakeApiModel::md5Hex(password)}, {"grant_type", "client_credentials"}},
                false);
  };
  EXPECT_EQ(login("13800000001", "wrong").json().value("resultCode"), FakeApiModel::kBadLogin);
  const Reply ok = login("13800000001", "secret");
  ASSERT_EQ(ok.json().value("resultCode"), 1);
  const QJsonObject data = ok.data().toObject();
  EXPECT_EQ(data.value("userId"), 10001);
  EXPECT_EQ(data.value("nickname"), "Alice");
  // Replaces the token from SetUp(), so the next call succeeds only if the one from the sign-in
  // answer is valid.
  token = data.value("access_token").toString();
  ASSERT_FALSE(token.isEmpty());
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}).data().toObject().value("nickname"), "Bob");
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}, false).json().value("resultCode"), FakeApiModel::kBadToken);
  // "config" needs no token and names the fake's own addresses.
  const QJsonObject config = post("config", {}, false).data().toObject();
  EXPECT_EQ(config.value("apiUrl"), api.apiUrl());
  EXPECT_EQ(config.value("uploadUrl"), api.uploadUrl());
  EXPECT_EQ(config.value("downloadAvatarUrl"), api.mediaUrl());
}

// Checks what the server notes about a request: the query apart from the path, body fields in the
// order sent, and values decoded.
TEST_F(FakeApiTest, RequestsAreRecordedWithQueryFieldsInOrderAndHeaders) {
  post("friends/attention/list?pageIndex=0&pageSize=12", {{"userId", "10001"}, {"note", "a b&c=d"}});
  // The record is looked up by the path alone, without the query.
  const auto recorded = api.lastRequest("friends/attention/list");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->method, "POST");
  EXPECT_EQ(recorded->query, "pageIndex=0&pageSize=12");
  EXPECT_EQ(recorded->queryItem("pageSize"), "12");
  // Query items are not among the fields; they are read with queryItem().
  EXPECT_EQ(recorded->fieldNames(), QStringList({"userId", "note", "access_token"}));
  EXPECT_EQ(recorded->field("note"), "a b&c=d");
  // Null rather than empty, so a test can tell a field that was not sent from one sent without a
  // value.
  EXPECT_TRUE(recorded->field("absent").isNull());
  // Compares only the start, so a parameter after the media type would not matter.
  EXPECT_TRUE(recorded->header("content-type").startsWith("application/x-www-form-urlencoded"));
  EXPECT_EQ(recorded->status, 200);
}

TEST_F(FakeApiTest, AMultipartUploadIsRecordedAndItsFileServedBack) {
  // The file has 5004 bytes, four given in hex and 5000 times x. They must come back unchanged in
  // the record and again when the file is fetched.
  const QByteArray jpeg = QByteArray::fromHex("ffd8ffe0") + QByteArray(5000, 'x');
  const Reply reply = upload("upload/UploadServlet", "10001", "k1.jpg", "image/jpeg", jpeg);
  ASSERT_EQ(reply.json().value("resultCode"), 1) << reply.body.toStdString();

  const auto recorded = api.lastRequest("upload/UploadServlet");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->base, "upload");
  EXPECT_EQ(recorded->field("userId"), "10001");
  // upload() sends only the user id beside the file, unlike post(), which adds the token.
  EXPECT_FALSE(recorded->hasField("access_token"));
  // Stops the test when no file part was recorded, since the next lines dereference the pointer.
  ASSERT_NE(recorded->filePart(), nullptr);
  EXPECT_EQ(recorded->filePart()->name, "k1.jpg");
  EXPECT_EQ(recorded->filePart()->fileName, "k1.jpg");
  EXPECT_EQ(recorded->filePart()->contentType, "image/jpeg");
  EXPECT_EQ(recorded->filePart()->data, jpeg);

  const QJsonObject data = reply.data().toObject();
  // An image/jpeg part is listed under images, and the videos list stays empty.
  EXPECT_TRUE(data.value("videos").toArray().isEmpty());
  const QJsonObject entry = data.value("images").toArray().at(0).toObject();
  EXPECT_EQ(entry.value("oFileName"), "k1.jpg");
  EXPECT_EQ(entry.value("status"), 1);
  // The address is taken from the answer and then fetched, as a client would do, instead of being
  // put together here.
  const QString url = entry.value("oUrl").toString();
  EXPECT_TRUE(url.startsWith(api.mediaUrl())) << url.toStdString();
  const Reply served = get(url);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.contentType, "image/jpeg");
  EXPECT_EQ(served.body, jpeg);
}

TEST_F(FakeApiTest, AnAvatarUploadIsServedAtBothAvatarAddresses) {
  const QByteArray jpeg = QByteArray::fromHex("ffd8ffe0") + "avatar";
  // The uploaded name file.jpg plays no part in the addresses below; they are built from the user
  // id 10002.
  ASSERT_EQ(upload("upload/UploadAvatarServlet", "10002", "file.jpg", "image/jpeg", jpeg).json().value("resultCode"), 1);
  EXPECT_EQ(get(api.mediaUrl() + "avatar/t/2/10002.jpg").body, jpeg);
  EXPECT_EQ(get(api.mediaUrl() + "avatar/o/2/10002.jpg").body, jpeg);
  // Alice uploaded nothing, so her address gives 404 and not Bob's picture.
  EXPECT_EQ(get(api.mediaUrl() + "avatar/o/1/10001.jpg").status, 404);
}

TEST_F(FakeApiTest, SuccessiveRequestsShareOneKeptAliveConnection) {
  // post() waits for each answer before the next request starts; requests open at the same time
  // could make Qt use several connections.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post("user/get", {{"userId", "10002"}}).status, 200);
  EXPECT_EQ(api.acceptedConnections(), 1);
}

// Takes one path through the timing scripts: held until released, delayed, used once, and closed
// without an answer.
TEST_F(FakeApiTest, HeldDelayedOnceAndDroppedAnswers) {
  // A delay of -1 holds the answer until releaseHeld() is called.
  api.script("user/get", FakeApiScript::modelAfter(-1));
  // Started without waiting, since finish() would only run into its timeout while the answer is
  // held. The token is added by hand because startPost() leaves it out.
  QNetworkReply* held = startPost(api.apiUrl() + "user/get", {{"userId", "10002"}, {"access_token", token}});
  // Waits until the request has really reached the server; before that, the checks below would
  // prove nothing about holding.
  ASSERT_TRUE(StackWait::until([&] { return api.heldCount() == 1; }, 5000));
  EXPECT_FALSE(held->isFinished());
  // The request is already in the record, with status 0 until it is answered.
  EXPECT_EQ(api.lastRequest("user/get")->status, 0);
  api.releaseHeld();
  EXPECT_EQ(finish(held).data().toObject().value("nickname"), "Bob");

  api.script("user/get", FakeApiScript::modelAfter(100));
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}).status, 200);
  // Only the lower bound is checked, as a busy machine may take longer at will.
  EXPECT_GE(clock.elapsed(), 100);

  FakeApiScript once = FakeApiScript::envelope(0, "once");
  // With a limit of 1 the script answers the first request, and the second falls through to the
  // model with resultCode 1.
  once.times = 1;
  api.script("user/get", once);
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}).json().value("resultMsg"), "once");
  EXPECT_EQ(post("user/get", {{"userId", "10002"}}).json().value("resultCode"), 1);

  api.script("user/get", FakeApiScript::drop());
  const Reply dropped = post("user/get", {{"userId", "10002"}});
  // The client sees a network error instead of an HTTP status.
  EXPECT_NE(dropped.error, QNetworkReply::NoError);
}

TEST_F(FakeApiTest, FriendCallsChangeTheRelationsTheListShows) {
  // The userId field chooses whose list is returned, so Bob's can be read with Alice's token.
  const auto list = [&](const QString& owner) {
    return post("friends/attention/list?pageIndex=0&pageSize=12", {{"userId", owner}}).data().toArray();
  };
  // Bob needs no verification: friends at once, both ways.
  EXPECT_EQ(post("friends/attention/add", {{"toUserId", "10002"}}).data().toObject().value("type"), 2);
  // Asserted so that at(0) below has an entry to read.
  ASSERT_EQ(list("10001").size(), 1);
  EXPECT_EQ(list("10001").at(0).toObject().value("status"), 2);
  EXPECT_EQ(list("10002").at(0).toObject().value("toUserId"), 10001);

  post("friends/blacklist/add", {{"toUserId", "10002"}});
  // A blocked friend stays in the list and is only marked there.
  EXPECT_EQ(list("10001").at(0).toObject().value("blacklist"), 1);
  EXPECT_EQ(api.model().relation(10001, 10002).blacklist, true);
  post("friends/blacklist/delete", {{"toUserId", "10002"}});
  // One deletion clears both directions, so both lists are empty afterwards.
  post("friends/delete", {{"toUserId", "10002"}});
  EXPECT_TRUE(list("10001").isEmpty());
  EXPECT_TRUE(list("10002").isEmpty());

  // With verification on, the request stays one-way until Bob asks back.
  api.model().user(10002)->friendsVerify = 1;
  // The answer's type tells the cases apart: 2 for friends at once, 1 for a request still open, 4
  // when asking back completes the friendship.
  EXPECT_EQ(post("friends/attention/add", {{"toUserId", "10002"}}).data().toObject().value("type"), 1);
  EXPECT_EQ(api.model().relation(10001, 10002).status, 1);
  // Bob's side has no relation yet, which is what makes the request one-way.
  EXPECT_EQ(api.model().relation(10002, 10001).status, 0);
  // The call names only the target, so the token decides who is asking; from here on post() acts
  // as Bob.
  token = api.model().issueToken(10002);
  EXPECT_EQ(post("friends/attention/add", {{"toUserId", "10001"}}).data().toObject().value("type"), 4);
  EXPECT_EQ(api.model().relation(10001, 10002).status, 2);
}

// Takes a room through its life: created, joined by a second member, changed, listed, left by that
// member and deleted. Some steps are checked in the answers and some directly in the model.
TEST_F(FakeApiTest, RoomCallsKeepRoomsAndMembers) {
  const QString jid = "0123456789abcdef0123456789abcdef";
  // The server gives the room an id of its own, and later calls use that id, not the jid.
  const QString id =
      post("room/add", {{"jid", jid}, {"name", "Team"}, {"desc", "d"}, {"isLook", "1"}, {"showRead", "0"}})
          .data().toObject().value("id").toString();
  ASSERT_FALSE(id.isEmpty());
  // The new members travel as a JSON array in text form inside one form field.
  post("room/member/update", {{"roomId", id}, {"text", "[\"10002\"]"}});
  const QJsonObject room = post("room/get", {{"roomId", id}}).data().toObject();
  EXPECT_EQ(room.value("jid"), jid);
  const QJsonArray members = room.value("members").toArray();
  // Two, although only Bob was added: the creator became a member with role 1 when the room was
  // made.
  ASSERT_EQ(members.size(), 2);
  EXPECT_EQ(members.at(0).toObject().value("role"), 1);
  EXPECT_EQ(members.at(1).toObject().value("nickname"), "Bob");
  EXPECT_TRUE(post("room/update", {{"roomId", id}, {"notice", "hi"}}).data().toObject().contains("showRead"));
  EXPECT_EQ(api.model().room(id)->notice, "hi");
  EXPECT_EQ(post("room/list/his?pageSize=1000&pageIndex=0", {{"type", "0"}}).data().toArray().size(), 1);
  post("room/member/delete", {{"roomId", id}, {"userId", "10002"}});
  // Only the creator is left once Bob is removed.
  EXPECT_EQ(api.model().room(id)->members.size(), 1);
  EXPECT_EQ(post("room/member/get", {{"roomId", id}, {"userId", "10002"}}).json().value("resultCode"),
            FakeApiModel::kNotFound);
  post("room/delete", {{"roomId", id}});
  // The model returns a null pointer for an unknown room, so this shows that the room is gone.
  EXPECT_EQ(api.model().room(id), nullptr);
}

// Writes HTTP by hand to cover what Qt's client does not send here: a chunked request body and a
// second request sent before the first is answered.
TEST_F(FakeApiTest, ARawClientMayChunkAndPipelineItsRequests) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, api.port());
  // The connection can be completed by the system before the server accepts it, so this blocking
  // wait does not need the event loop.
  ASSERT_TRUE(socket.waitForConnected(5000));
  const QByteArray form = "userId=10002&access_token=" + token.toUtf8();
  // The body goes out in two chunks with sizes in hex: 6 bytes for userId, which separates the
  // name from its equals sign, then the rest. With a token of 32 characters the form has 58 bytes,
  // so the second size would be 52, written 34. The ;ext=1 after it is a chunk extension that must
  // not count as data, and the chunk of size 0 ends the body.
  socket.write("POST /api/user/get HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Transfer-Encoding: chunked\r\n\r\n" +
               QByteArray::number(6, 16) + "\r\n" + form.left(6) + "\r\n" + QByteArray::number(form.size() - 6, 16) +
               ";ext=1\r\n" + form.mid(6) + "\r\n0\r\n\r\n" +
               "POST /api/config HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  QByteArray received;
  // Connection: close on the second request makes the server end the connection after its answer,
  // and that is the sign that everything has come.
  ASSERT_TRUE(StackWait::until(
      [&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
      },
      5000));
  // Picks up what was still buffered when the state was checked.
  received += socket.readAll();
  EXPECT_EQ(received.count("HTTP/1.1 200 OK"), 2) << received.toStdString();
  EXPECT_LT(received.indexOf("Bob"), received.indexOf("apiUrl"));  // answered in order
  EXPECT_EQ(api.requests().size(), 2);
  // The chunks were joined back into one form before its fields were read.
  EXPECT_EQ(api.requests().at(0).field("userId"), "10002");
}
