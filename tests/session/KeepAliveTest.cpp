// The keep-alive: pings after the configured idle time, a reply time of 10 s, and a disconnection
// at the second timeout without a reply between.

#include <QDomDocument>

#include <QXmppClient.h>

#include "LogCapture.h"
#include "Sentinel.h"
#include "SessionTestBase.h"
#include "VQKeepAlive.h"
#include "VQXMPP.h"

class KeepAliveTest : public SessionTestBase {
 protected:
  static constexpr int kPingSeconds = 30;

  void startThroughProxy() {
    Setup setup;
    setup.viaProxy = true;
    setup.pingSeconds = kPingSeconds;
    start(setup);
    loginAndWait();
  }
  // Moves the manual time to the next ping and returns whether one went out.
  bool advanceToNextPing() {
    const int before = session().keepAlive()->pingsSent();
    for (int i = 0; i < 10 && session().keepAlive()->pingsSent() == before; ++i) {
      const qint64 due = scheduler.nextDueInMs();
      if (due < 0) return false;
      scheduler.advance(int(due));
    }
    return session().keepAlive()->pingsSent() == before + 1;
  }
  // Freezes the link and lets the next ping go unanswered for its whole reply time.
  void missNextPing() {
    proxy->setFrozen(true);
    ASSERT_TRUE(advanceToNextPing());
    scheduler.advance(VQTimers::kPingReplyMs);
  }
  bool online() { return session().isLogined() == VQLoginStateOnline && session().stream()->isConnected(); }
};

TEST_F(KeepAliveTest, IntervalZeroSendsNoPing) {
  start();
  loginAndWait();
  scheduler.advance(30 * 60 * 1000);
  EXPECT_EQ(session().keepAlive()->pingsSent(), 0);
  EXPECT_FALSE(session().keepAlive()->isRunning());
  EXPECT_EQ(scheduler.pendingCount(), 0);
  EXPECT_TRUE(online());
}

TEST_F(KeepAliveTest, PingAfterTheIdleTimeIsAnsweredAndKeepsTheSession) {
  Setup setup;
  setup.pingSeconds = kPingSeconds;
  start(setup);
  loginAndWait();
  scheduler.advance(kPingSeconds * 1000 - 1);
  EXPECT_EQ(session().keepAlive()->pingsSent(), 0);
  scheduler.advance(1);
  ASSERT_EQ(session().keepAlive()->pingsSent(), 1);
  // answered: only the next idle wait is left
  ASSERT_TRUE(waitFor([&] { return scheduler.pendingCount() == 1; }));
  scheduler.advance(VQTimers::kPingReplyMs);
  EXPECT_EQ(session().pingTimeoutCount(), 0);
  EXPECT_TRUE(online());
}

TEST_F(KeepAliveTest, FrozenLinkGivesTwoTimeoutsAndADisconnection) {
  startThroughProxy();
  LogCapture log;
  loginPosts.clear();
  missNextPing();
  EXPECT_EQ(session().pingTimeoutCount(), 1);
  EXPECT_TRUE(online()) << "one timeout is not enough";

  ASSERT_TRUE(advanceToNextPing());
  scheduler.advance(VQTimers::kPingReplyMs - 1);
  EXPECT_TRUE(online());
  scheduler.advance(1);
  EXPECT_EQ(session().pingTimeoutCount(), 2);
  ASSERT_TRUE(waitForState(VQLoginStateOffline));
  EXPECT_EQ(loginPosts.front(), VQLoginStateOffline);
  EXPECT_TRUE(scheduler.isPending(session().reconnectTimer())) << "a lost link is retried";
  // Why it went, said once.
  EXPECT_EQ(log.count(QStringLiteral("the link was dropped")), 1) << log.text().toStdString();
  EXPECT_EQ(log.count(QStringLiteral("the link was dropped: ping time-out")), 1);
}

TEST_F(KeepAliveTest, ALinkTheServerSideClosesSaysSoOnce) {
  startThroughProxy();
  LogCapture log;
  proxy->cutAll();
  ASSERT_TRUE(waitForState(VQLoginStateOffline));
  ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("the link was dropped")) > 0; }));
  EXPECT_EQ(log.count(QStringLiteral("the link was dropped")), 1) << log.text().toStdString();
  EXPECT_EQ(log.count(QStringLiteral("ping time-out")), 0);
}

TEST_F(KeepAliveTest, OneTimeoutThenAReplyDoesNotDisconnect) {
  startThroughProxy();
  missNextPing();
  EXPECT_EQ(session().pingTimeoutCount(), 1);
  proxy->setFrozen(false);
  // The held ping reaches the server now, and its answer counts as a reply.
  ASSERT_TRUE(waitFor([&] { return session().pingTimeoutCount() == 0; }));

  missNextPing();
  EXPECT_EQ(session().pingTimeoutCount(), 1);
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_TRUE(online());
}

TEST_F(KeepAliveTest, TimeoutCountStartsAtZeroAfterEveryLogin) {
  startThroughProxy();
  missNextPing();
  ASSERT_EQ(session().pingTimeoutCount(), 1);
  proxy->cutAll();
  proxy->setFrozen(false);
  ASSERT_TRUE(waitForState(VQLoginStateOffline));
  scheduler.advance(VQTimers::kLoginRetryMs);
  ASSERT_TRUE(waitForState(VQLoginStateOnline));
  EXPECT_EQ(session().pingTimeoutCount(), 0);

  // so one timeout on the new stream does not disconnect it
  missNextPing();
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_TRUE(online());
}

// Every stanza restarts the idle wait: the one pending wait is moved, no timer is made per stanza.
TEST(KeepAlive, StanzasMoveTheOneIdleWaitAndThePingFollowsTheLastOfThem) {
  VQManualClock clock;
  VQManualScheduler scheduler(&clock);
  VQScheduler::setCurrent(&scheduler);
  {
    QXmppClient client;
    auto* keepAlive = new VQKeepAlive(30);
    client.addExtension(keepAlive);
    emit client.connected();
    ASSERT_TRUE(keepAlive->isRunning());
    const int scheduled = scheduler.scheduledCount();
    QDomDocument doc;
    const QDomElement presence = doc.createElement(QStringLiteral("presence"));
    for (int i = 0; i < 100; ++i) {
      keepAlive->handleStanza(presence);
      scheduler.advance(1000);
    }
    EXPECT_EQ(scheduler.scheduledCount(), scheduled);
    EXPECT_EQ(scheduler.pendingCount(), 1);
    scheduler.advance(28999);
    EXPECT_EQ(keepAlive->pingsSent(), 0);
    scheduler.advance(1);
    EXPECT_EQ(keepAlive->pingsSent(), 1);
  }
  VQScheduler::setCurrent(nullptr);
}
