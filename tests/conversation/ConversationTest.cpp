// The conversation model on its own: its rows keyed by message id, its answers reaching the
// conversation that asked, its uploads finishing with no pane holding it, its read notices only
// while shown, and the one resend rule. The real per-user store, the fake API on loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

#include "FakeApiServer.h"
#include "RecordingDoubles.h"
#include "VQApiPaths.h"
#include "VQClock.h"
#include "VQConversations.h"
#include "VQCredentialStore.h"
#include "VQCurrentChat.h"
#include "VQMessageSender.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQResetHooks.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "versionManage.h"

// Drives VQConversation from both sides: calls such as open, sendText, sendAttachment and resend
// go in, and what comes back is steered through the fake API's answers, notifications posted by
// hand and a Sender that collects outgoing messages. The Conversation fixture installs its doubles
// as process-wide currents and signs in a user with one friend, Bob. Tests settle the order of
// answers by having one held, waiting until it is, and releasing it later. PrintTo sits in the
// global namespace, where QString lives, so that gtest finds it and prints failed comparisons as
// text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
// Records what it is handed; it awaits a receipt for what a test names.
class Sender : public VQMessageSender {
 public:
  // Keeps the shared pointer in sending order, not a copy of the message; the upload tests compare
  // by position.
  void sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) override {
    sent.emplace_back(message, roomJid);
  }
  bool isAwaitingReceipt(const QString& messageId) const override { return awaited.contains(messageId); }
  int readNotices() const {
    return int(std::count_if(sent.begin(), sent.end(), [](const auto& s) { return s.first->type() == VQMessageType::kRead; }));
  }
  std::vector<std::pair<VQMessagePtr, QString>> sent;
  QStringList awaited;
};

class Conversation : public ::testing::Test {
 protected:
  static constexpr qint64 kMe = 100001, kBob = 100002, kCarol = 100003;
  // The same ids as kBob and kCarol in text form, which messages and the conversation lookup use
  // while the API model takes numbers. The two forms must stay equal.
  static inline const QString kBobId = QStringLiteral("100002");
  static inline const QString kCarolId = QStringLiteral("100003");

  void SetUp() override {
    VQClock::setCurrent(&clock);
    VQScheduler::setCurrent(&scheduler);
    VQCredentialStore::setCurrent(&credentials);
    VQAlertService::setCurrent(&alerts);
    VQMessageSender::setCurrent(&sender);
    ASSERT_TRUE(api.listen());
    api.model().addUser({kMe, QStringLiteral("13900000001"), QStringLiteral("pw"), QStringLiteral("Me")});
    api.model().addUser({kBob, QStringLiteral("13900000002"), QStringLiteral("pw"), QStringLiteral("Bob")});
    api.model().addUser({kCarol, QStringLiteral("13900000003"), QStringLiteral("pw"), QStringLiteral("Carol")});
    // Only Bob becomes a friend; Carol is a user without that tie, which is how a test tells their
    // answers apart.
    api.model().makeFriends(kMe, kBob);
    versionManage& config = versionManage::current();
    config.setApiUrl(api.apiUrl());
    config.setUploadUrl(api.uploadUrl());
    config.setDownloadUrl(api.mediaUrl());
    VQServer& server = VQServer::current();
    // Signs in without a login request: the token comes straight from the API's model, and the
    // user id goes both into the server object and into the user defaults.
    server.setAccess_token(api.model().issueToken(kMe));
    server.myself()->userId = QString::number(kMe);
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QString::number(kMe));
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserNickname, QStringLiteral("Me"));
  }
  void TearDown() override {
    // The hooks run while the sender, scheduler and clock in use so far are still installed. After
    // that the pointers are taken out, because they point to members that go away with the
    // fixture.
    VQResetHooks::runAll();
    VQMessageSender::setCurrent(nullptr);
    VQScheduler::setCurrent(nullptr);
    VQClock::setCurrent(nullptr);
  }
  // Waits in real time with the event loop running, so that loopback answers can arrive; the
  // manual clock does not move meanwhile.
  static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }
  static VQUserPtr person(const QString& id, const QString& name) {
    auto u = std::make_shared<VQUserObject>();
    u->userId = id;
    u->userNickname = name;
    u->roomFlag = 0;
    return u;
  }
  // A message of Bob's conversation in the store: received (or own), unread.
  VQMessagePtr stored(bool own, const QString& content, int type = VQMessageType::kText) {
    auto m = std::make_shared<VQMessageObject>();
    m->setType(type);
    m->setFromUserId(own ? QString::number(kMe) : kBobId);
    m->setToUserId(own ? kBobId : QString::number(kMe));
    m->setContent(content);
    // The time comes from the manual clock, so a test that needs messages in a definite order
    // advances the clock between calls.
    m->setTimeSend(clock.now());
    m->setIsRead(false);
    m->setIsSend(own ? VQSendState::kSending : VQSendState::kDelivered);
    m->setMsgId();
    EXPECT_TRUE(m->insert());
    return m;
  }
  QString file(const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/vq-conversation-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write("contents");
    return f.fileName();
  }
  // A script for a single request: its answer stays held until releaseHeld(). With times at 1,
  // later requests to the same path are answered as usual.
  static FakeApiScript heldOnce() {
    FakeApiScript s = FakeApiScript::modelAfter(-1);
    s.times = 1;
    return s;
  }
  bool requestsDone() const { return VQServer::current().arrayConnections().empty(); }

  VQManualClock clock;
  // Takes the clock's address, so the clock is declared first and outlives the scheduler.
  VQManualScheduler scheduler{&clock};
  VQMemoryCredentialStore credentials;
  RecordingAlertService alerts;
  Sender sender;
  FakeApiServer api;
};
}  // namespace

TEST_F(Conversation, RowsAreAppendedPrependedAndChangedByMessageId) {
  clock.set(1700000000.0);
  // Three messages more than a page, a minute apart: open() shows the newest page, and m0, m1 and
  // m2 are left for the older one.
  for (int i = 0; i < VQMessagePageSize + 3; ++i) {
    stored(false, QStringLiteral("m%1").arg(i));
    clock.advance(60);
  }
  auto model = VQConversations::shared().open(person(kBobId, "Bob"));
  QSignalSpy reset(model.get(), &VQConversation::reset);
  QSignalSpy prepended(model.get(), &VQConversation::prepended);
  QSignalSpy appended(model.get(), &VQConversation::appended);
  QSignalSpy changed(model.get(), &VQConversation::changed);
  model->open();
  EXPECT_GE(reset.count(), 1);
  ASSERT_EQ(model->messages().size(), size_t(VQMessagePageSize));
  // True because rows were added, even though they are only three. The next call returns false.
  EXPECT_TRUE(model->loadOlderPage());
  ASSERT_EQ(prepended.count(), 1);
  EXPECT_EQ(prepended[0][0].toInt(), 3);
  EXPECT_EQ(model->messages().front()->content(), "m0");
  EXPECT_FALSE(model->loadOlderPage()) << "the last page was short";

  // A message of this conversation is appended once; another conversation's is not.
  auto incoming = std::make_shared<VQMessageObject>();
  incoming->setType(VQMessageType::kText);
  incoming->setFromUserId(kBobId);
  incoming->setToUserId(QString::number(kMe));
  incoming->setMsgId();
  // The copy carries the same id, so it needs a new one below; otherwise it could be turned down
  // as a duplicate rather than for its sender.
  auto other = incoming->copy();
  other->setFromUserId(kCarolId);
  other->setMsgId();
  // Three posts, one row: the second post repeats an id already there, and the third comes from
  // Carol.
  for (const auto& m : {incoming, incoming, other}) VQNotificationCenter::defaultCenter().post(VQNote::xmppNewMsgNotifaction, m);
  EXPECT_EQ(appended.count(), 1);
  EXPECT_EQ(model->messages().back()->messageId(), incoming->messageId());

  // A receipt names its message by id, whatever object carries it.
  const VQMessagePtr own = model->sendText(QStringLiteral("see you"));
  ASSERT_TRUE(own);
  // A separate object with the same id. Marking it delivered leaves own untouched, so own's state
  // can change only if the model finds it by id and carries the state over.
  auto receipt = own->copy();
  receipt->setIsSend(VQSendState::kDelivered);
  VQNotificationCenter::defaultCenter().post(VQNote::xmppReceiptNotifaction, receipt);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toString(), own->messageId());
  EXPECT_EQ(own->isSend(), VQSendState::kDelivered);
}

TEST_F(Conversation, EachPeerStateAnswerReachesTheConversationThatAskedForIt) {
  auto carol = VQConversations::shared().open(person(kCarolId, "Carol"));
  auto bob = VQConversations::shared().open(person(kBobId, "Bob"));
  api.script(VQApiPaths::kUserGet, heldOnce());
  carol->open();
  // Carol's request must have taken the one held answer before Bob opens, or Bob's request could
  // take it instead.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  bob->open();
  ASSERT_TRUE(waitFor([&] { return bob->friendStatus() == 2; }));
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return requestsDone(); }));
  EXPECT_EQ(bob->friendStatus(), 2) << "Carol's late answer is hers";
  EXPECT_NE(carol->friendStatus(), 2);

  // A conversation that nobody holds any more takes its request with it.
  api.script(VQApiPaths::kUserGet, heldOnce());
  carol->open();
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  // Drops the only strong reference. The request has to be gone at once, so the check that follows
  // does not wait.
  carol.reset();
  EXPECT_TRUE(requestsDone());
  EXPECT_FALSE(VQConversations::shared().find(kCarolId));
}

TEST_F(Conversation, AnUploadCompletesItsMessageWhenNoPaneHoldsItsConversation) {
  auto model = VQConversations::shared().open(person(kBobId, "Bob"));
  model->open();
  api.script(VQApiPaths::kUploadServlet, heldOnce());
  auto m = model->outgoing(VQMessageType::kFile);
  ASSERT_TRUE(model->sendAttachment(m, file(QStringLiteral("plan.pdf")), QStringLiteral("k1")));
  const QString id = m->messageId();
  EXPECT_EQ(model->uploadsInFlight(), 1);
  EXPECT_FALSE(model->canResend(m)) << "its upload is on its way";
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  // The weak pointer watches the conversation without keeping it alive. After the reset below,
  // only the upload's own hold is left, and the pointer that find() returns lasts just for its
  // check.
  std::weak_ptr<VQConversation> weak = model;
  model.reset();
  EXPECT_TRUE(VQConversations::shared().find(kBobId)) << "the upload keeps it";
  EXPECT_EQ(VQConversations::shared().busyCount(), 1);
  api.releaseHeld();
  // The message reaches the sender only after the upload's answer, by which time its content is an
  // address under the media URL.
  ASSERT_TRUE(waitFor([&] { return !sender.sent.empty(); }));
  EXPECT_EQ(sender.sent[0].first->messageId(), id);
  EXPECT_TRUE(sender.sent[0].first->content().startsWith(api.mediaUrl()));
  EXPECT_EQ(sender.sent[0].first->fileName(), "plan.pdf");
  // The hold may end a little after the message is sent, so the release is waited for rather than
  // checked at once.
  ASSERT_TRUE(waitFor([&] { return weak.expired(); })) << "done, it goes";
}

TEST_F(Conversation, EachUploadSendsItsMessageWhenItsOwnAnswerComesNotAfterAnEarlierSlowOne) {
  auto model = VQConversations::shared().open(person(kBobId, "Bob"));
  model->open();
  api.script(VQApiPaths::kUploadServlet, heldOnce());  // the first upload is slow
  auto slow = model->outgoing(VQMessageType::kFile);
  ASSERT_TRUE(model->sendAttachment(slow, file(QStringLiteral("big.pdf")), QStringLiteral("k1")));
  // Makes sure that the slow upload has used up the held answer, so the quick one gets its answer
  // straight away.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  auto quick = model->outgoing(VQMessageType::kFile);
  ASSERT_TRUE(model->sendAttachment(quick, file(QStringLiteral("small.pdf")), QStringLiteral("k2")));
  ASSERT_TRUE(waitFor([&] { return !sender.sent.empty(); })) << "the later upload is not held back";
  EXPECT_EQ(sender.sent[0].first->messageId(), quick->messageId());
  // The one still in flight is the slow upload; the quick one left the count when its answer came.
  EXPECT_EQ(model->uploadsInFlight(), 1);
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return sender.sent.size() == 2; }));
  EXPECT_EQ(sender.sent[1].first->messageId(), slow->messageId());
  EXPECT_EQ(sender.sent[1].first->fileName(), "big.pdf");
  EXPECT_EQ(model->uploadsInFlight(), 0);
}

TEST_F(Conversation, ReadNoticesGoOutOnlyWhileTheConversationIsShown) {
  stored(false, QStringLiteral("one"));
  stored(false, QStringLiteral("two"));
  auto model = VQConversations::shared().open(person(kBobId, "Bob"));
  model->open();
  for (const auto& m : model->messages()) model->rowDisplayed(m);
  EXPECT_EQ(sender.readNotices(), 0) << "displayed while not shown";
  EXPECT_TRUE(current_chat_userId().isNull());
  model->setShown(true);
  EXPECT_EQ(current_chat_userId(), kBobId);
  // Two passes over two messages make four calls but only two notices, as a message already
  // reported is not reported again.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& m : model->messages()) model->rowDisplayed(m);
  EXPECT_EQ(sender.readNotices(), 2) << "once each";
  model->setShown(false);
  EXPECT_TRUE(current_chat_userId().isNull()) << "arrivals are counted unread again";
}

TEST_F(Conversation, OneRuleSaysWhichMessagesMayBeResent) {
  auto model = VQConversations::shared().open(person(kBobId, "Bob"));
  // The state alone does not decide: an own message in kSending may be resent when no session
  // awaits its receipt, but not while one does. A failed message of the peer's is refused because
  // it is not the user's own.
  struct Case {
    const char* name;
    bool own;
    int state;
    bool awaited;
    bool resendable;
  } cases[] = {
      {"own, failed", true, VQSendState::kFailed, false, true},
      {"own, stuck sending after a crash", true, VQSendState::kSending, false, true},
      {"own, sending and awaited by the session", true, VQSendState::kSending, true, false},
      {"own, delivered", true, VQSendState::kDelivered, false, false},
      {"the peer's", false, VQSendState::kFailed, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = stored(c.own, QString::fromLatin1(c.name));
    // stored() picks a state by owner, so the state of the case is set afterwards.
    m->updateIsSend(c.state);
    sender.awaited.clear();
    if (c.awaited) sender.awaited << m->messageId();
    // Opened again in each round, because the message was put into the store without the model's
    // knowledge.
    model->open();
    EXPECT_EQ(model->canResend(m), c.resendable);
    // The sender collects over all the cases, so each round compares with the count before it: one
    // more when resendable, otherwise unchanged.
    const size_t before = sender.sent.size();
    EXPECT_EQ(model->resend(m->messageId()), c.resendable);
    EXPECT_EQ(sender.sent.size(), before + (c.resendable ? 1 : 0));
  }
}
