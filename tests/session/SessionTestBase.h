#pragma once
// A private Prosody, the session pointed at it (directly or through a TcpProxy), and the timers on
// a manual scheduler: the network runs on the event loop while the session's own timers only move
// when a test advances them.

#include <QStringList>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ProsodyFixture.h"
#include "RecordingDoubles.h"
#include "TcpProxy.h"
#include "VQClock.h"
#include "VQCredentialStore.h"
#include "VQScheduler.h"
#include "XmppPeer.h"

class VQXMPP;

class SessionTestBase : public ::testing::Test {
 protected:
  static inline const QString kMe = QStringLiteral("10001");
  static inline const QString kPeer = QStringLiteral("10002");
  static inline const QString kPassword = QStringLiteral("secret");

  struct Setup {
    ProsodyFixture::Options server;
    QString xmppHost = QStringLiteral("localhost");  // XMPPHost of the configuration
    bool viaProxy = false;
    bool trustTestCa = true;
    int pingSeconds = 0;
    QString savedPassword = QStringLiteral("secret");
  };

  SessionTestBase();
  void SetUp() override;
  void TearDown() override;

  // Starts Prosody (users kMe and kPeer, password kPassword), optionally the proxy, and writes the
  // configuration and settings the session reads when it is made.
  void start(const Setup& setup);
  void start() { start(Setup{}); }
  VQXMPP& session();

  // Waits on the event loop; the manual scheduler does not move meanwhile.
  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
  bool waitForState(int state, int timeoutMs = 10000);
  // login() and wait until online.
  void loginAndWait();
  std::unique_ptr<XmppPeer> peer(const QString& user, const QString& resource = QStringLiteral("peer"));
  // A sentinel round trip: p pings the session's own address and waits for the answer. The
  // session handles p's stanzas in order, and what it sent p before its answer arrives before the
  // answer, so afterwards everything p sent has been handled and everything due to p has arrived.
  bool roundTrip(XmppPeer& p, int timeoutMs = 10000);

  // The login state at each "xmppLoginNotifaction", in order.
  std::vector<int> loginPosts;

  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  VQMemoryCredentialStore credentials;
  RecordingAlertService alerts;
  std::unique_ptr<ProsodyFixture> prosody;
  std::unique_ptr<TcpProxy> proxy;

 private:
  std::unique_ptr<QObject> observer_;
};
