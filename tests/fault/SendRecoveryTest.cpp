// Messages a killed sender left "sending": one client of ours in its own process, killed with
// SIGKILL while its messages wait for their receipts, and started again on the same profile; the
// peer is a bare XMPP client on the same Prosody that answers receipts only when the test says so.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QXmppMessage.h>

#include <algorithm>
#include <map>

#include "FakeApiModel.h"
#include "FaultClientProcess.h"
#include "ProsodyFixture.h"
#include "StackTemp.h"
#include "StackWait.h"
#include "TcpProxy.h"
#include "XmppPeer.h"

namespace {
const QString kSender = QStringLiteral("100001");
const QString kPeer = QStringLiteral("100002");
const QString kPassword = QStringLiteral("secret");
constexpr int kTimeScale = 10;
// One series of resends (six sends 20 s apart, then the failure), in real milliseconds, with room.
constexpr int kSeriesMs = 6 * 20000 / kTimeScale + 10000;

class SendRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    ASSERT_TRUE(prosody.registerUser(kSender, FakeApiModel::md5Hex(kPassword)));
    ASSERT_TRUE(prosody.registerUser(kPeer, FakeApiModel::md5Hex(kPassword)));
    proxy = std::make_unique<TcpProxy>(prosody.address(), prosody.port());
    ASSERT_TRUE(proxy->listen());
    FaultClientProcess::Setup setup =
        FaultClientProcess::setupFor(prosody, kSender, kPassword, dir->filePath(kSender), proxy->port());
    setup.timeScale = kTimeScale;
    sender = std::make_unique<FaultClientProcess>(setup);
    ASSERT_TRUE(sender->start());
    ASSERT_TRUE(sender->waitOnline(20000)) << sender->log().toStdString();
    peer = std::make_unique<XmppPeer>(prosody, kPeer, FakeApiModel::md5Hex(kPassword));
    ASSERT_TRUE(peer->signIn()) << peer->errorString().toStdString();
    peer->setAnswerReceipts(false);
  }

  // Waits until the peer has got every one of ids since it last forgot what it received.
  bool peerGot(const QStringList& ids) {
    return StackWait::until(
        [&] {
          for (const QString& id : ids)
            if (!std::any_of(peer->messages().begin(), peer->messages().end(),
                             [&](const QXmppMessage& m) { return m.id() == id && !m.body().isEmpty(); }))
              return false;
          return true;
        },
        kSeriesMs);
  }
  void answer(const QString& id) {
    QXmppMessage receipt;
    receipt.setTo(sender->user() + QLatin1Char('@') + prosody.domain() + QStringLiteral("/tarnel"));
    receipt.setReceiptId(id);
    ASSERT_TRUE(peer->send(receipt));
  }
  // The sender's delivery state of each of ids, as its store has it (0 for a missing row).
  std::map<QString, int> states(const QStringList& ids) {
    const auto rows = sender->report(kPeer);
    std::map<QString, int> out;
    for (const QString& id : ids) out[id] = rows.contains(id) ? rows.value(id).isSend : 0;
    return out;
  }
  void restart() {
    sender->kill();
    ASSERT_TRUE(sender->start());
    ASSERT_TRUE(sender->waitOnline(20000)) << sender->log().toStdString();
  }

  ProsodyFixture prosody;
  std::unique_ptr<QTemporaryDir> dir = StackTemp::newDir("sendrecovery");
  std::unique_ptr<TcpProxy> proxy;
  std::unique_ptr<FaultClientProcess> sender;
  std::unique_ptr<XmppPeer> peer;
};
}  // namespace

TEST_F(SendRecovery, AKilledSendersMessagesAreTakenUpAtSignInAndEndDeliveredOrFailedNeverSending) {
  // Three messages reach the peer, which says nothing; a fourth never leaves: the link is gone.
  const QStringList left = {"left-1", "left-2", "left-3"};
  for (const QString& id : left) ASSERT_TRUE(sender->sendMessage(kPeer, id));
  ASSERT_TRUE(peerGot(left));
  proxy->setRefusing(true);
  proxy->cutAll();
  ASSERT_TRUE(sender->waitOffline(10000));
  ASSERT_TRUE(sender->sendMessage(kPeer, "never-left"));
  const QStringList all = left + QStringList{"never-left"};
  EXPECT_EQ(states(all), (std::map<QString, int>{{"left-1", 0}, {"left-2", 0}, {"left-3", 0}, {"never-left", 0}}));

  // Killed while all four wait; started again, it sends them again once signed in.
  peer->clearReceived();
  sender->kill();
  proxy->setRefusing(false);
  ASSERT_TRUE(sender->start());
  ASSERT_TRUE(sender->waitOnline(20000)) << sender->log().toStdString();
  ASSERT_TRUE(peerGot(all)) << sender->log().toStdString();

  // Late receipts deliver three of them; the fourth hears nothing and fails after its resends.
  const QStringList answered = {"left-1", "left-2", "never-left"};
  for (const QString& id : answered) answer(id);
  ASSERT_TRUE(StackWait::until([&] { return sender->failedIds().contains("left-3"); }, kSeriesMs))
      << sender->log().toStdString();
  for (const QString& id : answered) EXPECT_TRUE(sender->deliveredIds().contains(id)) << id.toStdString();
  EXPECT_EQ(states(all), (std::map<QString, int>{{"left-1", 1}, {"left-2", 1}, {"left-3", -2}, {"never-left", 1}}));
  // A delivered message is not sent again from its icon.
  EXPECT_FALSE(sender->resend(kPeer, "left-1"));

  // Started once more, the failed message is not in the session's table: the receipt that comes
  // at last still marks it delivered.
  restart();
  answer("left-3");
  ASSERT_TRUE(StackWait::until([&] { return sender->deliveredIds().contains("left-3"); }, 10000))
      << sender->log().toStdString();
  EXPECT_EQ(states(all), (std::map<QString, int>{{"left-1", 1}, {"left-2", 1}, {"left-3", 1}, {"never-left", 1}}));
  EXPECT_EQ(sender->quit(), 0);
}
