// The login state machine against a real Prosody: the states and notifications of each way in and
// out, and when the 10 s retry is armed.

#include <QXmppClient.h>
#include <QXmppRosterManager.h>

#include "Sentinel.h"
#include "SessionTestBase.h"
#include "VQConstant.h"
#include "VQNewMessageBurst.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "md5.h"

namespace {
bool hasPresence(const XmppPeer& peer, const QString& from, QXmppPresence::Type type) {
  for (const auto& p : peer.presences())
    if (p.from() == from && p.type() == type) return true;
  return false;
}
}  // namespace

class LoginTest : public SessionTestBase {
 protected:
  // Reads the stream's own state, which is separate from the session's login state. Tests that
  // count notifications wait for this as well, so that the count is taken after the stream is
  // down.
  bool streamDisconnected() { return session().stream()->state() == QXmppClient::DisconnectedState; }

  // contact subscribes to the presence of kMe, approved by kMe from another resource.
  void subscribeToMe(XmppPeer& contact) {
    auto me = peer(kMe, QStringLiteral("setup"));
    ASSERT_TRUE(me);
    auto* myRoster = me->client().findExtension<QXmppRosterManager>();
    // The handler has to be in place before the contact subscribes below, or the request would
    // find nobody to accept it.
    QObject::connect(myRoster, &QXmppRosterManager::subscriptionReceived, myRoster,
                     [myRoster](const QString& bareJid) { myRoster->acceptSubscription(bareJid); });
    auto* roster = contact.client().findExtension<QXmppRosterManager>();
    roster->subscribe(me->bareJid());
    // Either type means the contact receives our presence: To is one way, Both is mutual. Waiting
    // for it here means a later sign-in of the session is announced to the contact.
    ASSERT_TRUE(waitFor([&] {
      const auto type = roster->getRosterEntry(me->bareJid()).subscriptionType();
      return type == QXmppRosterIq::Item::To || type == QXmppRosterIq::Item::Both;
    }));
    // The helper must be gone, and its presences dropped from the contact, before the session
    // signs in. Otherwise a presence of the "setup" resource would still be among those the
    // contact has recorded.
    me->disconnectFromServer();
    ASSERT_TRUE(me->waitForDisconnected());
    contact.clearReceived();
  }
};

// The retry is armed when the attempt starts, not when it fails, and success takes it away again.
// Subscribing Bob first is what lets him see the session's presence.
TEST_F(LoginTest, FirstLoginGoesConnectingThenOnlineAndAnnouncesOurPresence) {
  start();
  auto bob = peer(kPeer);
  ASSERT_TRUE(bob);
  subscribeToMe(*bob);

  session().login();
  EXPECT_EQ(session().isLogined(), VQLoginStateConnecting);
  EXPECT_EQ(loginPosts, std::vector<int>{VQLoginStateConnecting});
  // The id is kept because reconnectTimer() is back at 0 once the login succeeds. Only with the
  // old id can the scheduler be asked whether that very timer was cancelled.
  const auto retry = session().reconnectTimer();
  ASSERT_NE(retry, 0u);
  EXPECT_TRUE(scheduler.isPending(retry));
  EXPECT_EQ(scheduler.nextDueInMs(), VQTimers::kLoginRetryMs);

  ASSERT_TRUE(waitForState(VQLoginStateOnline));
  EXPECT_EQ(loginPosts, (std::vector<int>{VQLoginStateConnecting, VQLoginStateOnline}));
  EXPECT_EQ(session().reconnectTimer(), 0u);
  EXPECT_FALSE(scheduler.isPending(retry));
  EXPECT_TRUE(waitFor([&] {
    return hasPresence(*bob, QStringLiteral("10001@im.test/tarnel"), QXmppPresence::Available);
  }));
  // the roster was fetched
  EXPECT_TRUE(waitFor([&] { return session().roster()->getRosterBareJids().contains(bob->bareJid()); }));
}

// The saved password is empty, so the one the session logs in with has to come from the user
// object handed to doLoginOK().
TEST_F(LoginTest, SignInLogsTheSessionInOneSecondLater) {
  Setup setup;
  setup.savedPassword.clear();
  start(setup);
  VQSessionControl::setProvider([] { return &VQXMPP::sharedInstance(); });
  auto user = std::make_shared<VQUserObject>();
  user->userId = kMe;
  user->password = kPassword;
  VQServer::current().doLoginOK(QJsonObject{{"userId", kMe.toInt()}, {"access_token", "token"}}, user);
  ASSERT_TRUE(VQXMPP::exists()) << "the sign-in makes the session";
  // Stops 1 ms short of the delay to show that the login does not start early; the next single
  // millisecond must start it. Manual time makes this boundary exact.
  scheduler.advance(VQTimers::kXmppLoginDelayMs - 1);
  EXPECT_EQ(session().isLogined(), VQLoginStateOffline);
  scheduler.advance(1);
  EXPECT_EQ(session().isLogined(), VQLoginStateConnecting);
  EXPECT_TRUE(waitForState(VQLoginStateOnline));
}

// An unchanged timer id shows that the second login() did not arm a new retry, and the single
// Connecting post shows that neither call restarted or ended the attempt.
TEST_F(LoginTest, LoginOrLogoutDuringAnAttemptChangesNothing) {
  start();
  session().login();
  const auto retry = session().reconnectTimer();
  session().login();
  session().logout();
  EXPECT_EQ(session().isLogined(), VQLoginStateConnecting);
  EXPECT_EQ(loginPosts, std::vector<int>{VQLoginStateConnecting});
  EXPECT_EQ(session().reconnectTimer(), retry);
  EXPECT_TRUE(scheduler.isPending(retry));
  EXPECT_TRUE(waitForState(VQLoginStateOnline));
}

// Without a password connect() returns false and login() stops before its first step: no state is
// posted and, unlike a real attempt, no retry is armed.
TEST_F(LoginTest, NoSavedPasswordStartsNothing) {
  Setup setup;
  setup.savedPassword.clear();
  start(setup);
  EXPECT_FALSE(session().connect());
  session().login();
  EXPECT_EQ(session().isLogined(), VQLoginStateOffline);
  EXPECT_TRUE(loginPosts.empty());
  EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(LoginTest, LogoutFromTheStatusMenuPostsTwiceAndArmsNoRetry) {
  start();
  auto bob = peer(kPeer);
  ASSERT_TRUE(bob);
  subscribeToMe(*bob);
  loginAndWait();
  ASSERT_TRUE(waitFor([&] { return hasPresence(*bob, "10001@im.test/tarnel", QXmppPresence::Available); }));
  // Drops the posts of the login, so that the two entries expected below can come only from the
  // logout.
  loginPosts.clear();

  // Raises the counter to 1 first; without that, the 0 expected after the logout would prove
  // nothing.
  VQNewMessageBurst::sharedInstance().countAnnounced();
  ASSERT_EQ(session().newMsgCount(), 1);
  // The clock is set before the logout so that the stored offline time can be compared with an
  // exact value.
  clock.set(1700000500.0);
  // Clearing the flag before logout() marks the coming disconnection as wanted; the tests that cut
  // the link leave it alone and see a retry armed.
  session().setIsReconnect(false);
  session().logout();
  ASSERT_TRUE(waitFor([&] { return streamDisconnected() && loginPosts.size() == 2; }));
  EXPECT_EQ(loginPosts, (std::vector<int>{VQLoginStateOffline, VQLoginStateOffline}));
  EXPECT_EQ(session().reconnectTimer(), 0u);
  EXPECT_EQ(scheduler.pendingCount(), 0);
  EXPECT_DOUBLE_EQ(VQServer::current().lastOfflineTime(), 1700000500.0);
  EXPECT_EQ(session().newMsgCount(), 0) << "the burst holds back again";
  EXPECT_TRUE(waitFor([&] { return hasPresence(*bob, "10001@im.test/tarnel", QXmppPresence::Unavailable); }));

  // A full minute is six times the retry time, so a retry left behind would show up as a new state
  // or a further post.
  scheduler.advance(60000);
  EXPECT_EQ(session().isLogined(), VQLoginStateOffline);
  EXPECT_EQ(loginPosts.size(), 2u);
}

TEST_F(LoginTest, LostConnectionStoresOfflineTimeAndRetriesAfterTheRetryTime) {
  Setup setup;
  setup.viaProxy = true;
  start(setup);
  loginAndWait();
  loginPosts.clear();

  // Set before the cut, because the session takes the offline time when it notices the loss.
  clock.set(1700000900.0);
  proxy->cutAll();
  ASSERT_TRUE(waitFor([&] { return session().isLogined() == VQLoginStateOffline && streamDisconnected(); }));
  // Let late events of the old connection arrive before counting.
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(loginPosts, std::vector<int>{VQLoginStateOffline});
  EXPECT_DOUBLE_EQ(VQServer::current().lastOfflineTime(), 1700000900.0);
  ASSERT_TRUE(scheduler.isPending(session().reconnectTimer()));

  // Manual time has not moved since the loss, so the whole retry time is still to run: one
  // millisecond less leaves the session offline, and the last one starts the attempt.
  scheduler.advance(VQTimers::kLoginRetryMs - 1);
  EXPECT_EQ(session().isLogined(), VQLoginStateOffline);
  scheduler.advance(1);
  EXPECT_EQ(loginPosts, (std::vector<int>{VQLoginStateOffline, VQLoginStateConnecting}));
  EXPECT_TRUE(waitForState(VQLoginStateOnline));
  // One connection for the first login and one for the retry; a third would mean that the retry
  // ran twice.
  EXPECT_EQ(proxy->acceptedConnections(), 2);
}

TEST_F(LoginTest, LinkLostAfterTheNetworkWentAwayArmsNoRetry) {
  Setup setup;
  setup.viaProxy = true;
  start(setup);
  loginAndWait();
  loginPosts.clear();
  VQSessionControl& control = session();
  // No retry is pending while the session is online, so this call has to have a lasting effect: it
  // must keep the loss that follows from arming one.
  control.cancelReconnect();
  proxy->cutAll();
  ASSERT_TRUE(waitFor([&] { return session().isLogined() == VQLoginStateOffline && streamDisconnected(); }));
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(loginPosts, std::vector<int>{VQLoginStateOffline});
  EXPECT_EQ(session().reconnectTimer(), 0u);
  EXPECT_EQ(scheduler.pendingCount(), 0);
  // the network is back
  control.login();
  EXPECT_TRUE(waitForState(VQLoginStateOnline));
}

// A refused password is final: trying it again would only be refused again. The session goes
// offline quietly and waits for an explicit login with another password.
TEST_F(LoginTest, WrongPasswordGoesOfflineWithoutAlertOrRetry) {
  Setup setup;
  setup.savedPassword = QStringLiteral("wrong");
  start(setup);
  session().login();
  ASSERT_TRUE(waitFor([&] { return session().isLogined() == VQLoginStateOffline && streamDisconnected(); }));
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_TRUE(alerts.alerts.empty());
  EXPECT_EQ(session().reconnectTimer(), 0u);
  EXPECT_EQ(scheduler.pendingCount(), 0);
  // Five minutes are thirty retry times. The one Connecting post counted afterwards is that of the
  // explicit login() above.
  scheduler.advance(5 * 60000);
  EXPECT_EQ(session().isLogined(), VQLoginStateOffline);
  EXPECT_EQ(std::count(loginPosts.begin(), loginPosts.end(), VQLoginStateConnecting), 1);

  // The next explicit login (after a new sign-in) tries again.
  VQServer::current().myself()->password = kPassword;
  loginAndWait();
}

TEST_F(LoginTest, SecondSignInOfTheSameFullAddressAlertsOnceAndNeverRetries) {
  start();
  loginAndWait();
  loginPosts.clear();
  // With the resource "tarnel" this peer has exactly the session's full address, so the server can
  // keep only one of the two streams, and the newer one stays.
  auto other = peer(kMe, QStringLiteral("tarnel"));
  ASSERT_TRUE(other);
  ASSERT_TRUE(waitFor([&] { return session().isLogined() == VQLoginStateOffline && streamDisconnected(); }));
  ASSERT_TRUE(settleQueuedEvents());
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].text, VQConstant::L(QStringLiteral("VQXMPP_Other")));
  EXPECT_TRUE(alerts.alerts[0].buttons.isEmpty());
  EXPECT_EQ(session().reconnectTimer(), 0u);
  scheduler.advance(5 * 60000);
  EXPECT_EQ(session().isLogined(), VQLoginStateOffline);
  // Zero rather than one, as the posts were cleared after the first login. A retry here would
  // throw the other client out, and the two would go on displacing each other.
  EXPECT_EQ(std::count(loginPosts.begin(), loginPosts.end(), VQLoginStateConnecting), 0);
  EXPECT_EQ(alerts.alerts.size(), 1u);
  EXPECT_TRUE(other->isConnected());
}

TEST_F(LoginTest, ReloginQuestionLogsOutAndInAfterHalfASecondUnlessOnline) {
  start();
  loginAndWait();
  session().showXmppOfflineAlert();
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].text, VQConstant::L(QStringLiteral("VQ_Reconnect")));
  EXPECT_EQ(alerts.alerts[0].buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
  loginPosts.clear();
  // Button 0 is the confirming one. While the session is online its delayed action must neither
  // log out nor log in, so no post appears.
  alerts.press(0);
  scheduler.advance(VQTimers::kReloginQuestionMs);
  EXPECT_TRUE(loginPosts.empty()) << "online: nothing to do";

  session().setIsReconnect(false);
  session().logout();
  ASSERT_TRUE(waitFor([&] { return streamDisconnected() && loginPosts.size() == 2; }));
  loginPosts.clear();
  // Presses the same recorded alert again, now with the session offline, which is the case where
  // the answer does lead to a new login.
  alerts.press(0);
  scheduler.advance(VQTimers::kReloginQuestionMs - 1);
  EXPECT_TRUE(loginPosts.empty());
  scheduler.advance(1);
  // logout() of an offline session posts once more, then login() starts the attempt.
  EXPECT_EQ(loginPosts, (std::vector<int>{VQLoginStateOffline, VQLoginStateConnecting}));
  EXPECT_TRUE(waitForState(VQLoginStateOnline));
}

TEST_F(LoginTest, AcceptsSubscriptionRequestsOnlyFromRosterContacts) {
  start();
  loginAndWait();
  auto bob = peer(kPeer);
  ASSERT_TRUE(bob);
  ASSERT_TRUE(prosody->registerUser(QStringLiteral("10003"), md5(kPassword)));
  auto carol = peer(QStringLiteral("10003"));
  ASSERT_TRUE(carol);

  // Bob must be in the session's roster before he asks, since the roster decides who is accepted.
  // Carol sends the same request without being in it.
  session().addSomeBody(kPeer);
  ASSERT_TRUE(waitFor([&] { return session().roster()->getRosterBareJids().contains(bob->bareJid()); }));
  for (XmppPeer* p : {bob.get(), carol.get()})
    p->client().findExtension<QXmppRosterManager>()->subscribe(QStringLiteral("10001@im.test"));

  EXPECT_TRUE(waitFor([&] { return hasPresence(*bob, "10001@im.test", QXmppPresence::Subscribed); }));
  EXPECT_TRUE(waitFor([&] { return hasPresence(*bob, "10001@im.test/tarnel", QXmppPresence::Available); }));
  // Absence can be checked only after an acceptance would have had time to arrive. Bob's positive
  // answers come first, then Carol's own exchange with the server, and only then is her list read.
  ASSERT_TRUE(roundTrip(*carol));
  EXPECT_FALSE(hasPresence(*carol, "10001@im.test", QXmppPresence::Subscribed));
  EXPECT_FALSE(hasPresence(*carol, "10001@im.test/tarnel", QXmppPresence::Available));
}
