/*
 * Drives VQConnection directly, without VQServer in between. The first group reads derived
 * properties such as timeout, kind and part type, and needs no network. The second scripts an
 * answer in the fake API, starts a request with go() and runs events until the delegate has heard
 * one end, either success or error. Timeouts depend on the fixture's manual scheduler, so they
 * pass only when a test advances it, while the waits themselves use real time.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "Sentinel.h"
#include "NetFixture.h"
#include "VQConnection.h"
#include "VQDownloadLimit.h"
#include "VQPaths.h"

namespace {
class RequestLayer : public NetFixture {
 protected:
  // The action decides the kind of request, and the url is the address used. The delegate is the
  // shared recorder, whose counts add up, so tests with several requests give them recorders of
  // their own. The caller keeps the returned pointer while the request runs.
  std::shared_ptr<VQConnection> request(const QString& url, const QString& action = QStringLiteral("user/get")) {
    auto c = std::make_shared<VQConnection>();
    c->setUrl(url);
    c->setAction(action);
    c->setDelegate(&ends);
    return c;
  }
  RecordingConnectionDelegate ends;
};
}  // namespace

TEST(RequestKinds, TimeoutTable) {
  // The upload figures fit one second for each 20480 bytes with the remainder dropped: 1249280 is
  // exactly 61 times that, one byte less gives 60, and 1500000 gives 73.2, so 73. A timeout of
  // zero or less means the default, and a positive one is used as it stands, even when shorter
  // than the computed value.
  struct Case {
    const char* name;
    qint64 bytes;  // -1: no file part
    qint64 timeout;
    qint64 expected;
  } cases[] = {
      {"form post default", -1, 0, 15},
      {"form post negative", -1, -3, 15},
      {"form post set", -1, 30, 30},
      {"upload below the floor", 1249279, 0, 60},
      {"upload first second above", 1249280, 0, 61},
      {"upload 1.5 MB", 1500000, 0, 73},
      {"upload with its own timeout", 1500000, 10, 10},
  };
  for (const auto& c : cases) {
    VQConnection r;
    r.setAction("upload/UploadServlet");
    r.setTimeout(c.timeout);
    // A size of -1 attaches no part, so the request stays a form post although its action names
    // the upload path.
    if (c.bytes >= 0) r.setData(QByteArray(int(c.bytes), 'x'), "a.jpg");
    EXPECT_EQ(r.effectiveTimeout(), c.expected) << c.name;
  }
  VQConnection twoParts;
  twoParts.setData(QByteArray(700000, 'x'), "a.jpg");
  twoParts.setData(QByteArray(800000, 'x'), "b.jpg");
  EXPECT_EQ(twoParts.effectiveTimeout(), 73);  // the total of all parts counts
  // Unlike the timeout, this does not report the total of 1500000, only the size of the second
  // part.
  EXPECT_EQ(twoParts.uploadDataSize(), 800000);
}

TEST(RequestKinds, MediaClassificationByActionText) {
  // The ending is looked for anywhere in the action, so "x.jpg/y" is an image and "a.png?v=.mp4"
  // is both image and video. Video endings match in either case, while image and audio endings
  // must be lower case: "a.PNG" and "v.Mp3" match nothing and become form posts.
  struct Case {
    QString action;
    bool image, audio, video;
    VQConnection::Kind kind;
  } cases[] = {
      {"http://h/a.jpg", true, false, false, VQConnection::Kind::Download},
      {"http://h/a.PNG", false, false, false, VQConnection::Kind::FormPost},
      {"http://h/a.MP4", false, false, true, VQConnection::Kind::Download},
      {"http://h/x.jpg/y", true, false, false, VQConnection::Kind::Download},
      {"http://h/a.png?v=.mp4", true, false, true, VQConnection::Kind::Download},
      {"http://h/v.amr", false, true, false, VQConnection::Kind::Download},
      {"http://h/v.wav", false, true, false, VQConnection::Kind::Download},
      {"http://h/v.Mp3", false, false, false, VQConnection::Kind::FormPost},
      {"http://h/c.QT", false, false, true, VQConnection::Kind::Download},
      {"room/get", false, false, false, VQConnection::Kind::FormPost},
  };
  for (const auto& c : cases) {
    VQConnection r;
    r.setAction(c.action);
    EXPECT_EQ(r.isImage(), c.image) << c.action.toStdString();
    EXPECT_EQ(r.isAudio(), c.audio) << c.action.toStdString();
    EXPECT_EQ(r.isVideo(), c.video) << c.action.toStdString();
    EXPECT_EQ(r.kind(), c.kind) << c.action.toStdString();
  }
  VQConnection upload;
  upload.setAction("upload/UploadServlet");
  // The attached part is what makes this an upload; the action contains no media ending.
  upload.setData("x", "file.jpg");
  EXPECT_EQ(upload.kind(), VQConnection::Kind::Upload);
}

TEST(RequestKinds, MimeTypeFromPartNameFirstRuleWins) {
  // The rules are tried in a fixed order, so "a.png.jpg" is a JPEG although it also contains
  // ".png". Matching respects case, and a name that fits no rule gives an empty type, as "a.JPG"
  // does.
  struct Case {
    QString name, type;
  } cases[] = {
      {"a.jpg", "image/jpeg"},    {"imagefile", "image/jpeg"}, {"a.png", "image/png"},  {"a.mp3", "audio/mpeg"},
      {"a.qt", "video/quicktime"}, {"a.mp4", "video/mp4"},      {"a.amr", "audio/amr"},  {"a.gif", "image/gif"},
      {"a.png.jpg", "image/jpeg"}, {"a.JPG", QString()},        {"notes.txt", QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(VQConnection::getUploadDataMimeType(c.name), c.type) << c.name.toStdString();
}

TEST(RequestKinds, FieldsKeepTheLastValueAndIgnoreNull) {
  VQConnection r;
  // The value comes first and the field name second. A null value sets nothing, so an optional
  // argument can be passed on without a check.
  r.setPostValue(QVariant(), "gone");
  r.setPostValue("1", "a");
  r.setPostValue(2, "b");
  r.setPostValue("3", "a");
  // Millisecond times need 64 bits and must be written out in full, not in exponent form.
  r.setPostValue(qint64(1700000000123), "c");
  r.setPostValue(1.5, "d");
  EXPECT_TRUE(r.postValue("gone").isNull());
  EXPECT_EQ(r.postValue("a"), "3");
  EXPECT_EQ(r.postValue("b"), "2");
  EXPECT_EQ(r.postValue("c"), "1700000000123");
  EXPECT_EQ(r.postValue("d"), "1.5");
  // Six calls leave four fields: the null was ignored and the second "a" replaced the first.
  EXPECT_EQ(r.params().size(), 4u);
}

TEST_F(RequestLayer, FormPostSendsEncodedFieldsAndReadsTheAnswerAsText) {
  api.script("user/get", FakeApiScript::raw(R"({"resultCode":1,"data":"好"})"));
  // The query belongs to the address and must stay there, apart from the form fields in the body.
  auto r = request(api.apiUrl() + "user/get?x=1");
  // Each of these signs has a meaning in form encoding. Unescaped, the & would start a new field
  // and the + would arrive as a space.
  r->setPostValue("a&b=c +%", "odd");
  r->setPostValue(42, "userId");
  r->setPostValue(QVariant(), "absent");
  r->go();
  ASSERT_TRUE(waitFor([&] { return ends.ends() == 1; }));
  EXPECT_EQ(ends.successes, 1);
  EXPECT_EQ(r->responseText(), QString::fromUtf8(R"({"resultCode":1,"data":"好"})"));
  const auto got = api.lastRequest("user/get");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->method, "POST");
  EXPECT_EQ(got->query, "x=1");
  EXPECT_EQ(got->field("odd"), "a&b=c +%");
  EXPECT_EQ(got->field("userId"), "42");
  EXPECT_FALSE(got->hasField("absent"));
  EXPECT_FALSE(r->isRunning());
}

TEST_F(RequestLayer, AnswerThatIsNotUtf8IsASuccessWithoutText) {
  // The bytes FF and FE never occur in UTF-8, so decoding must fail.
  api.script("user/get", FakeApiScript::raw(QByteArray("\xff\xfe{", 3)));
  auto r = request(api.apiUrl() + "user/get");
  r->go();
  ASSERT_TRUE(waitFor([&] { return ends.ends() == 1; }));
  EXPECT_EQ(ends.successes, 1);
  // The text is null, but the request still counts as a success and the raw bytes remain
  // available, so callers must allow for a missing text.
  EXPECT_TRUE(r->responseText().isNull());
  EXPECT_EQ(r->responseBytes(), QByteArray("\xff\xfe{", 3));
}

TEST_F(RequestLayer, StatusOutside2xxIsATransportFailure) {
  // A redirect status is in the list as well: 302 ends in an error just like 404 and 500.
  for (int status : {500, 404, 302}) {
    api.script("user/get", FakeApiScript::httpStatus(status));
    RecordingConnectionDelegate local;
    auto r = request(api.apiUrl() + "user/get");
    r->setDelegate(&local);
    r->go();
    ASSERT_TRUE(waitFor([&] { return local.ends() == 1; })) << status;
    EXPECT_EQ(local.errors, 1) << status;
    EXPECT_TRUE(local.lastError.isSet()) << status;
    EXPECT_FALSE(local.lastError.description.isEmpty()) << status;
  }
}

TEST_F(RequestLayer, TimeoutRunsOnTheSchedulerAndEndsInATransportError) {
  api.script("user/get", FakeApiScript::modelAfter(-1));  // held until released
  auto r = request(api.apiUrl() + "user/get");
  r->go();
  // The request must have reached the server before time is moved, so that the timeout meets one
  // that is really waiting.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  // The default of 15 seconds is 15000 ms. One millisecond short must not end the request, and the
  // single step that follows must.
  scheduler.advance(14999);
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(ends.ends(), 0);
  scheduler.advance(1);
  ASSERT_TRUE(waitFor([&] { return ends.ends() == 1; }));
  EXPECT_EQ(ends.errors, 1);
  EXPECT_EQ(ends.lastError.code, QNetworkReply::TimeoutError);
  api.releaseHeld();
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(ends.ends(), 1);  // the late answer reaches nobody
}

TEST_F(RequestLayer, UploadStreamsTheFileAndGivesEveryPartTheFirstPartsType) {
  QFile file(VQPaths::home() + "/clip.amr");
  ASSERT_TRUE(QDir().mkpath(VQPaths::home()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QByteArray clip = QByteArray("#!AMR\n") + QByteArray(5000, '\x3c');
  file.write(clip);
  // Closed so that the whole clip is on disk before setFile looks at it.
  file.close();

  api.script("upload/UploadServlet", FakeApiScript::envelope(1, {}, QJsonObject{{"audios", QJsonArray{}}}));
  auto r = request(api.uploadUrl() + "upload/UploadServlet", "upload/UploadServlet");
  r->setPostValue("10001", "userId");
  ASSERT_TRUE(r->setFile(file.fileName(), "4711.amr"));
  r->setData("second", "x.jpg");
  // A file that cannot be opened is refused and adds no part, which leaves the count at two.
  EXPECT_FALSE(r->setFile(VQPaths::home() + "/missing.amr", "missing.amr"));
  EXPECT_EQ(r->partCount(), 2);
  r->go();
  ASSERT_TRUE(waitFor([&] { return ends.ends() == 1; }));
  EXPECT_EQ(ends.successes, 1);
  EXPECT_EQ(r->mimeType(), "audio/amr");
  const auto got = api.lastRequest("upload/UploadServlet");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->field("userId"), "10001");
  // The userId field is sent as a part too and comes first, so the files sit at positions 1 and 2.
  ASSERT_EQ(got->parts.size(), 3);
  const FormPart& first = got->parts[1];
  EXPECT_EQ(first.name, "4711.amr");
  EXPECT_EQ(first.fileName, "4711.amr");
  EXPECT_EQ(first.contentType, "audio/amr");
  EXPECT_EQ(first.data, clip);
  // The second part is named x.jpg but still goes out as audio/amr, because the type is worked out
  // once, from the first part's name.
  EXPECT_EQ(got->parts[2].contentType, "audio/amr");
  EXPECT_FALSE(got->hasField("access_token"));
}

TEST_F(RequestLayer, UploadAnswerContentTypeMustBeAcceptedWhileAPostTakesAny) {
  // The type is compared without regard to case, and parameters such as the charset are ignored. A
  // refused type turns an upload into an error even though the body is a valid answer.
  struct Case {
    QByteArray type;
    bool uploadOk;
  } cases[] = {
      {"application/json; charset=utf-8", true}, {"text/html", true},  {"TEXT/JSON", true},
      {"video/quicktime", true},                 {"text/plain", false}, {"application/xml", false},
  };
  for (const auto& c : cases) {
    // Both paths get the same body and type, so a difference in outcome can come only from the
    // kind of request.
    api.script("upload/UploadServlet", FakeApiScript::raw(R"({"resultCode":1})", c.type));
    api.script("user/get", FakeApiScript::raw(R"({"resultCode":1})", c.type));
    RecordingConnectionDelegate up, post;
    auto u = request(api.uploadUrl() + "upload/UploadServlet", "upload/UploadServlet");
    u->setDelegate(&up);
    u->setData("bytes", "a.jpg");
    u->go();
    auto p = request(api.apiUrl() + "user/get");
    p->setDelegate(&post);
    p->go();
    ASSERT_TRUE(waitFor([&] { return up.ends() == 1 && post.ends() == 1; })) << c.type.constData();
    EXPECT_EQ(up.successes, c.uploadOk ? 1 : 0) << c.type.constData();
    EXPECT_EQ(post.successes, 1) << c.type.constData();
  }
}

TEST_F(RequestLayer, DownloadGetsTheBytesAndOnlyWebAddressesAreFetched) {
  api.script("v/1.amr", FakeApiScript::raw("AMRDATA", "audio/amr"));
  // The address doubles as the action: its .amr ending is what makes this a download and so a GET.
  auto r = request(api.mediaUrl() + "v/1.amr", api.mediaUrl() + "v/1.amr");
  r->go();
  ASSERT_TRUE(waitFor([&] { return ends.ends() == 1; }));
  EXPECT_EQ(ends.successes, 1);
  EXPECT_EQ(r->responseBytes(), "AMRDATA");
  const auto got = api.requests().last();
  EXPECT_EQ(got.method, "GET");

  RecordingConnectionDelegate local;
  // The .jpg ending makes this count as a download, so it is the file scheme that gets it refused.
  auto file = request("file:///etc/passwd.jpg", "file:///etc/passwd.jpg");
  file->setDelegate(&local);
  file->go();
  // Even an immediate refusal is reported later, from the event loop, so a caller can finish its
  // own set-up after go() returns.
  EXPECT_EQ(local.ends(), 0);  // never inside go()
  ASSERT_TRUE(waitFor([&] { return local.ends() == 1; }));
  EXPECT_EQ(local.errors, 1);
  EXPECT_TRUE(file->responseBytes().isEmpty());
}

TEST_F(RequestLayer, RequestLineMasksPasswordAndToken) {
  // Must exist before go(), which writes the line under test.
  LogCapture log;
  auto r = request(api.apiUrl() + "user/login", "user/login");
  r->setPostValue("0123456789abcdef0123456789abcdef", "password");
  r->setPostValue("tok-secret-1", "access_token");
  r->setPostValue("86", "areaCode");
  r->go();
  ASSERT_TRUE(waitFor([&] { return ends.ends() == 1; }));
  // Fields appear in the order they were set, each with a leading &, so the first one follows
  // "?&". The mask replaces the value and keeps the name, and areaCode shows that other fields
  // stay readable.
  EXPECT_TRUE(log.lines.contains("urlStr = " + api.apiUrl() + "user/login?&password=" + VQLog::kMask +
                                 "&access_token=" + VQLog::kMask + "&areaCode=86"))
      << log.text().toStdString();
  EXPECT_FALSE(log.text().contains("0123456789abcdef"));
  EXPECT_FALSE(log.text().contains("tok-secret-1"));
}

TEST_F(RequestLayer, StopCancelsOnlyThatRequestAndNoCallbackFollows) {
  api.script("user/get", FakeApiScript::modelAfter(-1));
  RecordingConnectionDelegate other;
  auto a = request(api.apiUrl() + "user/get");
  auto b = request(api.apiUrl() + "user/get");
  b->setDelegate(&other);
  a->go();
  b->go();
  // Both requests must be held before one is stopped, so that each has an answer still to come.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 2; }));
  a->stop();
  api.releaseHeld();
  // The second request's answer proves that the release took effect, so the silence of the first
  // is due to stop() and not to slowness.
  ASSERT_TRUE(waitFor([&] { return other.ends() == 1; }));
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(ends.ends(), 0);
  EXPECT_FALSE(a->isRunning());
}

TEST_F(RequestLayer, DownloadsBeyondTheirKindsLimitAreStoppedWhileTheyArrive) {
  struct Case {
    const char* name;
    QString path;
    qint64 bytes;
    bool chunked;  // no length announced: only the bytes so far tell
    bool ok;
  };
  const qint64 voice = VQDownloadLimit::kVoiceBytes;
  // The limit is inclusive: exactly kVoiceBytes passes and one byte more fails. The chunked case
  // announces no length, so the excess can be noticed only by counting what arrives.
  const std::vector<Case> cases = {
      {"a voice clip at its limit", "v/at.amr", voice, false, true},
      {"a voice clip over its limit", "v/over.amr", voice + 1, false, false},
      {"a voice clip over its limit, length unknown", "v/chunked.amr", voice + 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApiScript answer = FakeApiScript::raw(QByteArray(int(c.bytes), 'a'), "audio/amr");
    answer.chunked = c.chunked;
    api.script(c.path, answer);
    RecordingConnectionDelegate got;
    auto r = request(api.mediaUrl() + c.path, api.mediaUrl() + c.path);
    r->setDelegate(&got);
    r->go();
    // Allows 20 seconds instead of the usual 5 because the bodies are large.
    ASSERT_TRUE(waitFor([&] { return got.ends() == 1; }, 20000));
    EXPECT_EQ(got.successes, c.ok ? 1 : 0);
    // A stopped download keeps nothing: the bytes that had already arrived are dropped too.
    EXPECT_EQ(r->responseBytes().size(), c.ok ? c.bytes : 0);
    if (!c.ok) {
      // The error text names the limit in bytes, which tells this stop apart from an ordinary
      // transport failure.
      EXPECT_TRUE(r->error().description.contains(QString::number(voice)));
    }
  }
}
