// The fault proxy in front of the test Prosody.

#include <gtest/gtest.h>

#include "FakeApiModel.h"
#include "ProsodyFixture.h"
#include "StackWait.h"
#include "TcpProxy.h"
#include "XmppPeer.h"

namespace {
// Puts a proxy between a peer and the server, while a peer built straight from prosody bypasses
// it. Members are destroyed in reverse order, so the proxy goes before the server it forwards to.
class TcpProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    ASSERT_TRUE(prosody.registerUser("10001", password));
    ASSERT_TRUE(prosody.registerUser("10002", password));
    // The server must already be started here, as the proxy is given its address and port on
    // construction.
    proxy = std::make_unique<TcpProxy>(prosody.address(), prosody.port());
    ASSERT_TRUE(proxy->listen());
  }
  XmppPeer::Options throughProxy(const QString& user) {
    XmppPeer::Options options = XmppPeer::optionsFor(prosody, user, password);
    // Only the port is redirected; the expected certificate name and the trusted CA stay those of
    // the real server, so TLS runs end to end through the proxy.
    options.port = proxy->port();
    return options;
  }
  ProsodyFixture prosody;
  std::unique_ptr<TcpProxy> proxy;
  const QString password = FakeApiModel::md5Hex("secret");
};
}  // namespace

TEST_F(TcpProxyTest, ACutMakesAConnectedPeerSeeADisconnection) {
  XmppPeer alice(throughProxy("10001"));
  ASSERT_TRUE(alice.signIn()) << alice.errorString().toStdString();
  EXPECT_EQ(proxy->openConnections(), 1);
  proxy->cutAll();
  EXPECT_TRUE(alice.waitForDisconnected());
  EXPECT_EQ(alice.disconnectCount(), 1);
  EXPECT_EQ(proxy->openConnections(), 0);
  // The proxy still takes new connections afterwards.
  EXPECT_TRUE(alice.signIn()) << alice.errorString().toStdString();
}

TEST_F(TcpProxyTest, AFrozenProxyHoldsTrafficUntilItThaws) {
  XmppPeer alice(throughProxy("10001")), bob(prosody, "10002", password);
  ASSERT_TRUE(alice.signIn());
  ASSERT_TRUE(bob.signIn());
  // Freezing comes after both sign-ins because a handshake through a frozen proxy could not
  // finish. Bob connects directly, so his message still reaches the server.
  proxy->setFrozen(true);
  const QString id = bob.sendChat(alice.bareJid(), "held");
  EXPECT_FALSE(alice.waitForMessage([&](const QXmppMessage& m) { return m.id() == id; }, 150));
  // Frozen traffic is delayed, not cut: the connection stays open.
  EXPECT_TRUE(alice.isConnected());
  proxy->setFrozen(false);
  EXPECT_TRUE(alice.waitForMessage([&](const QXmppMessage& m) { return m.id() == id; }));
  EXPECT_TRUE(bob.waitForReceipt(id));
}

TEST_F(TcpProxyTest, ARefusingProxyClosesNewConnections) {
  proxy->setRefusing(true);
  XmppPeer alice(throughProxy("10001"));
  EXPECT_FALSE(alice.signIn(3000));
  // Refusing still accepts the connection before closing it, so it is counted, and the count of 1
  // also shows that the peer did not retry.
  EXPECT_EQ(proxy->acceptedConnections(), 1);
  proxy->setRefusing(false);
  EXPECT_TRUE(alice.signIn()) << alice.errorString().toStdString();
}
