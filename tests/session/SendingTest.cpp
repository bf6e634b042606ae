// Sending with delivery receipts: the stanza, the receipt rule and its notifications, the copy to
// the own address, and the resends every 20 s until the count is used up.

#include <QJsonDocument>
#include <QRegularExpression>
#include <QXmppClient.h>

#include "NotificationSpy.h"
#include "VQFriendObject.h"
#include "SessionTestBase.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQRoomObject.h"
#include "VQRoomPool.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "md5.h"

namespace {
const QString kOwnBare = QStringLiteral("10001@im.test");
const QString kPeerBare = QStringLiteral("10002@im.test");
}  // namespace

// Time has two sources here. Resend checks run only when a test calls scheduler.advance(), while
// stanzas cross a real connection and need waitFor(), waitForMessage() or roundTrip(). A test
// therefore advances one interval, waits for the stanza to arrive, and only then advances again.
class SendingTest : public SessionTestBase {
 protected:
  // Returns void because ASSERT_TRUE leaves the function with a bare return. A test that must
  // store messages before the sign-in calls start() and loginAndWait() itself instead.
  void startOnline() {
    start();
    loginAndWait();
    bob = peer(kPeer);
    ASSERT_TRUE(bob);
  }

  // A text of mine to bob, stored as the chat window stores it.
  VQMessagePtr storedText(const QString& text, int type = VQMessageType::kText) { return storedMine(type, text); }
  // Any message of mine to bob, with the local path of its file and whether that went up.
  VQMessagePtr storedMine(int type, const QString& content, const QString& fileName = {}, bool uploaded = true) {
    // No id is set here, yet tests use messageId() straight after storing, so the message must
    // have one once insert() has run. The state kSending matters too: it is what makes a sign-in
    // take the message up again.
    auto m = std::make_shared<VQMessageObject>();
    m->setType(type);
    m->setContent(content);
    m->setFileName(fileName);
    m->setIsUpload(uploaded);
    m->setFromUserId(kMe);
    m->setToUserId(kPeer);
    m->setTimeSend(clock.now());
    m->setIsSend(VQSendState::kSending);
    EXPECT_TRUE(m->insert());
    return m;
  }
  // The stored state of my message to bob.
  std::optional<int> storedIsSend(const QString& messageId) {
    // Reads the rows back instead of asking the object a test holds, so it shows what was really
    // saved. With no matching row the result is nullopt, which equals no state and makes an
    // EXPECT_EQ fail.
    for (const auto& m : VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer))
      if (m->messageId() == messageId) return m->isSend();
    return std::nullopt;
  }
  int received(XmppPeer& p, const QString& id) {
    // The count is cumulative over the peer's whole life: one first send and two resends give 3.
    // Receipts are messages as well, so those carrying a receiptId are left out.
    int n = 0;
    for (const auto& m : p.messages())
      if (m.id() == id && m.receiptId().isEmpty()) ++n;
    return n;
  }
  // The receipt a client answers with, sent by hand.
  void sendReceipt(XmppPeer& from, const QString& id) {
    // The id goes into receiptId, naming the message being acknowledged, not the id of this
    // stanza. The sender's address is not set by hand, so a receipt counts as coming from
    // whichever peer sends it.
    QXmppMessage receipt;
    receipt.setTo(QStringLiteral("10001@im.test/tarnel"));
    receipt.setReceiptId(id);
    ASSERT_TRUE(from.send(receipt));
  }

  std::unique_ptr<XmppPeer> bob;
  // Only these four names are recorded, so a count of 0 says nothing about other notifications.
  // names() keeps the order of posting across all four, which several tests compare.
  NotificationSpy spy{{VQNote::xmppReceiptNotifaction, VQNote::xmppMyLastSendNotifaction,
                       VQNote::xmppSendTimeOutNotifaction, VQNote::MessageReadTypeReceiptNotification}};
};

TEST_F(SendingTest, TextLeavesWithItsIdAReceiptRequestAndTheJsonBody) {
  startOnline();
  auto m = storedText(QStringLiteral("hello <b>&</b>"));
  // The second argument is the room id, and an empty string means a one-to-one chat.
  session().sendMessage(m, QString());
  // storedText() sets no count, so sendMessage() itself must have filled in the number of resends.
  EXPECT_EQ(m->sendCount(), VQReceiptResend::kVisible);
  auto got = bob->waitForMessage([&](const QXmppMessage& s) { return s.id() == m->messageId(); });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->type(), QXmppMessage::Chat);
  EXPECT_EQ(got->to(), kPeerBare);
  EXPECT_EQ(got->from(), QStringLiteral("10001@im.test/tarnel"));
  EXPECT_TRUE(got->isReceiptRequested());
  // Comparing parsed objects ignores key order and spacing, which is why the compact form has its
  // own check below. The markup characters in the text show that XML escaping is undone completely
  // on arrival.
  const QJsonObject body = QJsonDocument::fromJson(got->body().toUtf8()).object();
  EXPECT_EQ(body, m->toDictionary());
  EXPECT_EQ(body.value("content").toString(), QStringLiteral("hello <b>&</b>"));
  EXPECT_FALSE(got->body().contains('\n')) << "compact JSON";
  // the request comes before the body
  const QString xml = bob->stanzas().filter(m->messageId()).value(0);
  EXPECT_LT(xml.indexOf(QStringLiteral("urn:xmpp:receipts")), xml.indexOf(QStringLiteral("<body")));
}

TEST_F(SendingTest, PeersReceiptDeliversOnceAndCopiesToTheOwnBareAddress) {
  startOnline();
  // A second resource signed in to my own account, the only place where the copy to the own
  // address can be seen.
  auto watcher = peer(kMe, QStringLiteral("watch"));
  ASSERT_TRUE(watcher);
  auto m = storedText(QStringLiteral("delivered?"));
  session().sendMessage(m, QString());
  // Checked before anything waits, so bob's automatic receipt cannot have been handled yet. After
  // the wait the same call must say false.
  EXPECT_TRUE(session().isAwaitingReceipt(m->messageId())) << "it resends by itself until the receipt";

  ASSERT_TRUE(waitFor([&] { return m->isSend() == VQSendState::kDelivered; }));
  EXPECT_FALSE(session().isAwaitingReceipt(m->messageId()));
  EXPECT_EQ(storedIsSend(m->messageId()), VQSendState::kDelivered);
  // The order is part of the rule: the receipt notification is posted first, then the one about my
  // last send.
  EXPECT_EQ(spy.names(), (QStringList{VQNote::xmppReceiptNotifaction, VQNote::xmppMyLastSendNotifaction}));
  EXPECT_EQ(spy.objects<VQMessagePtr>(VQNote::xmppReceiptNotifaction).front(), m);
  EXPECT_EQ(session().poolSend().count(m->messageId()), 0u);

  auto copy = watcher->waitForMessage([&](const QXmppMessage& s) { return s.id() == m->messageId(); });
  ASSERT_TRUE(copy);
  // Another resource of mine got it, so it went to the bare address (which the server then leaves
  // out as the implied one).
  EXPECT_TRUE(copy->to().isEmpty() || copy->to() == kOwnBare) << copy->to().toStdString();
  EXPECT_EQ(copy->from(), QStringLiteral("10001@im.test/tarnel"));
  EXPECT_FALSE(copy->isReceiptRequested());
  EXPECT_EQ(QJsonDocument::fromJson(copy->body().toUtf8()).object().value("content").toString(),
            QStringLiteral("delivered?"));

  // A repeated receipt finds nothing; the resend check that is still due stops at once.
  sendReceipt(*bob, m->messageId());
  ASSERT_TRUE(roundTrip(*bob));
  // The check scheduled by the first send is not cancelled by the receipt. It runs now, must see
  // the message delivered and send nothing, so bob's count stays at 1.
  scheduler.advance(VQTimers::kResendCheckMs);
  ASSERT_TRUE(roundTrip(*bob));
  ASSERT_TRUE(roundTrip(*watcher));
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(received(*watcher, m->messageId()), 1);
  EXPECT_EQ(received(*bob, m->messageId()), 1);
}

TEST_F(SendingTest, ReceiptOfMyGreetingStoresItAsTextAndRecordsTheRequest) {
  startOnline();
  // Unlike the texts of the other tests, the greeting is not inserted here. The row found further
  // down can therefore only come from the session.
  auto hello = std::make_shared<VQMessageObject>();
  hello->setType(VQAddFriendMsgType::kSayHello);
  hello->setContent(QStringLiteral("hello, it is me"));
  hello->setFromUserId(kMe);
  hello->setToUserId(kPeer);
  hello->setToUserName(QStringLiteral("Bob"));
  hello->setTimeSend(clock.now());
  hello->setIsSend(VQSendState::kSending);
  session().sendMessage(hello, QString());
  ASSERT_TRUE(waitFor([&] { return hello->isSend() == VQSendState::kDelivered; }));

  // The object keeps its greeting type while the stored row becomes kText, so the conversion must
  // work on something other than the object passed in.
  EXPECT_EQ(hello->type(), VQAddFriendMsgType::kSayHello);
  const auto stored = VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->type(), VQMessageType::kText);
  EXPECT_EQ(stored[0]->content(), QStringLiteral("hello, it is me"));
  EXPECT_EQ(stored[0]->isSend(), VQSendState::kDelivered);
  EXPECT_EQ(stored[0]->isRead(), true);
  const auto requests = VQFriendObject::sharedInstance()->fetchAllRequestsFromLocal();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->userId, kPeer);
  EXPECT_EQ(requests[0]->type, VQAddFriendMsgType::kSayHello);
  EXPECT_EQ(hello->content(), requests[0]->getLastContent());
  EXPECT_EQ(spy.names(), (QStringList{VQNote::xmppReceiptNotifaction, VQNote::xmppMyLastSendNotifaction}));
}

TEST_F(SendingTest, SilentPeerGetsFiveResendsThenTheMessageFailsOnce) {
  startOnline();
  // Peers answer receipt requests by default; without this the first receipt would end the series.
  bob->setAnswerReceipts(false);
  auto m = storedText(QStringLiteral("anyone there?"));
  session().sendMessage(m, QString());
  ASSERT_TRUE(waitFor([&] { return received(*bob, m->messageId()) == 1; }));
  // With kVisible at 5, the first round leaves bob with 2 copies and a count of 4, and the fifth
  // with 6 copies and a count of 0. Waiting for each copy keeps the simulated time from running
  // ahead of the network.
  for (int resend = 1; resend <= VQReceiptResend::kVisible; ++resend) {
    SCOPED_TRACE(resend);
    scheduler.advance(VQTimers::kResendCheckMs);
    ASSERT_TRUE(waitFor([&] { return received(*bob, m->messageId()) == resend + 1; }));
    EXPECT_EQ(storedIsSend(m->messageId()), VQSendState::kSending);
    EXPECT_EQ(m->sendCount(), VQReceiptResend::kVisible - resend);
  }
  // A count of 0 is not yet a failure: the last resend still gets a full interval in which to be
  // answered.
  EXPECT_EQ(spy.count(), 0);
  // The sixth check finds the count used up and fails the message instead of sending it, at 6 x 20
  // s = 120 s. This happens inside advance(), so no wait is needed.
  scheduler.advance(VQTimers::kResendCheckMs);
  EXPECT_EQ(m->isSend(), VQSendState::kFailed);
  EXPECT_EQ(storedIsSend(m->messageId()), VQSendState::kFailed);
  EXPECT_EQ(spy.names(), QStringList{VQNote::xmppSendTimeOutNotifaction});
  EXPECT_EQ(scheduler.pendingCount(), 0);
  EXPECT_EQ(scheduler.elapsedMs(), 6 * VQTimers::kResendCheckMs);
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(received(*bob, m->messageId()), 6);

  // A receipt that comes after the failure still counts.
  spy.clear();
  // For this to work, a failed message must remain findable by its id when a receipt arrives.
  sendReceipt(*bob, m->messageId());
  ASSERT_TRUE(waitFor([&] { return m->isSend() == VQSendState::kDelivered; }));
  EXPECT_EQ(storedIsSend(m->messageId()), VQSendState::kDelivered);
  EXPECT_EQ(spy.names(), (QStringList{VQNote::xmppReceiptNotifaction, VQNote::xmppMyLastSendNotifaction}));
}

TEST_F(SendingTest, AtSignInMyMessagesAnEarlierRunLeftSendingGoOutAgainOrFailWhereThePersonMustDecide) {
  // Signing in is put off until the messages are stored, because taking up old messages is part of
  // the sign-in.
  start();
  bob = peer(kPeer);
  ASSERT_TRUE(bob);
  bob->setAnswerReceipts(false);
  // As an earlier run left them, none of them filed by this session.
  auto text = storedText(QStringLiteral("left sending"));
  const QString url = QStringLiteral("http://files.test/a");
  auto file = storedMine(VQMessageType::kFile, url, QStringLiteral("/home/me/report.pdf"), true);
  auto picture = storedMine(VQMessageType::kImage, url, QStringLiteral("/home/me/cat.png"), false);
  // The upload flag keeps its default of true here, so the call record must fail because of its
  // type and not because of a missing upload.
  auto call = storedMine(VQCallMsgType::kAudioFinished, QString());
  auto done = storedText(QStringLiteral("delivered before"));
  ASSERT_TRUE(done->updateIsSend(VQSendState::kDelivered));

  loginAndWait();
  ASSERT_TRUE(waitFor([&] { return received(*bob, text->messageId()) == 1 && received(*bob, file->messageId()) == 1; }));
  ASSERT_TRUE(roundTrip(*bob));
  const auto fileAtBob = bob->waitForMessage([&](const QXmppMessage& s) { return s.id() == file->messageId(); });
  EXPECT_EQ(QJsonDocument::fromJson(fileAtBob->body().toUtf8()).object().value("fileName").toString(), "report.pdf")
      << "the local path stays here";
  // The upload and the call died with that run: failed at once, for the person to resend.
  for (const auto& m : {picture, call, done}) EXPECT_EQ(received(*bob, m->messageId()), 0);
  EXPECT_EQ(storedIsSend(picture->messageId()), VQSendState::kFailed);
  EXPECT_EQ(storedIsSend(call->messageId()), VQSendState::kFailed);
  // One for the picture and one for the call. The scheduler has not been advanced, so neither
  // failure waits for a resend check.
  EXPECT_EQ(spy.count(VQNote::xmppSendTimeOutNotifaction), 2);
  EXPECT_EQ(storedIsSend(done->messageId()), VQSendState::kDelivered);

  // The two sent again have the whole series of resends, and the receipt that comes delivers them.
  scheduler.advance(VQTimers::kResendCheckMs);
  ASSERT_TRUE(waitFor([&] { return received(*bob, text->messageId()) == 2 && received(*bob, file->messageId()) == 2; }));
  // The count is read from the pool's object because this test never handed its own text object to
  // the session. One less than kVisible shows that a full series was granted and one resend used.
  EXPECT_EQ(session().poolSend().at(text->messageId())->sendCount(), VQReceiptResend::kVisible - 1);
  sendReceipt(*bob, text->messageId());
  sendReceipt(*bob, file->messageId());
  ASSERT_TRUE(waitFor([&] { return storedIsSend(text->messageId()) == VQSendState::kDelivered &&
                                   storedIsSend(file->messageId()) == VQSendState::kDelivered; }));

  // Signed in again in the same run: nothing is taken up twice, and a picture of this run still
  // going up is left to its upload.
  auto goingUp = storedMine(VQMessageType::kImage, url, QStringLiteral("/home/me/dog.png"), false);
  // Logging out posts twice. Waiting for both keeps the late second post from falling into the
  // next sign-in.
  const size_t posts = loginPosts.size();
  session().logout();
  // Offline, and once more when the stream reports the link closed.
  ASSERT_TRUE(waitFor([&] {
    return session().stream()->state() == QXmppClient::DisconnectedState && loginPosts.size() == posts + 2;
  }));
  const int before = bob->messages().size();
  loginAndWait();
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(bob->messages().size(), before);
  // Same type and same missing upload as the earlier picture, which failed. The difference is that
  // this one was stored during the current run.
  EXPECT_EQ(storedIsSend(goingUp->messageId()), VQSendState::kSending);
}

TEST_F(SendingTest, ReadNoticeResentKeepsOnePoolEntryAndItsReceiptAppliesTheRead) {
  startOnline();
  bob->setAnswerReceipts(false);
  // bob's message that I read
  auto theirs = std::make_shared<VQMessageObject>();
  // The id is fixed by hand because the read notice names the message it is about by carrying this
  // id as its content.
  theirs->setMessageId(QStringLiteral("bob-message-1"));
  theirs->setType(VQMessageType::kText);
  theirs->setContent(QStringLiteral("read me"));
  theirs->setFromUserId(kPeer);
  theirs->setToUserId(kMe);
  theirs->setTimeSend(clock.now());
  theirs->setIsRead(false);
  ASSERT_TRUE(theirs->insert());

  auto notice = std::make_shared<VQMessageObject>();
  notice->setType(VQMessageType::kRead);
  notice->setContent(theirs->messageId());
  notice->setFromUserId(kMe);
  notice->setToUserId(kPeer);
  notice->setTimeSend(clock.now());
  // A read notice brings its own number of resends, set before sending, where a text leaves that
  // to sendMessage().
  notice->setSendCount(VQReceiptResend::kReadNotice);
  notice->setIsSend(VQSendState::kSending);
  // Setting the id before the first send lets both sendMessage() calls carry the same one, so the
  // second replaces the pool entry and does not add another.
  notice->setMsgId();
  session().sendMessage(notice, QString());
  scheduler.advance(VQTimers::kResendCheckMs);
  session().sendMessage(notice, QString());
  // Three copies: the first send, one resend from the advance, and the second call by hand.
  ASSERT_TRUE(waitFor([&] { return received(*bob, notice->messageId()) == 3; }));
  EXPECT_EQ(session().poolSendRead().size(), 1u);
  EXPECT_TRUE(session().poolSend().empty());

  sendReceipt(*bob, notice->messageId());
  ASSERT_TRUE(waitFor([&] { return spy.count() > 0; }));
  // A read notice has a notification of its own, and the two posted for a delivered text must stay
  // out.
  EXPECT_EQ(spy.names(), QStringList{VQNote::MessageReadTypeReceiptNotification});
  EXPECT_EQ(spy.objects<VQMessagePtr>(VQNote::MessageReadTypeReceiptNotification).front(), notice);
  EXPECT_TRUE(session().poolSendRead().empty());
  EXPECT_EQ(notice->isSend(), VQSendState::kDelivered);
  const auto stored = VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer);
  // A single row means the notice itself is not kept in the conversation; its receipt only turns
  // bob's message from unread to read.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->isRead(), true);

  // Its resends end: the checks still due find it delivered.
  scheduler.advance(10 * VQTimers::kResendCheckMs);
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(received(*bob, notice->messageId()), 3);
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(SendingTest, TypingNoticeIsSentButNeverAwaitsAReceiptOrFails) {
  startOnline();
  bob->setAnswerReceipts(false);
  auto typing = std::make_shared<VQMessageObject>();
  typing->setType(VQMessageType::kTyping);
  typing->setFromUserId(kMe);
  typing->setToUserId(kPeer);
  session().sendMessage(typing, QString());
  // The test gives no id, so sendMessage() must create one: 32 lowercase hex digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(typing->messageId()).hasMatch());
  ASSERT_TRUE(waitFor([&] { return received(*bob, typing->messageId()) == 1; }));
  EXPECT_TRUE(session().poolSend().empty());
  EXPECT_EQ(scheduler.pendingCount(), 0);
  scheduler.advance(5 * VQTimers::kResendCheckMs);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(typing->sendCount(), 0);
}

TEST_F(SendingTest, RoomMessageReceiptSendsNoCopy) {
  startOnline();
  auto watcher = peer(kMe, QStringLiteral("watch"));
  ASSERT_TRUE(watcher);
  const QString room = QStringLiteral("0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(bob->joinRoom(room + "@muc." + prosody->domain(), kPeer));
  VQRoomPtr joined = session().roomPool()->joinRoom(room, "Team", true);
  // A chat room accepts messages only from its occupants, so the join must be complete before
  // anything is sent.
  ASSERT_TRUE(waitFor([&] { return joined->isConnected(); }));
  auto m = std::make_shared<VQMessageObject>();
  m->setType(VQMessageType::kText);
  m->setContent(QStringLiteral("to the room"));
  m->setFromUserId(kMe);
  m->setToUserId(room);
  m->setIsGroup(true);
  m->setIsSend(VQSendState::kSending);
  session().sendMessage(m, room);
  EXPECT_EQ(session().poolSend().count(m->messageId()), 1u);
  // the room's own receipt (the service answers for the room)
  ASSERT_TRUE(waitFor([&] { return m->isSend() == VQSendState::kDelivered; }));
  ASSERT_TRUE(roundTrip(*watcher));
  // The round trip before this gives a wrongly sent copy time to reach the watcher; without it,
  // zero could simply mean too early.
  EXPECT_EQ(received(*watcher, m->messageId()), 0);
}

TEST_F(SendingTest, EncipherEverythingMarksEveryOutgoingBody) {
  // The message is not marked for encryption itself, so the flag in the body can come only from
  // this setting.
  VQUserDefaults::standard().setObject(VQDefaultsKey::isEncrypt, true);
  startOnline();
  auto m = storedText(QStringLiteral("secret words"));
  session().sendMessage(m, QString());
  auto got = bob->waitForMessage([&](const QXmppMessage& s) { return s.id() == m->messageId(); });
  ASSERT_TRUE(got);
  const QJsonObject body = QJsonDocument::fromJson(got->body().toUtf8()).object();
  EXPECT_EQ(body.value("isEncrypt").toInt(), 1);
  EXPECT_FALSE(got->body().contains(QStringLiteral("secret words")));
}

TEST_F(SendingTest, ReceiptRequestIsAnsweredToTheSenderWithTheStanzaId) {
  startOnline();
  std::vector<QXmppMessage> arrived;
  QObject::connect(session().stream(), &QXmppClient::messageReceived, session().stream(),
                   [&](const QXmppMessage& s) { arrived.push_back(s); });
  const QString asked = bob->sendChat(QStringLiteral("10001@im.test/tarnel"), QStringLiteral("{\"type\":1}"));
  // The last argument turns off the receipt request, the only difference between the two stanzas.
  // Both are passed to sendMsgReceipt(), so the choice to answer must be made inside it.
  const QString notAsked =
      bob->sendChat(QStringLiteral("10001@im.test/tarnel"), QStringLiteral("{\"type\":1}"), false);
  ASSERT_TRUE(waitFor([&] { return arrived.size() == 2; }));
  for (const auto& s : arrived) session().sendMsgReceipt(s);
  auto receipt = bob->waitForReceipt(asked);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->to(), bob->fullJid());
  // Absence can only be shown by waiting a limited time. The other receipt is already back by now,
  // so a short wait is enough.
  EXPECT_FALSE(bob->waitForReceipt(notAsked, 300));
}

TEST_F(SendingTest, ReceiptsCountOnlyFromThePeerOrTheRoomTheMessageWentTo) {
  startOnline();
  ASSERT_TRUE(prosody->registerUser(QStringLiteral("10003"), md5(kPassword)));
  auto carol = peer(QStringLiteral("10003"));
  ASSERT_TRUE(carol);
  bob->setAnswerReceipts(false);
  // Once our receipt for p's own text is back, the session has handled what p sent before it.
  auto settled = [&](XmppPeer& p) {
    // Order holds only among stanzas from one sender, so carol and bob each need their own call
    // before the states are checked.
    const QString id = p.sendChat(QStringLiteral("10001@im.test"), QStringLiteral("{\"type\":201}"));
    return p.waitForReceipt(id).has_value();
  };

  auto toBob = storedText(QStringLiteral("for bob only"));
  session().sendMessage(toBob, QString());
  ASSERT_TRUE(bob->waitForMessage([&](const QXmppMessage& s) { return s.id() == toBob->messageId(); }));
  auto toRoom = std::make_shared<VQMessageObject>();
  toRoom->setType(VQMessageType::kText);
  toRoom->setContent(QStringLiteral("to a room"));
  toRoom->setFromUserId(kMe);
  toRoom->setToUserId(QStringLiteral("0123456789abcdef0123456789abcdef"));
  toRoom->setIsGroup(true);
  toRoom->setIsSend(VQSendState::kSending);
  session().sendMessage(toRoom, toRoom->toUserId());

  sendReceipt(*carol, toBob->messageId());  // someone else's word for bob's receipt
  sendReceipt(*bob, toRoom->messageId());   // a member's word, not the room's
  ASSERT_TRUE(settled(*carol));
  ASSERT_TRUE(settled(*bob));
  EXPECT_EQ(toBob->isSend(), VQSendState::kSending);
  EXPECT_EQ(toRoom->isSend(), VQSendState::kSending);
  EXPECT_EQ(spy.count(VQNote::xmppReceiptNotifaction), 0);

  // The same receipt that was ignored from carol now counts, which also shows that her attempt did
  // not use up the wait for the real one.
  sendReceipt(*bob, toBob->messageId());
  ASSERT_TRUE(waitFor([&] { return toBob->isSend() == VQSendState::kDelivered; }));
  EXPECT_EQ(storedIsSend(toBob->messageId()), VQSendState::kDelivered);
}
