/*
 * Drives a VQServer against the scripted HTTP fake of the fixture and checks what then reaches the
 * receiver, the alert list and the disk. A test scripts an answer by path in api, adds a task for
 * a receiver and pumps the event loop until the server's connection list is empty or the receiver
 * has ended; the recorded results are compared after that. API tasks wait for go(), while media
 * addresses start inside addTask. The alerts collected by the fixture last for the whole test, so
 * the tables that compare alerts clear them before each row.
 */
#include <QBuffer>
#include <QThreadPool>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <memory>

#include "Sentinel.h"
#include "NetFixture.h"
#include "NotificationSpy.h"
#include "RecordingReceiver.h"
#include "VQConstant.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQPaths.h"
#include "VQImageDecoder.h"
#include "VQServer.h"
#include "VQUserDefaults.h"

namespace {
// Encodes a solid red picture in memory, so a test picks the exact pixel size and needs no file.
// QBuffer writes straight into bytes, which therefore holds the whole PNG once save returns.
QByteArray png(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The server is a plain member, so it is built before SetUp runs and destroyed after TearDown; it
// cannot rely on anything a SetUp prepares. Settings changed inside a test must therefore take
// effect on a server that already exists.
class ServerCore : public NetFixture {
 protected:
  // Sends action to the fake, answered by script, and waits for the request to end.
  std::shared_ptr<VQConnection> call(const QString& action, QObject* receiver) {
    // The action must be one that yields a task: for an empty action addTask returns null, and the
    // result is used directly here.
    auto task = server.addTask(action, QString(), receiver);
    task->go();
    // Waiting for the list to empty, not for the receiver to end, also works for a null receiver,
    // a plain QObject or a request that ends without telling its receiver.
    EXPECT_TRUE(waitFor([&] { return server.arrayConnections().empty(); })) << action.toStdString();
    return task;
  }
  VQServer server;
};
}  // namespace

// In these rows a code counts as success when it is not 0 and lies below 1000000: -5, "7" and
// 999999 pass, while 0, 1000000, 2000000 and a missing code fail. A refused object alerts with
// resultMsg if that is a non-empty string, otherwise with the general error, so 12 and "" both
// fall back. A body that is no usable object gives errorReturn, except the lower-case html page,
// which gives errorServer.
TEST_F(ServerCore, AnswerEnvelopeTable) {
  const QString error = VQConstant::L("VQServer_Error");
  const QString errorReturn = VQConstant::L("VQServer_ErrorReturn");
  const QString errorServer = VQConstant::L("VQServer_ErrorSever");
  struct Case {
    QByteArray body;
    bool success;
    QString alert;  // on failure
    bool dictGiven;  // on failure: the parsed object reaches the receiver
  } cases[] = {
      {R"({"resultCode":1})", true, {}, false},
      {R"({"resultCode":999999})", true, {}, false},
      {R"({"resultCode":-5})", true, {}, false},
      {R"({"resultCode":"7"})", true, {}, false},
      {R"({"resultCode":0})", false, error, true},
      {R"({"resultCode":1000000,"resultMsg":"too many"})", false, "too many", true},
      {R"({"resultCode":2000000,"resultMsg":"x"})", false, "x", true},
      {R"({"resultMsg":"no code"})", false, "no code", true},
      {R"({"resultCode":0,"resultMsg":""})", false, error, true},
      {R"({"resultCode":0,"resultMsg":12})", false, error, true},
      {"[]", false, errorReturn, false},
      {"7", false, errorReturn, false},
      {"", false, errorReturn, false},
      {"not json", false, errorReturn, false},
      {"<html><body>busy</body></html>", false, errorServer, false},
      {"<HTML><body>busy</body></HTML>", false, errorReturn, false},
      {"<html", false, errorReturn, false},
      {QByteArray("{\"resultCode\":1,\"x\":\"\xff\"}"), false, errorReturn, false},
      // An object that repeats a key is no answer (Qt's parser would keep memory it never frees).
      {R"({"resultCode":1,"data":{"a":{"b":1},"a":1}})", false, errorReturn, false},
  };
  for (const auto& c : cases) {
    api.script("room/get", FakeApiScript::raw(c.body));
    RecordingReceiver receiver;
    // Alerts of earlier rows would otherwise stay in the list and break the comparison with a
    // one-element list below.
    alerts.alerts.clear();
    call("room/get", &receiver);
    const std::string name = c.body.toStdString();
    // Exactly one end means that no answer is reported twice or under two callbacks. It is an
    // ASSERT because the loop goes on to index into the recorded results.
    ASSERT_EQ(receiver.ends(), 1) << name;
    if (c.success) {
      EXPECT_EQ(receiver.successes.size(), 1u) << name;
      EXPECT_TRUE(alerts.alerts.empty()) << name;
    } else {
      ASSERT_EQ(receiver.failures.size(), 1u) << name;
      // The dict tells a refusal the service worded itself from an answer that could not be read:
      // {"resultCode":0} reaches the receiver as an object, "[]" does not.
      EXPECT_EQ(receiver.failures[0].dict.has_value(), c.dictGiven) << name;
      // Comparing the whole list checks the text and also that there was one alert, not two.
      EXPECT_EQ(alerts.texts(), QStringList{c.alert}) << name;
    }
  }
}

// The type of "data" decides which of the two optionals is filled. A number, null or a missing key
// fills neither, and the request is still a success, so a receiver must test both before using
// them.
TEST_F(ServerCore, SuccessHandsTheDataAsObjectOrArrayOrNeither) {
  struct Case {
    QByteArray body;
    bool dict, array;
  } cases[] = {
      {R"({"resultCode":1,"data":{"id":"r1"}})", true, false},
      {R"({"resultCode":1,"data":[1,2]})", false, true},
      {R"({"resultCode":1,"data":5})", false, false},
      {R"({"resultCode":1,"data":null})", false, false},
      {R"({"resultCode":1})", false, false},
  };
  for (const auto& c : cases) {
    api.script("room/get", FakeApiScript::raw(c.body));
    RecordingReceiver receiver;
    call("room/get", &receiver);
    // Stops the test before successes[0] is read from an empty vector.
    ASSERT_EQ(receiver.successes.size(), 1u) << c.body.constData();
    EXPECT_EQ(receiver.successes[0].action, "room/get");
    EXPECT_EQ(receiver.successes[0].dict.has_value(), c.dict) << c.body.constData();
    EXPECT_EQ(receiver.successes[0].array.has_value(), c.array) << c.body.constData();
  }
}

// The return value of the receiver's failure callback decides about the alert: 0 hides it and 1
// shows it. A receiver that keeps the default, an object that is no receiver and a null receiver
// all get the alert. The action "user/outtime" is silent by itself, which its row proves with a
// receiver set up exactly like loud.
TEST_F(ServerCore, FailureAlertMatrixByReceiver) {
  api.script("room/get", FakeApiScript::envelope(0, "refused"));
  api.script("user/outtime", FakeApiScript::envelope(0, "late"));
  struct Case {
    const char* name;
    // A function returning QObject* lets one table hold unrelated receiver types and null. The
    // objects themselves live outside the table because two of them are inspected after the loop.
    std::function<QObject*()> make;
    QString action;
    int alerts;
  };
  RecordingReceiver silent;
  silent.failedResult = 0;
  RecordingReceiver loud;
  DefaultReceiver bare;
  QObject plain;
  RecordingReceiver outtime;
  const Case cases[] = {
      {"returns 0", [&]() -> QObject* { return &silent; }, "room/get", 0},
      {"returns 1", [&]() -> QObject* { return &loud; }, "room/get", 1},
      {"keeps the default", [&]() -> QObject* { return &bare; }, "room/get", 1},
      {"not a receiver", [&]() -> QObject* { return &plain; }, "room/get", 1},
      {"no receiver", []() -> QObject* { return nullptr; }, "room/get", 1},
      {"user/outtime", [&]() -> QObject* { return &outtime; }, "user/outtime", 0},
  };
  for (const auto& c : cases) {
    alerts.alerts.clear();
    call(c.action, c.make());
    EXPECT_EQ(int(alerts.alerts.size()), c.alerts) << c.name;
    if (c.alerts) {
      EXPECT_EQ(alerts.alerts[0].text, "refused") << c.name;
    }
  }
  // Returning 0 hides only the alert; the failure itself was still delivered to the receiver.
  EXPECT_EQ(silent.failures.size(), 1u);
  EXPECT_EQ(outtime.failures.size(), 1u);  // asked, then silenced whatever it said
}

// Two equal requests are held open, one receiver is destroyed, and then both answers are let go.
// Either answer would raise "refused", so a single alert shows that the first one was no longer
// heard.
TEST_F(ServerCore, AReceiverThatGoesTakesItsRequestsWithItAndItsAnswerShowsNoAlert) {
  auto receiver = std::make_unique<RecordingReceiver>();
  RecordingReceiver stays;
  api.script("room/get", [] {
    FakeApiScript s = FakeApiScript::envelope(0, "refused");
    // A delay of -1 holds the answer back until releaseHeld(), which keeps both requests open
    // while the receiver is destroyed.
    s.delayMs = -1;
    return s;
  }());
  server.addTask("room/get", QString(), receiver.get())->go();
  server.addTask("room/get", QString(), &stays)->go();
  // Both requests must have arrived at the fake before the receiver goes; otherwise the test could
  // end a request that was never sent.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 2; }));
  receiver.reset();
  ASSERT_EQ(server.arrayConnections().size(), 1u) << "no hand-written stop: the destruction ended it";
  EXPECT_EQ(server.arrayConnections()[0]->toView(), &stays);
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return server.arrayConnections().empty(); }));
  EXPECT_EQ(alerts.texts(), QStringList{"refused"}) << "only the remaining receiver's answer came";
}

// Status 500 counts as a transport failure, and the default is the reverse of a refused answer: a
// receiver left at its defaults, one without an override and a null receiver stay silent here,
// though each of them gets an alert for a refusal. Only connectErrorResult = 1 brings the network
// alert.
TEST_F(ServerCore, TransportFailureShowsTheNetworkAlertOnlyWhenTheReceiverAsks) {
  api.script("room/get", FakeApiScript::httpStatus(500));
  RecordingReceiver asks;
  asks.connectErrorResult = 1;
  RecordingReceiver declines;
  DefaultReceiver bare;
  call("room/get", &declines);
  call("room/get", &bare);
  call("room/get", nullptr);
  // Checked after all three silent requests, so one alert from any of them would show here.
  EXPECT_TRUE(alerts.alerts.empty());
  EXPECT_EQ(declines.connectErrors.size(), 1u);
  call("room/get", &asks);
  ASSERT_EQ(asks.connectErrors.size(), 1u);
  ASSERT_EQ(alerts.alerts.size(), 1u);
  // The alert is the fixed network text followed by the same description the receiver was given.
  EXPECT_EQ(alerts.alerts[0].text, VQConstant::L("VQServer_ErrorNetwork") + asks.connectErrors[0].description);
  // The two failure callbacks exclude each other: a transport error is not reported as a refused
  // answer as well.
  EXPECT_TRUE(asks.failures.empty());
}

// The limit applies to the body size whether or not the length is announced in advance. An answer
// over it ends as a failure without a dict, not as a transport error, so a default receiver gets
// the alert about the size.
TEST_F(ServerCore, AnAnswerOverTheLimitIsDroppedUnreadAndAlertsAsAFailedAnswer) {
  // A well-formed success envelope of about size bytes.
  auto answer = [](int size) {
    // The envelope adds 26 bytes around the filler: size 900 gives 926 bytes, under a limit of
    // 1000, and size 2000 gives 2026, over it.
    return QByteArray(R"({"resultCode":1,"data":")") + QByteArray(size, 'x') + QByteArray(R"("})");
  };
  // The default rows only bracket the built-in limit: 1 << 20 is 1048576 bytes and must pass, 6 <<
  // 20 is 6291456 bytes and must not. The limit may move between the two without changing this
  // table.
  struct Case {
    const char* name;
    qint64 setting;  // "apiAnswerBytes"; 0 leaves the default
    int size;
    bool chunked;  // no Content-Length: the limit holds while the answer arrives
    bool success;
  } cases[] = {
      {"default, 1 MB", 0, 1 << 20, false, true},
      {"default, 6 MB", 0, 6 << 20, false, false},
      {"default, 6 MB chunked", 0, 6 << 20, true, false},
      {"configured 1000, 900 bytes", 1000, 900, false, true},
      {"configured 1000, 2000 bytes", 1000, 2000, false, false},
      {"configured 1000, 2000 bytes chunked", 1000, 2000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows with 0 remove the key instead of storing 0, so they meet the built-in default whatever
    // an earlier row or run left behind.
    if (c.setting > 0)
      VQUserDefaults::standard().setObject(VQDefaultsKey::apiAnswerBytes, c.setting);
    else
      VQUserDefaults::standard().removeObjectForKey(VQDefaultsKey::apiAnswerBytes);
    FakeApiScript script = FakeApiScript::raw(answer(c.size));
    // The same body is sent with and without chunking, so the limit cannot rest on the
    // Content-Length header alone.
    script.chunked = c.chunked;
    api.script("room/get", script);
    RecordingReceiver receiver;
    alerts.alerts.clear();
    call("room/get", &receiver);
    ASSERT_EQ(receiver.ends(), 1);
    if (c.success) {
      EXPECT_EQ(receiver.successes.size(), 1u);
      EXPECT_TRUE(alerts.alerts.empty());
    } else {
      ASSERT_EQ(receiver.failures.size(), 1u);
      EXPECT_FALSE(receiver.failures[0].dict.has_value());
      EXPECT_EQ(alerts.texts(), QStringList{VQConstant::L("VQServer_ErrorTooLarge")});
    }
  }
}

// The fake holds its answer and the test moves the virtual clock, so the full timeout passes
// without real waiting.
TEST_F(ServerCore, TimeoutIsATransportFailure) {
  api.script("room/get", FakeApiScript::modelAfter(-1));
  RecordingReceiver receiver;
  receiver.connectErrorResult = 1;
  server.addTask("room/get", QString(), &receiver)->go();
  // The request is known to be under way before the clock moves, so the timeout meets a running
  // request.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  // kFormPostTimeout is in seconds while the scheduler counts milliseconds, hence the factor 1000.
  scheduler.advance(VQConnection::kFormPostTimeout * 1000);
  ASSERT_TRUE(waitFor([&] { return receiver.ends() == 1; }));
  EXPECT_EQ(receiver.connectErrors.size(), 1u);
  EXPECT_EQ(alerts.alerts.size(), 1u);
  EXPECT_TRUE(server.arrayConnections().empty());
}

TEST_F(ServerCore, AddressesOfActionsTable) {
  struct Case {
    QString action, param, url;
  } cases[] = {
      {"room/get", QString(), api.apiUrl() + "room/get"},
      {"room/list", "?pageSize=12&pageIndex=3", api.apiUrl() + "room/list?pageSize=12&pageIndex=3"},
      {"upload/UploadServlet", QString(), api.uploadUrl() + "upload/UploadServlet"},
      {"upload/UploadAvatarServlet", QString(), api.uploadUrl() + "upload/UploadAvatarServlet"},
      {"upload/UploadServlet2", QString(), api.apiUrl() + "upload/UploadServlet2"},
      {"http://files.example/a", QString(), "http://files.example/a"},
      {"https://files.example/a", QString(), "https://files.example/a"},
      {"ftp://files.example/a", QString(), api.apiUrl() + "ftp://files.example/a"},
      {"room/get?u=http://x/", QString(), api.apiUrl() + "room/get?u=http://x/"},
  };
  for (const auto& c : cases) {
    RecordingReceiver receiver;
    auto task = server.addTask(c.action, c.param, &receiver);
    ASSERT_TRUE(task) << c.action.toStdString();
    EXPECT_EQ(task->url(), c.url) << c.action.toStdString();
    EXPECT_EQ(task->param(), c.param.isNull() ? "" : c.param);
    // Needed beside the comparison above, because a null QString compares equal to an empty one.
    // The task must turn a null param into an empty string that is not null.
    EXPECT_FALSE(task->param().isNull());
    EXPECT_EQ(task->action(), c.action);
    EXPECT_EQ(receiver.starts, QStringList{c.action});
    // The start callback runs inside addTask, before go() and before any field is added to the
    // request.
    EXPECT_EQ(receiver.fieldsAtStart, std::vector<int>{0});
    EXPECT_FALSE(task->isRunning());  // API requests wait for the caller's go()
    // The task was never started and would stay in the connection list, where the check for an
    // empty list at the end would find it.
    server.stopConnection(&receiver);
  }
  RecordingReceiver receiver;
  // An empty action yields no task, no start callback and no entry in the list, so callers must be
  // ready for null.
  EXPECT_EQ(server.addTask(QString(), QString(), &receiver), nullptr);
  EXPECT_TRUE(receiver.starts.isEmpty());
  EXPECT_TRUE(server.arrayConnections().empty());
}

// Stopping goes by receiver, not by action: four requests with the same path are open, and the
// three of one receiver leave while the fourth stays.
TEST_F(ServerCore, StopConnectionStopsOnlyThatReceiversRequestsAndSilencesThem) {
  api.script("room/get", FakeApiScript::modelAfter(-1));  // the model refuses: no token
  RecordingReceiver a, b;
  // b hides its own refusal, so any alert seen at the end could only have come from a stopped
  // request.
  b.failedResult = 0;
  // Several requests for one receiver make sure that stopping does not end after the first match.
  for (int i = 0; i < 3; ++i) server.addTask("room/get", QString(), &a)->go();
  server.addTask("room/get", QString(), &b)->go();
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 4; }));
  server.stopConnection(&a);
  ASSERT_EQ(server.arrayConnections().size(), 1u);
  EXPECT_EQ(server.arrayConnections()[0]->toView(), &b);
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return b.ends() == 1; }));
  // That nothing happened can be judged only once the events queued by the released answers have
  // been delivered.
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(a.ends(), 0);
  EXPECT_TRUE(alerts.alerts.empty());
  EXPECT_TRUE(server.arrayConnections().empty());
}

// The folder below tmp follows the "t" or "o" segment of the address, and the file keeps the
// extension behind "@2x". A picture that can be decoded is saved and put on the label passed as
// receiver; one that cannot be decoded leaves neither a file nor a pixmap.
TEST_F(ServerCore, DownloadedImageIsSavedUnderAHashOfItsAddressAndShown) {
  // The body is PNG data although the address ends in .jpg. The picture must still appear, so the
  // extension may name the file but must not decide how the bytes are decoded.
  api.script("t/7/10001.jpg", FakeApiScript::raw(png(8, 6), "image/jpeg"));
  api.script("o/7/big.png", FakeApiScript::raw(png(4, 4), "image/png"));
  api.script("t/7/bad.jpg", FakeApiScript::raw("not an image", "image/jpeg"));
  QLabel small, large, bad;
  struct Case {
    QString address;
    QLabel* view;
    QString folder, suffix;
  } cases[] = {
      {api.mediaUrl() + "t/7/10001.jpg", &small, VQPaths::tmp() + "/t/", "@2x.jpg"},
      {api.mediaUrl() + "o/7/big.png", &large, VQPaths::tmp() + "/o/", "@2x.png"},
  };
  for (const auto& c : cases) {
    auto task = server.addTask(c.address, QString(), c.view);
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isRunning());  // media go at once
    ASSERT_TRUE(waitFor([&] { return server.arrayConnections().empty(); }));
    // The path depends on the address alone, so a caller can find the saved file later without
    // keeping the task.
    const QString path = VQServer::imagePathForAddress(c.address);
    EXPECT_TRUE(path.startsWith(c.folder)) << path.toStdString();
    EXPECT_TRUE(path.endsWith(c.suffix)) << path.toStdString();
    EXPECT_FALSE(path.contains("10001")) << "the name comes from a hash, not the address";
    EXPECT_TRUE(QFile::exists(path));
    // A label without a picture returns a null pixmap, so this shows that the download was set on
    // the view and not merely stored.
    EXPECT_FALSE(c.view->pixmap(Qt::ReturnByValue).isNull());
  }
  server.addTask(api.mediaUrl() + "t/7/bad.jpg", QString(), &bad);
  ASSERT_TRUE(waitFor([&] { return server.arrayConnections().empty(); }));
  // The bytes must prove to be a picture before they are kept; the image/jpeg content type alone
  // is not enough.
  EXPECT_FALSE(QFile::exists(VQServer::imagePathForAddress(api.mediaUrl() + "t/7/bad.jpg")));
  EXPECT_TRUE(bad.pixmap(Qt::ReturnByValue).isNull());
}

// Checks both sides of the limit: a width of kMaxSide is accepted and one pixel more is refused.
// The height of 1 keeps the pictures tiny in memory.
TEST_F(ServerCore, DownloadedPicturesBeyondTheSizeLimitsAreNeitherDecodedNorKept) {
  // Cheap to send and to decode, yet wider than any picture the client takes.
  api.script("o/7/wide.png", FakeApiScript::raw(png(VQImageDecoder::kMaxSide + 1, 1), "image/png"));
  api.script("o/7/fine.png", FakeApiScript::raw(png(VQImageDecoder::kMaxSide, 1), "image/png"));
  QLabel wide, fine;
  server.addTask(api.mediaUrl() + "o/7/wide.png", QString(), &wide);
  server.addTask(api.mediaUrl() + "o/7/fine.png", QString(), &fine);
  // An empty list alone does not say that the picture is on the label yet, so the wait asks for
  // fine's pixmap too.
  ASSERT_TRUE(waitFor([&] { return server.arrayConnections().empty() && !fine.pixmap(Qt::ReturnByValue).isNull(); }));
  EXPECT_TRUE(wide.pixmap(Qt::ReturnByValue).isNull());
  EXPECT_FALSE(QFile::exists(VQServer::imagePathForAddress(api.mediaUrl() + "o/7/wide.png")));
  EXPECT_TRUE(QFile::exists(VQServer::imagePathForAddress(api.mediaUrl() + "o/7/fine.png")));
}

// decodeLater has two ways to answer. A small picture is handed over before the call returns, so
// callers must be ready for the callback to run inside it; a large one arrives later through the
// event loop. The context object limits how long the callback may still be called.
TEST_F(ServerCore, LargePicturesAreDecodedOffTheCallersThreadAndSmallOnesAtOnce) {
  QObject context;
  std::optional<QImage> small, large;
  VQImageDecoder::decodeLater(png(8, 8), &context, [&](const QImage& i) { small = i; });
  EXPECT_TRUE(small.has_value()) << "a small picture is not worth a thread";
  VQImageDecoder::decodeLater(png(2000, 2000), &context, [&](const QImage& i) { large = i; });
  // Decoding has at most begun here, and the result must not arrive before this thread gets back
  // to its event loop.
  EXPECT_FALSE(large.has_value());
  ASSERT_TRUE(waitFor([&] { return large.has_value(); }, 20000));
  EXPECT_EQ(large->size(), QSize(2000, 2000));
  // A context gone before the picture is ready hears nothing.
  bool heard = false;
  {
    // gone is destroyed at the end of this block, right after the large picture was handed over
    // for decoding.
    QObject gone;
    VQImageDecoder::decodeLater(png(2000, 2000), &gone, [&](const QImage&) { heard = true; });
  }
  // First the decoding has to finish, then the events it may have queued have to run. With either
  // step left out, heard could be false merely because the test looked too early.
  VQImageDecoder::workers().waitForDone();
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_FALSE(heard);
}

// Addresses come from outside, so they must not steer a file out of its folder, whether by plain
// "..", by its percent-encoded form or by an extension hidden before a query.
TEST_F(ServerCore, SavedMediaNamesStayInsideTheirFolderWhateverTheAddress) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, "10001");
  for (const QString& address : {QString("http://h/t/../../../../etc/x.jpg"), QString("http://h/a/%2e%2e%2fevil.png"),
                                 QString("http://h/v/..%2F..%2Fx.amr"), QString("http://h/v/clip.exe?.mp4")}) {
    const QString image = VQServer::imagePathForAddress(address);
    const QString media = VQServer::mediaPathForAddress(address);
    // Images are kept anywhere below tmp, while other media must stay in the folder of the
    // signed-in user, here "10001".
    EXPECT_TRUE(VQPaths::isInside(image, VQPaths::tmp())) << image.toStdString();
    EXPECT_TRUE(VQPaths::isInside(media, VQPaths::tmp() + "/10001")) << media.toStdString();
    EXPECT_FALSE(media.endsWith(".exe"));
  }
  // The user id becomes a folder name itself, so an id that would climb out of tmp gives a null
  // path instead of a corrected one.
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, "../x");
  EXPECT_TRUE(VQServer::mediaPathForAddress("http://h/v/a.amr").isNull());
}

// Order matters here: the file is written first, then the receiver is told, then the result is
// compared with the notification. Media successes carry a file path and neither dict nor array.
TEST_F(ServerCore, DownloadedVoiceClipIsSavedBeforeTheReceiverHearsAndAnnounced) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, "10001");
  api.script("v/clip.amr", FakeApiScript::raw("#!AMR\nDATA", "audio/amr"));
  NotificationSpy spy({VQNote::audiaoDownloadFinished});
  RecordingReceiver receiver;
  // This runs inside the success callback, so reading the file here proves that it is complete at
  // that moment and not just by the end of the test.
  receiver.onSuccess = [](VQConnection* task, const QJsonObject*) {
    QFile f(task->downloadFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "#!AMR\nDATA");
  };
  const QString address = api.mediaUrl() + "v/clip.amr";
  server.addTask(address, QString(), &receiver);
  ASSERT_TRUE(waitFor([&] { return receiver.ends() == 1; }));
  ASSERT_EQ(receiver.successes.size(), 1u);
  EXPECT_FALSE(receiver.successes[0].dict.has_value());
  EXPECT_FALSE(receiver.successes[0].array.has_value());
  EXPECT_EQ(receiver.successes[0].downloadFile, VQServer::mediaPathForAddress(address));
  EXPECT_TRUE(receiver.successes[0].downloadFile.startsWith(VQPaths::tmp() + "/10001/"));
  EXPECT_TRUE(receiver.successes[0].downloadFile.endsWith(".amr"));
  // The message that asked for the clip records the same file.
  VQMessageObject message;
  // The message works out its path from address and type without asking the server, so both sides
  // must use the same naming rule or the clip would not be found.
  message.setContent(address);
  message.setType(VQMessageType::kVoice);
  EXPECT_EQ(message.downloadedFilePath(), receiver.successes[0].downloadFile);
  ASSERT_EQ(spy.count(VQNote::audiaoDownloadFinished), 1);
  // The notification carries the connection, whose action for a download is the full address; a
  // listener can match it to its own clip by that.
  EXPECT_EQ(spy.objects<std::shared_ptr<VQConnection>>(VQNote::audiaoDownloadFinished)[0]->action(), address);
  EXPECT_TRUE(server.arrayConnections().empty());
}

// Without myUserId there is no folder to save into. The request then ends with no callback and no
// notification, only a log line.
TEST_F(ServerCore, VoiceClipWithoutAUserFolderIsOnlyLogged) {
  LogCapture log;
  api.script("v/clip.amr", FakeApiScript::raw("#!AMR\n", "audio/amr"));
  NotificationSpy spy({VQNote::audiaoDownloadFinished});
  RecordingReceiver receiver;
  server.addTask(api.mediaUrl() + "v/clip.amr", QString(), &receiver);
  // The receiver never ends in this case, so waiting for it would run into the timeout; the empty
  // list is the only sign that the request is over.
  ASSERT_TRUE(waitFor([&] { return server.arrayConnections().empty(); }));
  EXPECT_EQ(receiver.ends(), 0);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(log.lines.contains("文件写入失败"));
}

// The answer carries a password on purpose. The log line is made of the action and the result
// code, so code 1 for "user/get" gives the line expected below, and nothing from "data" may be
// added to it.
TEST_F(ServerCore, SuccessLogLineNamesActionAndCodeButNeverTheAnswer) {
  LogCapture log;
  api.script("user/get", FakeApiScript::envelope(1, {}, QJsonObject{{"password", "pw-in-answer"}}));
  RecordingReceiver receiver;
  call("user/get", &receiver);
  EXPECT_TRUE(log.lines.contains("user/get成功:1")) << log.text().toStdString();
  EXPECT_FALSE(log.text().contains("pw-in-answer"));
}

// The type is looked up by extension, including the capital letters in audio/AMR; an unknown or
// missing extension falls back to application/octet-stream.
TEST_F(ServerCore, MimeTypeOfAFileByItsExtension) {
  EXPECT_EQ(VQServer::getMIMETypeAtFilePath("/x/a.jpg"), "image/jpeg");
  EXPECT_EQ(VQServer::getMIMETypeAtFilePath("/x/a.mp4"), "video/mp4");
  EXPECT_EQ(VQServer::getMIMETypeAtFilePath("/x/a.amr"), "audio/AMR");
  EXPECT_EQ(VQServer::getMIMETypeAtFilePath("/x/a.unknownext"), "application/octet-stream");
  EXPECT_EQ(VQServer::getMIMETypeAtFilePath("/x/noext"), "application/octet-stream");
}
