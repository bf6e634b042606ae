// The Prosody fixture: start and stop, TLS with the test CA and the host name, the room receipts.

#include <QDir>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QXmppOutgoingClient.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>

#include "FakeApiModel.h"
#include "ProsodyFixture.h"
#include "StackTemp.h"
#include "TestCertificates.h"
#include "XmppPeer.h"

namespace {
// Signal 0 delivers nothing and only asks whether the process could be signalled, so a result of 0
// means it exists. The pid > 0 guard matters because kill reads 0 as the caller's own process
// group and -1 as every process it may signal, and either could report success. A child that has
// exited but was not reaped still counts as existing.
bool processExists(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// googletest builds a new object of this class for each test, so every TEST_F gets its own running
// server with accounts 10001 and 10002. A failed ASSERT in SetUp skips the test body, so the
// bodies can rely on both accounts.
class ProsodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    ASSERT_TRUE(prosody.registerUser("10001", password)) << prosody.errorString().toStdString();
    ASSERT_TRUE(prosody.registerUser("10002", password)) << prosody.errorString().toStdString();
  }
  ProsodyFixture prosody;
  // The accounts are registered with the hex MD5 of "secret", not with the word itself, so a peer
  // has to sign in with this same digest.
  const QString password = FakeApiModel::md5Hex(QStringLiteral("secret"));
};
}  // namespace

TEST(ProsodyFixture, StartsOnItsOwnPortAndStopsLeavingNoProcessNorFolder) {
  // Both values live outside the block so that they can still be checked once the fixture has been
  // destroyed.
  QString folder;
  qint64 pid = 0;
  {
    ProsodyFixture prosody;
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    pid = prosody.pid();
    folder = prosody.folder();
    // 5222 is the standard XMPP client port, which a server already on the machine may hold.
    EXPECT_NE(prosody.port(), 5222);
    EXPECT_TRUE(processExists(pid));
    prosody.stop();
    EXPECT_FALSE(prosody.isRunning());
    EXPECT_FALSE(processExists(pid));
    // It comes back after a stop, on the same port and with the same accounts.
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    // The restart made a new process, so the pid is read again; the old one would pass the last
    // check without proving anything.
    pid = prosody.pid();
  }
  // Nothing called stop() after the second start, so these two checks cover what the destructor
  // cleans up.
  EXPECT_FALSE(processExists(pid));
  EXPECT_FALSE(QDir(folder).exists());
}

TEST(ProsodyFixture, TwoFixturesRunSideBySide) {
  // Both fixtures stay alive to the end of the test, so the ports and folders compared belong to
  // servers running at the same time.
  ProsodyFixture a, b;
  ASSERT_TRUE(a.start()) << a.errorString().toStdString();
  ASSERT_TRUE(b.start()) << b.errorString().toStdString();
  EXPECT_NE(a.port(), b.port());
  EXPECT_NE(a.folder(), b.folder());
}

TEST_F(ProsodyTest, TwoPeersExchangeAMessageOverTlsTrustingOnlyTheTestCa) {
  XmppPeer alice(prosody, "10001", password), bob(prosody, "10002", password);
  ASSERT_TRUE(alice.signIn()) << alice.errorString().toStdString();
  ASSERT_TRUE(bob.signIn()) << bob.errorString().toStdString();
  // The socket is not offered by the peer, so it is looked up through the stream object, a QObject
  // child of the client. This comes after signIn, when encryption has been negotiated.
  auto* socket = alice.client().findChild<QXmppOutgoingClient*>()->socket();
  EXPECT_TRUE(socket->isEncrypted());
  // The whole list is compared, so system roots trusted in addition to the test CA would fail here
  // too.
  EXPECT_EQ(socket->sslConfiguration().caCertificates(), prosody.caCertificates());

  const QString id = alice.sendChat(bob.bareJid(), "hello");
  // The id returned by sendChat picks out this very message, whatever else bob has received.
  auto got = bob.waitForMessage([&](const QXmppMessage& m) { return m.id() == id; });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body(), "hello");
  EXPECT_TRUE(got->isReceiptRequested());
  EXPECT_EQ(got->from(), alice.fullJid());
  // bob answers receipts by default
  EXPECT_TRUE(alice.waitForReceipt(id));
}

TEST_F(ProsodyTest, ASilentPeerSendsNoReceipt) {
  XmppPeer alice(prosody, "10001", password), bob(prosody, "10002", password);
  bob.setAnswerReceipts(false);
  ASSERT_TRUE(alice.signIn());
  ASSERT_TRUE(bob.signIn());
  const QString silent = alice.sendChat(bob.bareJid(), "one");
  ASSERT_TRUE(bob.waitForMessage([&](const QXmppMessage& m) { return m.id() == silent; }));
  // A later message that is answered shows that nothing for the first was on its way.
  bob.setAnswerReceipts(true);
  const QString answered = alice.sendChat(bob.bareJid(), "two");
  ASSERT_TRUE(alice.waitForReceipt(answered));
  // A timeout of 0 adds no waiting time; the wait for the second receipt has already given a stray
  // one its chance to arrive.
  EXPECT_FALSE(alice.waitForReceipt(silent, 0));
}

TEST_F(ProsodyTest, TheCertificateNamesTheHostNotTheDomain) {
  struct Case {
    QString expectedName;
    bool signsIn;
  };
  // Only the expected name changes between the cases, so the outcome depends on the certificate
  // alone: the host name matches, while the XMPP domain and the loopback address do not.
  const Case cases[] = {{prosody.host(), true}, {prosody.domain(), false}, {QStringLiteral("127.0.0.1"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedName.toStdString());
    XmppPeer::Options options = XmppPeer::optionsFor(prosody, "10001", password);
    options.peerName = c.expectedName;
    XmppPeer peer(options);
    EXPECT_EQ(peer.signIn(), c.signsIn) << peer.errorString().toStdString();
    if (!c.signsIn) {
      // A failed sign-in could have other causes, so the TLS error is checked as well. The list
      // must not be empty before first() is called on it.
      ASSERT_FALSE(peer.sslErrors().isEmpty());
      EXPECT_EQ(peer.sslErrors().first().error(), QSslError::HostNameMismatch);
    }
  }
}

TEST_F(ProsodyTest, APeerTrustingAnotherCaCannotSignIn) {
  // The second CA is placed inside the fixture's folder, so it is removed together with it.
  TestCertificates otherCa(QDir(prosody.folder()).filePath("other-ca"));
  ASSERT_TRUE(otherCa.make({"localhost"})) << otherCa.errorString().toStdString();
  XmppPeer::Options options = XmppPeer::optionsFor(prosody, "10001", password);
  // Just the trusted CA list is replaced and the other options stay as they were, so the
  // certificate chain is what makes this sign-in fail.
  options.caCertificates = otherCa.caCertificates();
  XmppPeer peer(options);
  EXPECT_FALSE(peer.signIn());
  ASSERT_FALSE(peer.sslErrors().isEmpty());
}

TEST_F(ProsodyTest, APeerConnectsByHostName) {
  XmppPeer::Options options = XmppPeer::optionsFor(prosody, "10001", password);
  // The host name goes in as the address to connect to, so it has to resolve on the machine
  // running the test.
  options.address = prosody.host();
  XmppPeer peer(options);
  EXPECT_TRUE(peer.signIn()) << peer.errorString().toStdString();
}

TEST_F(ProsodyTest, AWrongPasswordDoesNotSignIn) {
  // The account exists and the digest has the right form, so the wrong password is the one thing
  // that can be rejected.
  XmppPeer peer(prosody, "10001", FakeApiModel::md5Hex("wrong"));
  EXPECT_FALSE(peer.signIn());
}

TEST_F(ProsodyTest, TheRoomAnswersAReceiptRequestFromItsOwnAddress) {
  XmppPeer alice(prosody, "10001", password), bob(prosody, "10002", password);
  ASSERT_TRUE(alice.signIn());
  ASSERT_TRUE(bob.signIn());
  const QString room = "0123456789abcdef0123456789abcdef@" + prosody.mucDomain();
  // Not an occupant yet: the room refuses the message and sends no receipt for it.
  const QString refused = alice.sendGroupchat(room, "too early");
  // The error comes back with the id of the message it refuses, so id and type together identify
  // it.
  ASSERT_TRUE(alice.waitForMessage(
      [&](const QXmppMessage& m) { return m.id() == refused && m.type() == QXmppMessage::Error; }));
  ASSERT_TRUE(alice.joinRoom(room, "10001")) << alice.errorString().toStdString();
  ASSERT_TRUE(bob.joinRoom(room, "10002")) << bob.errorString().toStdString();

  const QString asked = alice.sendGroupchat(room, "with receipt");
  // The last argument turns off the receipt request. This message sits between two that do ask, so
  // the later receipt marks the point by which a wrong one would have shown up.
  const QString unasked = alice.sendGroupchat(room, "without", false);
  const QString last = alice.sendGroupchat(room, "with receipt again");
  auto receipt = alice.waitForReceipt(asked);
  ASSERT_TRUE(receipt);
  // The sender is the bare room address, not an occupant's address with a nickname after the
  // slash.
  EXPECT_EQ(receipt->from(), room);
  EXPECT_NE(receipt->type(), QXmppMessage::GroupChat);
  // The room answers in order: once the last receipt is in, one for the unasked message would be too.
  ASSERT_TRUE(alice.waitForReceipt(last));
  EXPECT_FALSE(alice.waitForReceipt(unasked, 0));
  EXPECT_FALSE(alice.waitForReceipt(refused, 0));
  // The receipt comes after the room's copy of the message.
  const QList<QXmppMessage>& got = alice.messages();
  // Gives the index of the first match, or the size of the list when nothing matches.
  const auto at = [&](const std::function<bool(const QXmppMessage&)>& match) {
    return std::find_if(got.begin(), got.end(), match) - got.begin();
  };
  // The empty receiptId tells the room's copy apart from a receipt. With the copy at index 3 and
  // its receipt at 4 the check holds; a missing copy would yield the list size and fail. The
  // receipt is known to be present from the wait above.
  EXPECT_LT(at([&](const QXmppMessage& m) { return m.id() == asked && m.receiptId().isEmpty(); }),
            at([&](const QXmppMessage& m) { return m.receiptId() == asked; }));
  // The other member gets the messages, never the receipts.
  ASSERT_TRUE(bob.waitForMessage([&](const QXmppMessage& m) { return m.id() == last; }));
  // Bob already has the last message, which was sent after the first, so a receipt passed on to
  // him for the first would have arrived by now.
  EXPECT_FALSE(bob.waitForReceipt(asked, 0));
}

TEST_F(ProsodyTest, ARoomKeepsHistoryForALaterJoinEvenAcrossARestart) {
  const QString room = "fedcba9876543210fedcba9876543210@" + prosody.mucDomain();
  {
    XmppPeer alice(prosody, "10001", password);
    ASSERT_TRUE(alice.signIn());
    ASSERT_TRUE(alice.joinRoom(room, "10001"));
    const QString id = alice.sendGroupchat(room, "kept");
    // The receipt proves that the room has handled the message before the server is stopped.
    ASSERT_TRUE(alice.waitForReceipt(id));
  }
  prosody.stop();
  ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
  XmppPeer bob(prosody, "10002", password);
  ASSERT_TRUE(bob.signIn());
  ASSERT_TRUE(bob.joinRoom(room, "10002", -1));
  EXPECT_TRUE(bob.waitForMessage([](const QXmppMessage& m) { return m.body() == "kept"; }));
}

TEST_F(ProsodyTest, AMessageToAnOfflineUserArrivesAtItsNextSignIn) {
  XmppPeer alice(prosody, "10001", password);
  ASSERT_TRUE(alice.signIn());
  // Bob's address is put together by hand because his peer does not exist yet, which is also what
  // keeps him offline while this is sent.
  const QString id = alice.sendChat("10002@" + prosody.domain(), "while away");
  XmppPeer bob(prosody, "10002", password);
  ASSERT_TRUE(bob.signIn());
  EXPECT_TRUE(bob.waitForMessage([&](const QXmppMessage& m) { return m.id() == id; }));
}

TEST(ProsodyFixture, AKeptFolderKeepsItsCaAndAccountsAcrossRuns) {
  auto dir = StackTemp::newDir("kept");
  ProsodyFixture::Options options;
  // The test owns this directory, and it outlives both fixtures, so the second one finds what the
  // first left there.
  options.folder = dir->path();
  const QString password = FakeApiModel::md5Hex("secret");
  QList<QSslCertificate> firstCa;
  {
    ProsodyFixture first(options);
    // The first fixture is never started: registering an account and creating the CA both work
    // without a running server.
    ASSERT_TRUE(first.registerUser("10001", password)) << first.errorString().toStdString();
    firstCa = first.caCertificates();
  }
  ProsodyFixture second(options);
  ASSERT_TRUE(second.start()) << second.errorString().toStdString();
  EXPECT_EQ(second.caCertificates(), firstCa);
  XmppPeer::Options peer = XmppPeer::optionsFor(second, "10001", password);
  // Trusting the list saved from the first run makes the sign-in prove that the second server's
  // certificate still chains to that CA.
  peer.caCertificates = firstCa;
  XmppPeer alice(peer);
  EXPECT_TRUE(alice.signIn()) << alice.errorString().toStdString();
}
