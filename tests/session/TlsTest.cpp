// The secured stream: the server certificate must come from a trusted CA and name the configured
// host (the domain only when no host is configured); nothing else logs in.

#include <QSignalSpy>
#include <QXmppClient.h>

#include "Sentinel.h"
#include "SessionTestBase.h"
#include "VQLog.h"
#include "VQResetHooks.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "md5.h"
#include "versionManage.h"

namespace {
// One login attempt: the configured domain and host, the names put in the server certificate,
// whether the test CA is trusted, and whether the login must succeed.
struct TlsCase {
  const char* name;
  const char* domain;
  const char* xmppHost;
  QStringList certificateNames;  // empty: the fixture's host
  bool trustTestCa;
  bool logsIn;
};
// googletest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const TlsCase& c, std::ostream* os) { *os << c.name; }

// The second row is refused although its certificate carries the domain: with host "localhost"
// configured, the expected name is "localhost" and "im.test" no longer counts. The last two rows
// leave the host empty, so there the domain "localhost" is the name to match.
const TlsCase kTlsCases[] = {
    {"HostNamedByTheCertificate", "im.test", "localhost", {}, true, true},
    {"CertificateNamingOnlyTheDomain", "im.test", "localhost", {"im.test"}, true, false},
    {"UntrustedCa", "im.test", "localhost", {}, false, false},
    {"EmptyHostCertificateNamingTheDomain", "localhost", "", {"localhost"}, true, true},
    {"EmptyHostCertificateNamingAnotherName", "localhost", "", {"im.test"}, true, false},
};
}  // namespace

class TlsTest : public SessionTestBase, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(TlsTest, LogsInOnlyWithATrustedCertificateForTheExpectedName) {
  const TlsCase& c = GetParam();
  Setup setup;
  setup.server.domain = QString::fromLatin1(c.domain);
  setup.server.certificateNames = c.certificateNames;
  setup.xmppHost = QString::fromLatin1(c.xmppHost);
  setup.trustTestCa = c.trustTestCa;
  start(setup);
  EXPECT_EQ(session().expectedPeerName(), setup.xmppHost.isEmpty() ? setup.server.domain : setup.xmppHost);

  // Attached before login() so that an error raised early in the handshake is counted too.
  QSignalSpy sslErrors(session().stream(), &QXmppClient::sslErrors);
  session().login();
  if (c.logsIn) {
    EXPECT_TRUE(waitForState(VQLoginStateOnline)) << prosody->logText().right(2000).toStdString();
    EXPECT_EQ(sslErrors.count(), 0);
  } else {
    // The order matters: first the certificate error, then the dropped connection, then the events
    // still queued. Reading the login state sooner could catch it before the session has reacted
    // to the disconnect.
    ASSERT_TRUE(waitFor([&] { return sslErrors.count() > 0; }));
    ASSERT_TRUE(waitFor([&] { return session().stream()->state() == QXmppClient::DisconnectedState; }));
    ASSERT_TRUE(settleQueuedEvents());
    EXPECT_EQ(session().isLogined(), VQLoginStateConnecting) << "the failed attempt waits for the retry";
    EXPECT_TRUE(scheduler.isPending(session().reconnectTimer()));
  }
}

// The case name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(PeerName, TlsTest, ::testing::ValuesIn(kTlsCases),
                         [](const auto& info) { return std::string(info.param.name); });

class StreamSettingsTest : public SessionTestBase {};

TEST_F(StreamSettingsTest, UnencryptedStreamIsAllowedOnlyForALoopbackHostAndOnlyWhenSet) {
  struct Row {
    const char* host;
    const char* domain;
    bool allowPlain;
    QXmppConfiguration::StreamSecurityMode mode;
  } rows[] = {
      {"localhost", "im.test", false, QXmppConfiguration::TLSRequired},
      {"localhost", "im.test", true, QXmppConfiguration::TLSEnabled},
      {"127.0.0.1", "im.test", true, QXmppConfiguration::TLSEnabled},
      {"127.8.9.10", "im.test", true, QXmppConfiguration::TLSEnabled},
      {"::1", "im.test", true, QXmppConfiguration::TLSEnabled},
      {"", "localhost", true, QXmppConfiguration::TLSEnabled},
      {"xmpp.example.net", "im.test", true, QXmppConfiguration::TLSRequired},
      {"localhost.example.net", "im.test", true, QXmppConfiguration::TLSRequired},
      {"10.0.0.5", "im.test", true, QXmppConfiguration::TLSRequired},
      {"", "im.test", true, QXmppConfiguration::TLSRequired},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.host) + " / " + row.domain);
    versionManage::current().setXMPPHost(QString::fromLatin1(row.host));
    versionManage::current().setXMPPDomain(QString::fromLatin1(row.domain));
    VQUserDefaults::standard().setObject(VQXmppSettingsKey::allowPlainLoopback, row.allowPlain);
    EXPECT_EQ(session().streamSecurityMode(), row.mode);
    VQResetHooks::runAll();
  }
}

TEST_F(StreamSettingsTest, QXmppLogNeverCarriesStanzasOrTheDigest) {
  start();
  QStringList lines;
  QSignalSpy received(session().stream(), &QXmppClient::messageReceived);
  // Installed before the login so that the lines logged during authentication are collected as
  // well.
  VQLog::setSink([&](const QString& line) { lines << line; });
  loginAndWait();
  auto bob = peer(kPeer);
  ASSERT_TRUE(bob);
  bob->sendChat(QStringLiteral("10001@im.test/tarnel"), QStringLiteral("{\"content\":\"very private words\"}"));
  // The absence checks below mean something only once the private text has really passed through
  // the client.
  ASSERT_TRUE(waitFor([&] { return received.count() > 0; }));
  VQLog::setSink(nullptr);
  const QString all = lines.join('\n');
  EXPECT_FALSE(all.contains(md5(kPassword)));
  EXPECT_FALSE(all.contains(QStringLiteral("very private words")));
  EXPECT_FALSE(all.contains(QStringLiteral("<message")));
  EXPECT_FALSE(all.contains(QStringLiteral("<auth")));
  EXPECT_FALSE(all.contains(QStringLiteral("<response")));
}
