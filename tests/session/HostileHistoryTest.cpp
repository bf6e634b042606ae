// A stanza nested far deeper than any real one, stored by the server and handed out again: in a
// room's history to everyone who joins, in offline storage at the next sign-in. Against a real
// Prosody the sender's stanza goes through the server's own parsing and storage; the receiving
// client still signs in, stays connected and gets what was said after it.

#include <gtest/gtest.h>

#include <QUuid>
#include <QXmppLogger.h>

#include "FakeApiModel.h"
#include "ProsodyFixture.h"
#include "XmppPeer.h"

namespace {
const QString kMe = QStringLiteral("10001");
const QString kBob = QStringLiteral("10002");
constexpr int kLevels = 20000;  // about 140 KB, under the server's limit for what a client sends

QString password() { return FakeApiModel::md5Hex(QStringLiteral("secret")); }

QString deepMessage(const QString& to, const QString& type) {
  QString out = QStringLiteral("<message to='%1' type='%2' id='deep'><body>deep</body>").arg(to, type);
  out.reserve(out.size() + kLevels * 7 + 16);
  for (int i = 0; i < kLevels; ++i) out += QStringLiteral("<a>");
  for (int i = 0; i < kLevels; ++i) out += QStringLiteral("</a>");
  return out + QStringLiteral("</message>");
}

// The stream's warnings that it skipped an element: proof that the server did hand it out.
struct SkipWarnings {
  explicit SkipWarnings(XmppPeer& peer) {
    QObject::connect(&peer.client(), &QXmppLoggable::logMessage, &peer, [this](QXmppLogger::MessageType type, const QString& text) {
      if (type == QXmppLogger::WarningMessage && text.contains(QStringLiteral("element skipped"))) ++count;
    });
  }
  int count = 0;
};

bool hasBody(const XmppPeer& peer, const QString& body) {
  for (const QXmppMessage& m : peer.messages())
    if (m.body() == body) return true;
  return false;
}

class HostileHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    for (const QString& user : {kMe, kBob}) ASSERT_TRUE(prosody.registerUser(user, password()));
    bob = std::make_unique<XmppPeer>(prosody, kBob, password());
    ASSERT_TRUE(bob->signIn()) << bob->errorString().toStdString();
  }

  ProsodyFixture prosody;
  std::unique_ptr<XmppPeer> bob;
};

TEST_F(HostileHistoryTest, DeepStanzaInARoomsHistoryLetsAJoiningClientInAndWhatFollowsArrives) {
  const QString room = QUuid::createUuid().toString(QUuid::Id128) + "@" + prosody.mucDomain();
  ASSERT_TRUE(bob->joinRoom(room, kBob)) << bob->errorString().toStdString();
  ASSERT_TRUE(bob->sendRaw(deepMessage(room, QStringLiteral("groupchat"))));
  bob->sendGroupchat(room, QStringLiteral("after the deep one"), false);
  // The room's echo: both are in its history before anyone else comes in.
  ASSERT_TRUE(bob->waitForMessage([](const QXmppMessage& m) { return m.body() == "after the deep one"; }));

  // Every join brings the history back: a second sign-in must get in as the first did.
  for (int signIn = 0; signIn < 2; ++signIn) {
    SCOPED_TRACE(signIn);
    XmppPeer me(prosody, kMe, password());
    SkipWarnings skipped(me);
    ASSERT_TRUE(me.signIn()) << me.errorString().toStdString();
    ASSERT_TRUE(me.joinRoom(room, kMe, 10)) << me.errorString().toStdString();
    ASSERT_TRUE(me.waitForMessage([](const QXmppMessage& m) { return m.body() == "after the deep one"; }));
    const QString later = QStringLiteral("said later %1").arg(signIn);
    bob->sendGroupchat(room, later, false);
    ASSERT_TRUE(me.waitForMessage([&](const QXmppMessage& m) { return m.body() == later; }));
    EXPECT_TRUE(me.isConnected());
    EXPECT_EQ(me.disconnectCount(), 0);
    EXPECT_FALSE(hasBody(me, QStringLiteral("deep"))) << "the deep stanza is skipped, not handed on";
    EXPECT_EQ(skipped.count, 1);
    me.disconnectFromServer();
  }
}

TEST_F(HostileHistoryTest, DeepStanzaInOfflineStorageLetsTheClientSignInAndWhatFollowsArrives) {
  const QString meJid = kMe + "@" + prosody.domain();
  ASSERT_TRUE(bob->sendRaw(deepMessage(meJid, QStringLiteral("chat"))));
  bob->sendChat(meJid, QStringLiteral("after the deep one"), false);

  XmppPeer me(prosody, kMe, password());
  SkipWarnings skipped(me);
  ASSERT_TRUE(me.signIn()) << me.errorString().toStdString();
  ASSERT_TRUE(me.waitForMessage([](const QXmppMessage& m) { return m.body() == "after the deep one"; }));
  bob->sendChat(meJid, QStringLiteral("said later"), false);
  ASSERT_TRUE(me.waitForMessage([](const QXmppMessage& m) { return m.body() == "said later"; }));
  EXPECT_TRUE(me.isConnected());
  EXPECT_EQ(me.disconnectCount(), 0);
  EXPECT_FALSE(hasBody(me, QStringLiteral("deep")));
  EXPECT_EQ(skipped.count, 1);
}

}  // namespace
