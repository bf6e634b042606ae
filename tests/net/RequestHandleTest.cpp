// A request that carries its own continuation: its answer goes there alone, with the alert the
// caller chose, and two requests of one receiver for two intents never mix their answers.
#include "NetFixture.h"
#include "RecordingReceiver.h"
#include "VQApiPaths.h"
#include "VQConstant.h"
#include "VQServer.h"

namespace {
class RequestHandle : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    api.model().addUser({100001, QStringLiteral("13900000001"), QStringLiteral("pw"), QStringLiteral("Me")});
    // The user must be in the model before a token is issued for it.
    server.setAccess_token(api.model().issueToken(100001));
    api.model().addUser({100002, QStringLiteral("13900000002"), QStringLiteral("pw"), QStringLiteral("Bob")});
    api.model().addUser({100003, QStringLiteral("13900000003"), QStringLiteral("pw"), QStringLiteral("Carol")});
  }
  // A plain member, built before SetUp runs. Requests still reach the fake API, because they are
  // made after the configuration has been installed.
  VQServer server;
};
}  // namespace

TEST_F(RequestHandle, EachAnswerReachesTheIntentItsRequestWasMadeForAndNotTheReceiversCallbacks) {
  RecordingReceiver receiver;
  // Carol's profile is asked first and answers last.
  api.script(VQApiPaths::kUserGet, [] {
    // Holds the answer until releaseHeld(). With times set to 1 this applies to the first profile
    // request alone, so Carol's waits while Bob's is answered at once.
    FakeApiScript s = FakeApiScript::modelAfter(-1);
    s.times = 1;
    return s;
  }());
  std::vector<std::pair<QString, QString>> answered;  // the intent, the nickname its answer named
  for (const QString& id : {QStringLiteral("100003"), QStringLiteral("100002")}) {
    auto task = server.getUser(id, &receiver);
    ASSERT_TRUE(task);
    // The id is captured by value because the loop variable is gone by the time the answer
    // arrives. The assertion inside leaves only the continuation, not the test.
    task->then([&answered, id](const VQApiAnswer& a) {
      ASSERT_TRUE(a.succeeded());
      answered.emplace_back(id, a.dict->value(QStringLiteral("nickname")).toString());
    });
  }
  ASSERT_TRUE(waitFor([&] { return answered.size() == 1; }));
  // Confirms that it is the first request that is still waiting, so the release below is what
  // produces the second answer.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return answered.size() == 2; }));
  // Asked in the order Carol, Bob and answered in the order Bob, Carol. Each nickname still stands
  // beside its own id.
  const std::vector<std::pair<QString, QString>> expected{{"100002", "Bob"}, {"100003", "Carol"}};
  EXPECT_EQ(answered, expected);
  EXPECT_EQ(receiver.ends(), 0) << "the receiver's own callbacks hear nothing of them";
}

TEST_F(RequestHandle, AFailureShowsTheAlertTheRequestAskedFor) {
  using FA = VQConnection::FailureAlert;
  using NA = VQConnection::NetworkAlert;
  // The two alert settings are independent. In the third case FailureAlert is Shown, yet a status
  // of 500 is a transport failure, so the silent NetworkAlert decides and nothing appears.
  struct Case {
    const char* name;
    FakeApiScript answer;
    FA failure;
    NA network;
    VQApiAnswer::Outcome outcome;
    QStringList alerts;
  } cases[] = {
      {"failed answer, silent", FakeApiScript::envelope(0, "refused"), FA::Silent, NA::Shown, VQApiAnswer::Outcome::Failed, {}},
      {"failed answer, shown", FakeApiScript::envelope(0, "refused"), FA::Shown, NA::Silent, VQApiAnswer::Outcome::Failed,
       {"refused"}},
      {"transport failure, silent", FakeApiScript::httpStatus(500), FA::Shown, NA::Silent,
       VQApiAnswer::Outcome::ConnectError, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder belongs to the fixture and gathers alerts over all cases, so it is emptied
    // before each.
    alerts.alerts.clear();
    api.script(VQApiPaths::kRoomGet, c.answer);
    RecordingReceiver receiver;
    // Stays empty until the continuation has run, so it serves as both the signal to wait for and
    // the result.
    std::optional<VQApiAnswer::Outcome> outcome;
    server.getRoom(QStringLiteral("r1"), &receiver)->then([&](const VQApiAnswer& a) { outcome = a.outcome; }, c.failure,
                                                          c.network);
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, c.outcome);
    EXPECT_EQ(alerts.texts(), c.alerts);
    EXPECT_EQ(receiver.ends(), 0);
  }
  // The network alert, when asked for, names the failure.
  alerts.alerts.clear();
  RecordingReceiver receiver;
  bool done = false;
  // Sets no new script: the status 500 of the last case still answers this path.
  server.getRoom(QStringLiteral("r1"), &receiver)->then([&](const VQApiAnswer&) { done = true; }, FA::Silent, NA::Shown);
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_EQ(alerts.alerts.size(), 1u);
  // Only the beginning is compared, as the localized text is followed by details of the failure.
  EXPECT_TRUE(alerts.alerts[0].text.startsWith(VQConstant::L(QStringLiteral("VQServer_ErrorNetwork"))));
}

TEST_F(RequestHandle, AContinuationNeverRunsOnceItsReceiverIsGone) {
  // Has no limit on its use, so it must be cleared below before the later request can be answered.
  api.script(VQApiPaths::kUserGet, FakeApiScript::modelAfter(-1));
  auto receiver = std::make_unique<RecordingReceiver>();
  bool ran = false;
  server.getUser(QStringLiteral("100002"), receiver.get())->then([&](const VQApiAnswer&) { ran = true; });
  // The receiver is destroyed only once the request has reached the server, so the case covers an
  // answer still under way and not a request never sent.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  receiver.reset();
  // Checked without running events: the destruction of the receiver itself removes its request.
  EXPECT_TRUE(server.arrayConnections().empty());
  // A later request of another receiver, answered after the held one, shows the queue settled.
  api.clearScript(VQApiPaths::kUserGet);
  api.releaseHeld();
  RecordingReceiver later;
  bool laterRan = false;
  server.getUser(QStringLiteral("100003"), &later)->then([&](const VQApiAnswer&) { laterRan = true; });
  ASSERT_TRUE(waitFor([&] { return laterRan; }));
  EXPECT_FALSE(ran);
}
