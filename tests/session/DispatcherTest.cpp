// The incoming message dispatcher: the signed-in session on a private Prosody, peers sending
// scripted stanzas, and the store, the notifications and what the peers get back as evidence.
//
// Stanzas from one sender reach the session in order, so a stanza that always leaves a trace
// (a typing notice with a receipt request) sent last shows that everything before it was handled.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <QXmppClient.h>
#include <QXmppUtils.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include "DESUtil.h"
#include "LogCapture.h"
#include "NotificationSpy.h"
#include "SentStanzas.h"
#include "SessionTestBase.h"
#include "StackWait.h"
#include "VQConstant.h"
#include "VQCurrentChat.h"
#include "VQFriendObject.h"
#include "VQMessageDispatcher.h"
#include "VQMessageObject.h"
#include "VQNewMessageBurst.h"
#include "VQNotificationNames.h"
#include "VQRoomObject.h"
#include "VQRoomPool.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "md5.h"
#include "memberData.h"

namespace {
// Where peers send their one-to-one stanzas. It has to name the same account as kMe, which the
// tests compare stored receivers with.
const QString kMeBare = QStringLiteral("10001@im.test");
const QString kCarol = QStringLiteral("10003");

QString json(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
// Id128 gives 32 hex digits without braces or hyphens, which suits a stanza id as well as the
// local part of a room address.
QString newId() { return QUuid::createUuid().toString(QUuid::Id128); }

// Bob's ordinary text unless a caller names someone else, which is how the tests forge a sender.
// The send time is fixed and independent of the test clock, and there is no toUserId, so tests
// that need one insert it.
QJsonObject textBody(const QString& content, const QString& from = QStringLiteral("10002"),
                     const QString& name = QStringLiteral("Bob")) {
  return {{"type", 1}, {"content", content}, {"fromUserId", from}, {"fromUserName", name}, {"timeSend", 1700000000.5}};
}

// Looks at what has already arrived and does not wait. A false therefore means something only
// after settled() or another later stanza has shown that the session got past the message.
bool hasReceiptFor(const XmppPeer& p, const QString& id) {
  for (const auto& m : p.messages())
    if (m.receiptId() == id) return true;
  return false;
}
}  // namespace

// Puts a signed-in session beside a peer, bob, with helpers that seed rows directly or act through
// the server. Stanzas arrive asynchronously, so a test that expects nothing to happen must first
// wait for a later stanza of the same sender; settled(*bob) says nothing about what carol sent.
// Fatal assertions in a void helper leave just that helper, so a caller that must stop as well
// wraps the call in ASSERT_NO_FATAL_FAILURE.
class DispatcherTest : public SessionTestBase {
 protected:
  // Online, past the burst of the login (so that announcements are posted at once), bob signed in.
  void startOnline(bool pastBurst = true) {
    start();
    // Carol has an account from here on but is not signed in; tests that need her to act call
    // peer(kCarol) themselves.
    ASSERT_TRUE(prosody->registerUser(kCarol, md5(kPassword)));
    loginAndWait();
    // Without this, new messages could be held back as in the offline flood test, and the quiet
    // time that ends a burst passes only when a test advances the scheduler.
    if (pastBurst) VQNewMessageBurst::sharedInstance().countAnnounced();
    bob = peer(kPeer);
    ASSERT_TRUE(bob);
  }
  // A typing notice from p with a receipt request; true once its receipt is back, by which time
  // the session has handled everything p sent before it.
  bool settled(XmppPeer& p) {
    // The sender named in the body has to be p's own account, because a body that names someone
    // else is dropped without a receipt. The notice itself is not stored and not announced as a
    // new message, so it leaves those checks undisturbed. An empty id means that the send failed.
    const QString id = p.sendChat(kMeBare, json({{"type", 201}, {"fromUserId", p.options().user}}));
    return !id.isEmpty() && p.waitForReceipt(id).has_value();
  }
  // Null when the conversation has no such message. The peer id may also be a room id, since rooms
  // keep their messages the same way.
  static VQMessagePtr stored(const QString& peerId, const QString& messageId) {
    return VQMessageDispatcher::findMessageWithUserId(peerId, messageId);
  }
  // Whether the row is committed: read on a connection of its own, which sees no open transaction.
  static bool committed(const QString& peerId, const QString& messageId) {
    try {
      SQLite::Database other(VQUserDb::databasePath(kMe).toStdString(), SQLite::OPEN_READONLY);
      // A table name cannot be bound as a parameter, so it goes into the statement text and the
      // message id alone is bound. A missing table makes the constructor throw, which is caught
      // below and counts as not committed.
      SQLite::Statement q(other, QStringLiteral("SELECT 1 FROM \"msg_%1\" WHERE messageId=?").arg(peerId).toStdString());
      q.bind(1, messageId.toStdString());
      return q.executeStep();
    } catch (const std::exception&) {
      return false;  // not even the table is there yet
    }
  }
  // A room that bob is in, saved as one of ours.
  void roomWithBob(const QString& room, const QString& roomAddress) {
    // Bob enters first, so when the room does not exist yet he creates it and becomes its owner.
    // Saving the row does not make the session join; that is left to the caller or to the next
    // login.
    ASSERT_TRUE(bob->joinRoom(roomAddress, kPeer));
    VQUserObject row;
    row.userId = room;
    row.userNickname = "Team";
    ASSERT_TRUE(row.insertRoom());
  }
  QString addressOf(const QString& room) const { return room + "@muc." + prosody->domain(); }
  // A room of bob's, saved as one of ours and joined; null (with a failure) when the join fails.
  VQRoomPtr joinedRoomWithBob(const QString& room) {
    roomWithBob(room, addressOf(room));
    VQRoomPtr joined = session().roomPool()->joinRoom(room, "Team", true);
    if (!waitFor([&] { return joined->isConnected(); })) {
      // A fatal assertion is possible only in functions that return void, so the failure is
      // recorded here and the caller stops on the null result.
      ADD_FAILURE() << "the room was not joined";
      return nullptr;
    }
    return joined;
  }
  // A room of ours, not joined, whose member list holds bob with the given role, or not bob.
  static QString roomWithBobAs(std::optional<int> role) {
    const QString room = newId();
    VQUserObject row;
    row.userId = room;
    row.userNickname = "Other";
    // A room has two ids: userId names the conversation and is what stanzas carry as objectId,
    // while roomId is what the member rows refer to. Both rows need the same roomId, or the member
    // would belong to no room.
    row.roomId = "server-" + room;
    EXPECT_TRUE(row.insertRoom());
    memberData m;
    // Without a role carol takes bob's place, so the list is not empty: the room has a known
    // member, and it is not bob.
    m.userId = (role ? kPeer : kCarol).toLongLong();
    m.role = role.value_or(VQMemberRole::kMember);
    m.roomId = row.roomId;
    EXPECT_TRUE(m.insert());
    return room;
  }
  // Serves for rooms too, because a saved room is a user row whose userId is the room's id. Null
  // when there is no row.
  static VQUserPtr contact(const QString& id) { return VQUserObject::sharedInstance()->getUserById(id); }
  // A message of mine to bob, stored as the chat window stores it.
  VQMessagePtr myStoredMessage(int type, bool readDelete) {
    // Writes the row without sending anything, so bob's side knows nothing of the message. Its
    // fresh id is what the tests put into the content of read notices and withdrawals. The content
    // is built from the type, for instance "file:" followed by the number.
    auto m = std::make_shared<VQMessageObject>();
    m->setMsgId();
    m->setType(type);
    m->setContent(QStringLiteral("file:%1").arg(type));
    m->setFromUserId(kMe);
    m->setToUserId(kPeer);
    m->setTimeSend(clock.now());
    m->setIsSend(VQSendState::kDelivered);
    m->setIsReadDel(readDelete);
    EXPECT_TRUE(m->insert());
    return m;
  }

  std::unique_ptr<XmppPeer> bob;
  // The spy records the names given here and no others. A name missing from this list would count
  // zero whatever was posted, and a test that expects zero would pass for no reason.
  NotificationSpy spy{{VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction,
                       VQNote::MessageReadTypeNotification, VQNote::kXMPPMessageWithdrawNotification,
                       VQNote::kXMPPMessageEnteringNotification, VQNote::xmppReceiptNotifaction,
                       VQNote::xmppRoomNotifaction, VQNote::xmppNewRequestNotifaction}};
};

TEST_F(DispatcherTest, BlacklistedSenderStillSettlesReceiptsButTheirTextIsDroppedUnanswered) {
  startOnline();
  bob->setAnswerReceipts(false);  // bob's receipt comes by hand, after his text
  auto mine = myStoredMessage(VQMessageType::kText, false);
  // The helper makes messages that count as delivered; this one is just about to go out, so it
  // starts as sending.
  mine->setIsSend(VQSendState::kSending);
  session().sendMessage(mine, QString());
  ASSERT_TRUE(bob->waitForMessage([&](const QXmppMessage& m) { return m.id() == mine->messageId(); }));
  // Bob is blocked while his receipt is still outstanding. If the blacklist dropped everything
  // from him, the message would stay in poolSend, which is checked to be empty below.
  session().addToBlackList(kPeer);

  const QString textId = bob->sendChat(kMeBare, json(textBody("let me in")));
  QXmppMessage receipt;
  receipt.setTo(kMeBare + "/tarnel");
  receipt.setReceiptId(mine->messageId());
  // The receipt leaves after the text on the same stream, so once its notification is posted the
  // text has been dealt with too, and its absence from the store can be checked.
  ASSERT_TRUE(bob->send(receipt));
  ASSERT_TRUE(waitFor([&] { return spy.count(VQNote::xmppReceiptNotifaction) == 1; }));

  EXPECT_EQ(stored(kPeer, mine->messageId())->isSend(), VQSendState::kDelivered);
  EXPECT_FALSE(stored(kPeer, textId));
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);
  EXPECT_TRUE(session().poolSend().empty());
  // Our stream is ordered too: a receipt for the text would be at bob before the next answer.
  session().removeFromBlackList(kPeer);
  ASSERT_TRUE(settled(*bob));
  EXPECT_FALSE(hasReceiptFor(*bob, textId));
}

TEST_F(DispatcherTest, StanzasWithoutAUsableBodyOrOfAnotherTypeAreIgnoredUnanswered) {
  startOnline();
  struct Case {
    const char* name;
    QXmppMessage::Type type;
    QString body;
  };
  // The last two bodies are good text, so nothing but the stanza type can be the reason to ignore
  // them. The others have the right stanza type and fail on the body.
  const std::vector<Case> cases = {
      {"not JSON", QXmppMessage::Chat, "hello"},
      {"a JSON array", QXmppMessage::Chat, "[1,2]"},
      {"no body", QXmppMessage::Chat, ""},
      {"no type in the body", QXmppMessage::Chat, json({{"content", "x"}, {"fromUserId", "10002"}})},
      {"type normal", QXmppMessage::Normal, json(textBody("normal"))},
      {"type headline", QXmppMessage::Headline, json(textBody("headline"))},
  };
  QStringList ids;
  for (const Case& c : cases) {
    QXmppMessage m(QString(), kMeBare, c.body);
    m.setType(c.type);
    m.setId(newId());
    // A receipt is asked for in each case, so a missing answer is the session's decision and not
    // the lack of a request.
    m.setReceiptRequested(true);
    ASSERT_TRUE(bob->send(m)) << c.name;
    ids << m.id();
  }
  ASSERT_TRUE(settled(*bob));
  for (int i = 0; i < int(cases.size()); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_FALSE(stored(kPeer, ids[i]));
    EXPECT_FALSE(hasReceiptFor(*bob, ids[i]));
  }
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);
  // The last bodies name Bob as sender, and an accepted text from an unknown sender would have
  // created his contact row.
  EXPECT_FALSE(contact(kPeer)) << "nothing of it was looked at";
}

TEST_F(DispatcherTest, ChatTextIsAnsweredOnlyOnceItsRowIsCommittedAndItsUnknownSenderBecomesAContact) {
  startOnline();
  SentStanzas sent(*session().stream());
  const QString id = newId();
  // Whether another connection (what a restart after a crash would read) had the row at the moment
  // each receipt was written.
  QStringList answered, committedWhenAnswered;
  // Runs for what our stream sends. Stanzas without a receipt element return early; for a receipt
  // the database is read at that moment, since a check made after the wait would also find a row
  // that was committed too late.
  sent.onSent = [&](const QDomElement& e) {
    const QDomElement receipt = SentStanzas::child(e, "received", "urn:xmpp:receipts");
    if (receipt.isNull()) return;
    answered << receipt.attribute("id");
    if (committed(kPeer, receipt.attribute("id"))) committedWhenAnswered << receipt.attribute("id");
  };
  QJsonObject body = textBody("hello");
  body.remove("toUserId");
  ASSERT_EQ(bob->sendChat(kMeBare, json(body), true, id), id);
  ASSERT_TRUE(bob->waitForReceipt(id));
  ASSERT_TRUE(waitFor([&] { return spy.count(VQNote::xmppNewMsgNotifaction) == 1; }));
  // The first list holds all receipts, the second those whose row was already visible to another
  // connection, so equality means that none went out early. The next check keeps two empty lists
  // from passing.
  EXPECT_EQ(committedWhenAnswered, answered);
  EXPECT_EQ(answered, QStringList{id});


  const VQMessagePtr m = stored(kPeer, id);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->content(), "hello");
  EXPECT_EQ(m->fromUserId(), kPeer);
  // The body has no toUserId, so the value can only have been filled in from the address of the
  // stanza.
  EXPECT_EQ(m->toUserId(), kMe) << "the missing receiver is the stanza's";
  const VQUserPtr row = contact(kPeer);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->userNickname, "Bob");
  EXPECT_EQ(row->userDescription, "Bob");
  EXPECT_EQ(row->msgsNew.value_or(0), 1);
  const auto announced = spy.objects<VQMessagePtr>(VQNote::xmppNewMsgNotifaction);
  EXPECT_EQ(announced.front()->messageId(), id);

  // Once more with the same id: stored once, announced again; the contact keeps its name.
  QJsonObject again = textBody("hello", kPeer, "Robert");
  ASSERT_EQ(bob->sendChat(kMeBare, json(again), true, id), id);
  ASSERT_TRUE(waitFor([&] { return spy.count(VQNote::xmppNewMsgNotifaction) == 2; }));
  int copies = 0;
  for (const auto& s : VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer))
    if (s->messageId() == id) ++copies;
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(contact(kPeer)->userNickname, "Bob");

  // The repeated message is answered too (it is stored), once its turn's commit is done.
  ASSERT_TRUE(waitFor([&] { return answered.size() == 2; }));
  // Bob already holds a receipt with this id from the first time, so waiting on his side would
  // return at once. The receipts written by our stream are counted instead.
  EXPECT_EQ(committedWhenAnswered, answered);

  // A burst: however the stream cuts it into reads, every receipt follows its row's commit.
  answered.clear();
  committedWhenAnswered.clear();
  QStringList burst;
  for (int i = 0; i < 20; ++i) burst << bob->sendChat(kMeBare, json(textBody(QStringLiteral("burst %1").arg(i))));
  for (const QString& b : burst) ASSERT_TRUE(bob->waitForReceipt(b));
  // Comparing with the list of sent ids checks the order as well: the twenty receipts leave in the
  // order in which the messages came, with none missing or doubled.
  EXPECT_EQ(answered, burst);
  EXPECT_EQ(committedWhenAnswered, burst);
}

TEST_F(DispatcherTest, ForgedSendersAreDroppedAndOurOwnCopyMakesNoContactOfUs) {
  startOnline();
  // Bob claims to be carol.
  const QString forged = bob->sendChat(kMeBare, json(textBody("I am carol", kCarol, "Carol")));
  // Bob claims that a delete comes from carol.
  const QString forgedDelete = bob->sendChat(kMeBare, json({{"type", 505}, {"fromUserId", kCarol}, {"fromUserName", "Carol"}}));
  // Both forgeries came before this notice on bob's stream, so from here on their absence is a
  // result and not a matter of timing.
  ASSERT_TRUE(settled(*bob));
  EXPECT_FALSE(stored(kCarol, forged));
  EXPECT_FALSE(stored(kPeer, forged));
  EXPECT_FALSE(hasReceiptFor(*bob, forged));
  EXPECT_FALSE(hasReceiptFor(*bob, forgedDelete));
  EXPECT_FALSE(contact(kCarol));
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);
  EXPECT_EQ(spy.count(VQNote::xmppNewRequestNotifaction), 0);

  // The copy of a message we sent to bob, as our other device gets it from our own account.
  auto other = peer(kMe, QStringLiteral("desk"));
  ASSERT_TRUE(other);
  QJsonObject body = textBody("sent from the desk", kMe, "Me");
  // Sender and addressee of the stanza are both ourselves, so the body's receiver is what places
  // the copy in bob's conversation. For messages from other people that field does not choose the
  // conversation.
  body.insert("toUserId", kPeer);
  const QString copyId = other->sendChat(kMeBare, json(body), false);
  ASSERT_TRUE(waitFor([&] { return stored(kPeer, copyId) != nullptr; }));
  EXPECT_EQ(stored(kPeer, copyId)->fromUserId(), kMe);
  EXPECT_FALSE(contact(kMe)) << "we are no contact of ours";
}

TEST_F(DispatcherTest, ReadNoticeMarksMyMessageReadOnceAndDeletesOnlyReadAndDeleteMedia) {
  startOnline();
  const auto image = myStoredMessage(VQMessageType::kImage, true);
  const auto voice = myStoredMessage(VQMessageType::kVoice, true);
  const auto text = myStoredMessage(VQMessageType::kText, true);
  const auto plain = myStoredMessage(VQMessageType::kText, false);
  QStringList notices;
  for (const auto& m : {image, voice, text, plain}) {
    // The send time of the notice, not its arrival, becomes the read time of the message:
    // 1700000100.0 is checked on the plain text below.
    const QJsonObject read{{"type", 26}, {"content", m->messageId()}, {"fromUserId", kPeer}, {"timeSend", 1700000100.0}};
    notices << bob->sendChat(kMeBare, json(read));
  }
  // The first notice again, with its id: a repeat.
  const QJsonObject repeat{{"type", 26}, {"content", image->messageId()}, {"fromUserId", kPeer}};
  bob->sendChat(kMeBare, json(repeat), true, notices.front());
  ASSERT_TRUE(settled(*bob));

  // Five notices were sent with four different ids, so the repeated one must not post again.
  EXPECT_EQ(spy.count(VQNote::MessageReadTypeNotification), 4);
  for (const QString& id : notices) EXPECT_TRUE(hasReceiptFor(*bob, id));
  // All but the plain message carry the read-and-delete flag. Image and voice are removed, so the
  // flag alone does not decide; the type counts as well.
  EXPECT_FALSE(stored(kPeer, image->messageId())) << "a read-and-delete image goes once read";
  EXPECT_FALSE(stored(kPeer, voice->messageId()));
  ASSERT_TRUE(stored(kPeer, text->messageId())) << "a read-and-delete text stays";
  const VQMessagePtr readPlain = stored(kPeer, plain->messageId());
  ASSERT_TRUE(readPlain);
  EXPECT_TRUE(readPlain->isRead().value_or(false));
  EXPECT_DOUBLE_EQ(readPlain->readTime().value_or(0), 1700000100.0);
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);
}

TEST_F(DispatcherTest, WithdrawalTurnsTheSendersStoredMessageIntoANoticeAndNoOneElsesMessage) {
  startOnline();
  const QString bobs = bob->sendChat(kMeBare, json(textBody("oops")));
  ASSERT_TRUE(bob->waitForReceipt(bobs));
  const auto mine = myStoredMessage(VQMessageType::kText, false);
  ASSERT_TRUE(settled(*bob));
  // The unread count is taken and the spy emptied after the text has been handled, so what changes
  // from here on comes from the withdrawals.
  const int unread = contact(kPeer)->msgsNew.value_or(0);
  spy.clear();

  // The withdrawal says "Anna" while the stored text said "Bob", so the check of the notice shows
  // that its name comes from the withdrawal.
  const QJsonObject takeBack{{"type", 202}, {"content", bobs}, {"fromUserId", kPeer}, {"fromUserName", "Anna"}};
  const QString withdrawId = bob->sendChat(kMeBare, json(takeBack));
  // Bob tries to take back my message.
  const QJsonObject takeMine{{"type", 202}, {"content", mine->messageId()}, {"fromUserId", kPeer}, {"fromUserName", "Anna"}};
  bob->sendChat(kMeBare, json(takeMine));
  ASSERT_TRUE(settled(*bob));

  EXPECT_TRUE(hasReceiptFor(*bob, withdrawId));
  // Found under the id of the withdrawn text: the stored row is turned into the notice and keeps
  // its place, rather than a second row being added.
  const VQMessagePtr notice = stored(kPeer, bobs);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->type(), VQMessageType::kRemind);
  EXPECT_EQ(notice->content(), "Anna" + VQConstant::L("VQ_OtherWithdraw"));
  EXPECT_EQ(contact(kPeer)->msgsNew.value_or(0), unread) << "a withdrawal is not unread";
  // Two withdrawals were sent. The second names a message whose sender is kMe, not bob, so it
  // posts nothing and leaves the text unchanged.
  ASSERT_EQ(spy.count(VQNote::kXMPPMessageWithdrawNotification), 1);
  const auto posted = spy.objects<VQMessagePtr>(VQNote::kXMPPMessageWithdrawNotification).front();
  EXPECT_EQ(posted->messageId(), bobs);
  EXPECT_FALSE(posted->isShowTime());
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);

  const VQMessagePtr still = stored(kPeer, mine->messageId());
  ASSERT_TRUE(still);
  EXPECT_EQ(still->type(), VQMessageType::kText);
  EXPECT_EQ(still->content(), mine->content());
}

TEST_F(DispatcherTest, FriendGreetingIsKeptAsReadTextAndRecordedAsRequestAndGroupFileNoticeBecomesARoomTip) {
  startOnline();
  VQUserObject::sharedInstance()->createSystemFriend();  // as the main window does
  const QJsonObject hello{{"type", 500}, {"content", "hi, I am Bob"}, {"fromUserId", kPeer}, {"fromUserName", "Bob"}};
  const QString helloId = bob->sendChat(kMeBare, json(hello));
  // Bob has to be a listed member here, because a one-to-one notice about a room he does not
  // belong to is not filed.
  const QString room = roomWithBobAs(VQMemberRole::kMember);
  const QJsonObject file{{"type", 401}, {"fromUserId", kPeer}, {"fromUserName", "Bob"},
                         {"objectId", room}, {"fileName", "plan.pdf"}};
  const QString fileId = bob->sendChat(kMeBare, json(file));
  ASSERT_TRUE(settled(*bob));
  EXPECT_TRUE(hasReceiptFor(*bob, helloId));
  EXPECT_TRUE(hasReceiptFor(*bob, fileId));

  // The greeting arrives with type 500 but is stored as plain text and already read. The same
  // content also goes into the friend request and into the row of the system account for new
  // friends.
  const VQMessagePtr greeting = stored(kPeer, helloId);
  ASSERT_TRUE(greeting);
  EXPECT_EQ(greeting->type(), VQMessageType::kText);
  EXPECT_EQ(greeting->content(), "hi, I am Bob");
  EXPECT_TRUE(greeting->isRead().value_or(false));
  ASSERT_EQ(spy.count(VQNote::xmppNewRequestNotifaction), 1);
  const VQFriendPtr request = VQFriendObject::sharedInstance()->selectUser(kPeer);
  EXPECT_EQ(request->type.value_or(0), 500);
  EXPECT_EQ(request->content, "hi, I am Bob");
  const VQUserPtr newFriends = contact(VQSystemAccount::kNewFriend);
  ASSERT_TRUE(newFriends);
  EXPECT_EQ(newFriends->content, "hi, I am Bob");

  // The notice came one-to-one, yet its tip lies under the room named by objectId and keeps the id
  // of the stanza. For this body the text is "Bob", the localized phrase and ":plan.pdf".
  const VQMessagePtr tip = stored(room, fileId);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->type(), VQMessageType::kRemind);
  EXPECT_EQ(tip->content(), "Bob" + VQConstant::L("VQMessage_fileUpload") + ":plan.pdf");

  QStringList announced;
  for (const auto& m : spy.objects<VQMessagePtr>(VQNote::xmppNewMsgNotifaction)) announced << m->messageId();
  EXPECT_EQ(announced, QStringList({helloId, fileId}));
}

TEST_F(DispatcherTest, TypingInAChatOnlyPosts) {
  startOnline();
  const QString id = bob->sendChat(kMeBare, json({{"type", 201}, {"fromUserId", kPeer}}));
  ASSERT_TRUE(bob->waitForReceipt(id));
  // The receipt is already back, so the post must have happened before it and no further wait is
  // needed.
  ASSERT_EQ(spy.count(VQNote::kXMPPMessageEnteringNotification), 1);
  EXPECT_EQ(spy.objects<VQMessagePtr>(VQNote::kXMPPMessageEnteringNotification).front()->messageId(), id);
  EXPECT_FALSE(stored(kPeer, id));
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);
}

TEST_F(DispatcherTest, RoomMessagesAreStoredUnansweredAndA904NamingMeRemovesTheRoom) {
  startOnline();
  const QString room = newId();
  const QString roomAddress = addressOf(room);
  const VQRoomPtr joined = joinedRoomWithBob(room);
  ASSERT_TRUE(joined);

  const QString text = bob->sendGroupchat(roomAddress, json(textBody("hi all")));
  // A room member who claims to be someone else.
  const QString forged = bob->sendGroupchat(roomAddress, json(textBody("from carol", kCarol, "Carol")));
  // A read notice is answered, in a room too: when its receipt is back, the text before it was seen.
  const QString read = bob->sendGroupchat(roomAddress, json({{"type", 26}, {"content", text}, {"fromUserId", kPeer}}));
  // A receipt sent to a room reaches all its occupants, so the id is not enough; the sender's nick
  // has to be ours to show that this session answered.
  ASSERT_TRUE(bob->waitForMessage([&](const QXmppMessage& m) {
    return m.receiptId() == read && m.from() == roomAddress + "/" + kMe;
  }));
  ASSERT_TRUE(waitFor([&] { return stored(room, text) != nullptr; }));
  const VQMessagePtr got = stored(room, text);
  EXPECT_EQ(got->fromUserId(), kPeer);
  // In a room the receiver of the stored message is the room itself and not our account, which is
  // what one-to-one messages get.
  EXPECT_EQ(got->toUserId(), room);
  EXPECT_FALSE(stored(room, forged));
  for (const auto& m : bob->messages())
    EXPECT_FALSE(m.receiptId() == text && m.from().endsWith("/" + kMe)) << "room texts get no receipt from us";

  // In this body toUserId is the member being removed and objectId the room. Since it names us,
  // the session has to give up the room and not just note that someone left.
  const QJsonObject removed{{"type", 904},
                            {"fromUserId", kPeer},
                            {"fromUserName", "Bob"},
                            {"toUserId", kMe},
                            {"objectId", room},
                            {"content", "Me"}};
  const QString removal = bob->sendGroupchat(roomAddress, json(removed));
  // Announced once committed.
  const int before = spy.count(VQNote::xmppNewMsgNotifaction);
  // The removal notice is stored under the room's id even though the room and its old messages go.
  // It therefore has to be written after the conversation is cleared, or it would vanish with the
  // rest.
  ASSERT_TRUE(waitFor([&] { return stored(room, removal) != nullptr && spy.count(VQNote::xmppNewMsgNotifaction) > before; }));
  EXPECT_FALSE(contact(room)) << "the room's row is gone";
  EXPECT_FALSE(stored(room, text)) << "and its conversation with it";
  EXPECT_GE(spy.count(VQNote::xmppRoomNotifaction), 1);
  const auto announced = spy.objects<VQMessagePtr>(VQNote::xmppNewMsgNotifaction);
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back()->messageId(), removal);
}

TEST_F(DispatcherTest, RoomsRejoinedAtLoginAskForTheHistorySinceTheLogoutAndItArrivesDelayed) {
  // Prosody counts history seconds on its own clock: start ours at the same time.
  clock.set(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
  start();
  bob = peer(kPeer);
  ASSERT_TRUE(bob);
  const QString room = newId();
  const QString roomAddress = room + "@muc." + prosody->domain();
  // The room has to be saved before the login, because it is the login that joins the saved rooms.
  ASSERT_NO_FATAL_FAILURE(roomWithBob(room, roomAddress));
  // Set up before the first login so that the first join is recorded too; both joins are compared
  // below.
  SentStanzas sent(*session().stream());

  loginAndWait();
  ASSERT_TRUE(session().roomPool()->getRoom(room));
  ASSERT_TRUE(waitFor([&] { return session().roomPool()->getRoom(room)->isConnected(); }));
  session().logout();
  EXPECT_EQ(session().roomPool()->count(), 0);
  ASSERT_TRUE(waitFor([&] { return session().stream()->state() == QXmppClient::DisconnectedState; }));

  const QString said = bob->sendGroupchat(roomAddress, json(textBody("while you were away")), false);
  // Bob sees his own message once the room has sent it out, so it is in the room's history before
  // the session comes back.
  ASSERT_TRUE(bob->waitForMessage([&](const QXmppMessage& m) { return m.id() == said; }));
  // Only the test clock moves, by 90 seconds, while little real time passes. The session asks for
  // 90 seconds of history, which comfortably covers the message just sent.
  clock.advance(90);
  setCurrent_chat_userId(room);  // the open conversation is announced at once
  spy.clear();
  loginAndWait();

  ASSERT_TRUE(waitFor([&] { return spy.count(VQNote::xmppNewMsgNotifaction) >= 1; }));
  const auto joins = sent.find("presence", [&](const QDomElement& p) {
    return p.attribute("to") == roomAddress + "/" + kMe &&
           !SentStanzas::child(p, "x", "http://jabber.org/protocol/muc").isNull();
  });
  ASSERT_EQ(joins.size(), 2);
  // At the first login there is no earlier logout to count from, so no history is asked for. The
  // second join asks for the 90 seconds by which the clock was advanced.
  EXPECT_EQ(SentStanzas::child(SentStanzas::child(joins[0], "x"), "history").attribute("seconds"), "0");
  EXPECT_EQ(SentStanzas::child(SentStanzas::child(joins[1], "x"), "history").attribute("seconds"), "90");
  const auto announced = spy.objects<VQMessagePtr>(VQNote::xmppNewMsgNotifaction).front();
  EXPECT_EQ(announced->messageId(), said);
  EXPECT_TRUE(announced->isDelay());
  EXPECT_TRUE(stored(room, said));
  // The open conversation is state outside the fixture, so it is reset here to keep it from
  // changing what later tests see announced.
  setCurrent_chat_userId(QString());
}

TEST_F(DispatcherTest, OfflineFloodAtLoginIsHeldBackAndEndsWithOneRefreshAfterThreeQuietSeconds) {
  // The server runs but the session is not signed in yet, so what bob sends is kept by the server
  // until the login.
  start();
  bob = peer(kPeer);
  ASSERT_TRUE(bob);
  constexpr int kFlood = 30;
  QStringList ids;
  for (int i = 0; i < kFlood; ++i) ids << bob->sendChat(kMeBare, json(textBody(QStringLiteral("while away %1").arg(i))));
  // Bob's stanzas are handled in order: once his ping is answered, the flood waits in storage.
  ASSERT_TRUE(bob->sendRaw(QStringLiteral("<iq type='get' id='flood-stored' to='%1'><ping xmlns='urn:xmpp:ping'/></iq>")
                               .arg(prosody->domain())));
  ASSERT_TRUE(waitFor([&] {
    for (const QString& s : bob->stanzas())
      if (s.contains("flood-stored")) return true;
    return false;
  }));

  loginAndWait();
  ASSERT_TRUE(waitFor([&] {
    for (const QString& id : ids)
      if (!stored(kPeer, id)) return false;
    return true;
  }));
  // A receipt that is already there is accepted at once; otherwise up to two seconds are allowed
  // for each, since the rows can be visible here before the receipts have reached bob.
  for (const QString& id : ids) EXPECT_TRUE(hasReceiptFor(*bob, id) || bob->waitForReceipt(id, 2000));
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0) << "a closed conversation's backlog is held back";
  // Holding back the announcements must not lose the count: all thirty messages are unread
  // although none was announced.
  EXPECT_EQ(contact(kPeer)->msgsNew.value_or(0), kFlood);

  // The quiet time is 3000 ms: nothing happens at 2999 and the refresh comes with the next
  // millisecond. The long advance after it shows that the refresh does not repeat.
  scheduler.advance(2999);
  EXPECT_EQ(spy.count(VQNote::xmppAllMsgNotifaction), 0);
  scheduler.advance(1);
  EXPECT_EQ(spy.count(VQNote::xmppAllMsgNotifaction), 1);
  scheduler.advance(10000);
  EXPECT_EQ(spy.count(VQNote::xmppAllMsgNotifaction), 1);

  // From now on every message is announced at once.
  const QString live = bob->sendChat(kMeBare, json(textBody("back again")));
  ASSERT_TRUE(waitFor([&] { return spy.count(VQNote::xmppNewMsgNotifaction) == 1; }));
  EXPECT_EQ(spy.objects<VQMessagePtr>(VQNote::xmppNewMsgNotifaction).front()->messageId(), live);
}

TEST_F(DispatcherTest, OneToOneMessagesStayInTheConversationOfTheirAddresses) {
  startOnline();
  const QString room = newId();
  struct Case {
    const char* name;
    QJsonObject extra;
  };
  // Each body names a different conversation than the addresses of the stanza do. Followed
  // blindly, the first would put bob's words into carol's conversation and the others into a
  // room's.
  const std::vector<Case> cases = {
      {"toUserId names carol", {{"toUserId", kCarol}}},
      {"toUserId names a room", {{"toUserId", room}}},
      {"toUserId names a room and the body says group", {{"toUserId", room}, {"isGroup", 1}}},
  };
  QStringList ids;
  for (const Case& c : cases) {
    QJsonObject body = textBody(QString::fromLatin1(c.name));
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) body.insert(it.key(), it.value());
    ids << bob->sendChat(kMeBare, json(body));
  }
  ASSERT_TRUE(settled(*bob));
  for (int i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[size_t(i)].name);
    const VQMessagePtr got = stored(kPeer, ids[i]);
    ASSERT_TRUE(got) << "bob's message is in bob's conversation";
    // The receiver is rewritten and not just ignored: in the first case the body says 10003, but
    // the row in bob's conversation says kMe.
    EXPECT_EQ(got->toUserId(), kMe);
    EXPECT_EQ(got->fromUserId(), kPeer);
    EXPECT_FALSE(stored(kCarol, ids[i]));
    EXPECT_FALSE(stored(room, ids[i]));
  }
}

TEST_F(DispatcherTest, RoomControlCountsOnlyFromTheRoomItNamesOrOneToOneFromItsOwner) {
  startOnline();
  const QString room = newId();
  const QString roomAddress = addressOf(room);
  const VQRoomPtr joined = joinedRoomWithBob(room);
  ASSERT_TRUE(joined);
  // Another room of ours, with bob a plain member of it, and a conversation with carol.
  const QString other = newId();
  VQUserObject otherRow;
  otherRow.userId = other;
  otherRow.userNickname = "Other";
  // This id ties the member row below to the room. The conversation id in userId is what the
  // control messages name.
  otherRow.roomId = "server-room-2";
  ASSERT_TRUE(otherRow.insertRoom());
  memberData bobInOther;
  bobInOther.userId = kPeer.toLongLong();
  bobInOther.role = VQMemberRole::kMember;
  bobInOther.roomId = "server-room-2";
  ASSERT_TRUE(bobInOther.insert());
  VQUserObject carolRow;
  carolRow.userId = kCarol;
  carolRow.userNickname = "Carol";
  ASSERT_TRUE(carolRow.insert());
  auto withCarol = myStoredMessage(VQMessageType::kText, false);
  // The helper has already stored this message in bob's conversation. With a new id and carol as
  // receiver, the second insert creates a separate message in hers.
  withCarol->setMessageId(newId());
  withCarol->setToUserId(kCarol);
  ASSERT_TRUE(withCarol->insert());

  // The object id says which room the message is about, independent of the way it is sent; the
  // cases below differ in exactly that. The receiver is left out unless given.
  auto control = [](int type, const QString& objectId, const QString& to = QString()) {
    QJsonObject o{{"type", type}, {"fromUserId", kPeer}, {"fromUserName", "Bob"}, {"objectId", objectId},
                  {"content", "Renamed"}, {"toUserName", "Me"}};
    if (!to.isEmpty()) o.insert("toUserId", to);
    return json(o);
  };
  // One-to-one from a plain member, and through one room about another room or a person.
  const QString renameByMember = bob->sendChat(kMeBare, control(902, other));
  // The object id is a person and not a room, and the message names us as the one removed. Taken
  // at its word, it would delete carol's row and the conversation with her.
  const QString removeFromCarol = bob->sendChat(kMeBare, control(904, kCarol, kMe));
  ASSERT_TRUE(settled(*bob));
  const QString renameOtherHere = bob->sendGroupchat(roomAddress, control(902, other));
  const QString removeCarolHere = bob->sendGroupchat(roomAddress, control(904, kCarol, kMe));
  const QString renameHere = bob->sendGroupchat(roomAddress, control(902, room));
  // Sent last of the three through the same room, so once it is stored the two before it have been
  // judged as well.
  ASSERT_TRUE(waitFor([&] { return stored(room, renameHere) != nullptr; }));

  // Five control messages were sent: two one-to-one and three through the room. The last one names
  // the room it came through and is the one that counts.
  EXPECT_EQ(spy.count(VQNote::xmppRoomNotifaction), 1) << "only the room's own control message counts";
  for (const QString& id : {renameByMember, renameOtherHere}) EXPECT_FALSE(stored(other, id));
  for (const QString& id : {removeFromCarol, removeCarolHere}) EXPECT_FALSE(stored(kCarol, id));
  EXPECT_TRUE(contact(kCarol)) << "no room message removes a person";
  EXPECT_TRUE(stored(kCarol, withCarol->messageId())) << "nor the conversation with them";
  EXPECT_TRUE(contact(other));

  // The owner of the other room may speak for it one-to-one.
  bobInOther.role = VQMemberRole::kOwner;
  // Just the stored role changes here; the room is still not joined. The same request now passes,
  // so the right to speak for a room one-to-one comes from the member row as it stands when the
  // message arrives.
  ASSERT_TRUE(bobInOther.update());
  const QString renameByOwner = bob->sendChat(kMeBare, control(902, other));
  ASSERT_TRUE(settled(*bob));
  EXPECT_TRUE(stored(other, renameByOwner));
  EXPECT_EQ(spy.count(VQNote::xmppRoomNotifaction), 2);
}

TEST_F(DispatcherTest, InARoomAMembersControlCountsOnlyAboutHimselfTheAffiliationCountsAsItChangesAndHistoryNever) {
  // Prosody counts history seconds on its own clock: start ours at the same time.
  clock.set(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
  startOnline();
  auto carol = peer(kCarol);
  ASSERT_TRUE(carol);
  // Carol's room: she makes it, bob and we join.
  const QString room = newId();
  const QString roomAddress = addressOf(room);
  // Carol enters first and thereby owns the room. Bob comes in as an ordinary participant, which
  // the first cases rely on.
  ASSERT_TRUE(carol->joinRoom(roomAddress, kCarol));
  ASSERT_NO_FATAL_FAILURE(roomWithBob(room, roomAddress));
  const VQRoomPtr joined = session().roomPool()->joinRoom(room, "Team", true);
  // Being connected is not enough: bob must also be known as an occupant before his messages can
  // be judged by his standing in the room.
  ASSERT_TRUE(waitFor([&] { return joined->isConnected() && joined->hasOccupant(kPeer); }));
  EXPECT_EQ(joined->affiliationOf(kCarol), QXmppMucItem::OwnerAffiliation);

  auto control = [&](int type, const QString& to) {
    return json({{"type", type}, {"fromUserId", kPeer}, {"fromUserName", "Bob"}, {"toUserId", to},
                 {"toUserName", "Them"}, {"objectId", room}, {"content", "Bobby"}});
  };
  auto setBob = [&](const QString& affiliation) {
    // Carol can change bob's affiliation because she owns the room. This only sends the request;
    // the caller has to wait until the session has seen the change.
    ASSERT_TRUE(carol->sendRaw(QStringLiteral("<iq type='set' id='%1' to='%2'><query xmlns='http://jabber.org/protocol/muc#admin'>"
                                              "<item affiliation='%3' jid='%4@%5'/></query></iq>")
                                   .arg(newId(), roomAddress, affiliation, kPeer, prosody->domain())));
  };
  using A = QXmppMucItem;
  struct Case {
    A::Affiliation bobIs;  // what carol makes of bob first; unspecified: as he is
    int type;
    QString to;
    bool counts;
  };
  // The cases build on each other, since an affiliation stays until a later case changes it. Bob
  // renames the room in vain at first, succeeds as admin, fails again once he is a member and then
  // switches the read mode as owner.
  const Case cases[] = {
      {A::UnspecifiedAffiliation, VQRoomControlMsgType::kChangeNickName, kPeer, true},  // his own name
      {A::UnspecifiedAffiliation, VQRoomControlMsgType::kNewMember, kPeer, true},       // joined by himself
      {A::UnspecifiedAffiliation, VQRoomControlMsgType::kNewMember, kCarol, false},     // "invited" someone
      {A::UnspecifiedAffiliation, VQRoomControlMsgType::kDeleteMember, kCarol, false},  // "removed" carol
      {A::UnspecifiedAffiliation, VQRoomControlMsgType::kChangeRoomName, kMe, false},
      {A::AdminAffiliation, VQRoomControlMsgType::kChangeRoomName, kMe, true},
      {A::AdminAffiliation, VQRoomControlMsgType::kDeleteMember, kCarol, true},
      {A::MemberAffiliation, VQRoomControlMsgType::kChangeRoomName, kMe, false},
      {A::OwnerAffiliation, VQRoomControlMsgType::kReadMode, kMe, true},
  };
  for (const Case& c : cases) {
    const QString bobIs = A::affiliationToString(c.bobIs);
    SCOPED_TRACE(QStringLiteral("%1 to %2, bob %3").arg(c.type).arg(c.to, bobIs).toStdString());
    if (c.bobIs != A::UnspecifiedAffiliation) {
      ASSERT_NO_FATAL_FAILURE(setBob(bobIs));
      ASSERT_TRUE(waitFor([&] { return joined->affiliationOf(kPeer) == c.bobIs; }));
    }
    // The total grows from case to case, so the difference is checked: one more for a message that
    // counts, none otherwise.
    const int events = spy.count(VQNote::xmppRoomNotifaction);
    const QString id = bob->sendGroupchat(roomAddress, control(c.type, c.to));
    // An ordinary text is stored whatever bob's affiliation is. It gives the wait an end even when
    // the control message before it is ignored and leaves no trace.
    const QString after = bob->sendGroupchat(roomAddress, json(textBody("after")));
    ASSERT_TRUE(waitFor([&] { return stored(room, after) != nullptr; }));
    EXPECT_EQ(stored(room, id) != nullptr, c.counts);
    EXPECT_EQ(spy.count(VQNote::xmppRoomNotifaction) - events, c.counts ? 1 : 0);
  }

  // The room service itself speaks from the room's bare address, in the name of whoever acted; no
  // occupant can send from there.
  QXmppMessage byService(roomAddress, kMeBare,
                         json({{"type", VQRoomControlMsgType::kChangeRoomName}, {"fromUserId", kCarol},
                               {"fromUserName", "Carol"}, {"objectId", room}, {"content", "Renamed by the service"}}));
  byService.setType(QXmppMessage::GroupChat);
  byService.setId(newId());
  const int events = spy.count(VQNote::xmppRoomNotifaction);
  // Handed straight to the dispatcher, as no peer can send from this address. The call handles the
  // message before it returns, so the checks follow without a wait.
  session().dispatcher().didReceiveMessage(byService);
  EXPECT_TRUE(stored(room, byService.id()));
  EXPECT_EQ(spy.count(VQNote::xmppRoomNotifaction), events + 1);

  // What the room replays at a join says nothing of who held a nick then: its control never counts,
  // not even the owner's.
  session().logout();
  ASSERT_TRUE(waitFor([&] { return session().stream()->state() == QXmppClient::DisconnectedState; }));
  const QString renamed = carol->sendGroupchat(
      roomAddress, json({{"type", VQRoomControlMsgType::kChangeRoomName}, {"fromUserId", kCarol}, {"fromUserName", "Carol"},
                         {"objectId", room}, {"content", "Renamed while away"}}),
      false);
  // Said after the renaming, so the room replays it later. Once it has arrived, the renaming must
  // have come past too, and its absence shows that it was refused.
  const QString said = carol->sendGroupchat(roomAddress, json(textBody("while you were away", kCarol, "Carol")), false);
  ASSERT_TRUE(carol->waitForMessage([&](const QXmppMessage& m) { return m.id() == said; }));
  clock.advance(90);
  setCurrent_chat_userId(room);  // the open conversation is announced at once
  spy.clear();
  loginAndWait();
  // Announced once its burst is committed.
  ASSERT_TRUE(waitFor([&] {
    const auto announced = spy.objects<VQMessagePtr>(VQNote::xmppNewMsgNotifaction);
    return stored(room, said) != nullptr && std::any_of(announced.begin(), announced.end(), [&](const VQMessagePtr& m) {
             return m->messageId() == said && m->isDelay();
           });
  })) << "the room's history came";
  setCurrent_chat_userId(QString());
  EXPECT_FALSE(stored(room, renamed));
  // The spy was emptied before the login, so the owner's replayed renaming would show here as one
  // event.
  EXPECT_EQ(spy.count(VQNote::xmppRoomNotifaction), 0);
}

TEST_F(DispatcherTest, NoticesFiledIntoARoomCountOnlyFromThatRoomOrOneToOneFromAMemberOfIt) {
  startOnline();
  // Three rooms with different standing: one joined and shared with bob, one not joined that lists
  // him, and one not joined that does not.
  const QString joined = newId();
  ASSERT_TRUE(joinedRoomWithBob(joined));
  const QString bobs = roomWithBobAs(VQMemberRole::kMember);
  const QString notBobs = roomWithBobAs(std::nullopt);
  auto notice = [](int type, const QString& room) {
    return json({{"type", type}, {"fromUserId", kPeer}, {"fromUserName", "Bob"}, {"objectId", room},
                 {"content", "b1"}, {"fileName", "plan.pdf"}});
  };
  struct Case {
    int type;
    bool group;  // through the joined room, else one-to-one
    QString room;
    bool filed;
  };
  // One-to-one, the member list decides; through a room, the notice has to name that same room. An
  // empty room id is filed nowhere. The last case must be one that is filed through the joined
  // room, because the wait below depends on it.
  const Case cases[] = {
      {VQMessageType::kFileDownload, false, bobs, true},      {VQMessageType::kFileDownload, false, notBobs, false},
      {VQMessageType::kFileUpload, false, QString(), false},  {VQMessageType::kRedPacketTaken, false, bobs, true},
      {VQMessageType::kRedPacketTaken, false, notBobs, false}, {VQMessageType::kRedPacketTaken, true, notBobs, false},
      {VQMessageType::kRedPacketTaken, true, joined, true},
  };
  QStringList ids;
  for (const Case& c : cases)
    ids << (c.group ? bob->sendGroupchat(addressOf(joined), notice(c.type, c.room)) : bob->sendChat(kMeBare, notice(c.type, c.room)));
  // This settles the one-to-one cases. The group cases come back through the room service, so the
  // next line waits for the last of them separately.
  ASSERT_TRUE(settled(*bob));
  ASSERT_TRUE(waitFor([&] { return stored(joined, ids.last()) != nullptr; }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(QStringLiteral("type %1 %2 for %3").arg(c.type).arg(c.group ? "in a room" : "one-to-one", c.room).toStdString());
    for (const QString& room : {joined, bobs, notBobs}) {
      const VQMessagePtr m = stored(room, ids[int(i)]);
      // Each notice is looked for in all three rooms, so one filed in the wrong room fails just
      // like one that is missing from the right one.
      EXPECT_EQ(m != nullptr, c.filed && room == c.room) << room.toStdString();
      if (m) {
        EXPECT_EQ(m->type(), VQMessageType::kRemind);
      }
    }
    EXPECT_FALSE(stored(kPeer, ids[int(i)])) << "nor in bob's own conversation";
  }
}

TEST_F(DispatcherTest, RoomSenderIsTheUserBehindTheOccupantNotItsNick) {
  startOnline();
  const QString room = newId();
  const QString roomAddress = addressOf(room);
  // Our room, made and configured by us.
  VQRoomPtr made = session().roomPool()->createRoom(room, "Team");
  ASSERT_TRUE(waitFor([&] { return made->isConnected(); }));
  VQUserObject row;
  row.userId = room;
  row.userNickname = "Team";
  ASSERT_TRUE(row.insertRoom());

  // The room stays locked until the server has taken our configuration.
  ASSERT_TRUE(waitFor([&] { return bob->joinRoom(roomAddress, kPeer, 0, 500); }));
  // The session must know the real address behind bob's nick before he speaks, so that the first
  // message is judged by the address.
  ASSERT_TRUE(waitFor([&] { return !made->realJidOf(kPeer).isEmpty(); }));
  const QString real = bob->sendGroupchat(roomAddress, json(textBody("the real bob")));
  ASSERT_TRUE(waitFor([&] { return stored(room, real) != nullptr; }));

  // Bob goes away; carol takes his nick and speaks in his name.
  ASSERT_TRUE(bob->sendRaw(QStringLiteral("<presence type='unavailable' to='%1/%2'/>").arg(roomAddress, kPeer)));
  // The nick has to be free before carol can take it, and the session must have forgotten that it
  // was bob's.
  ASSERT_TRUE(waitFor([&] { return !made->hasOccupant(kPeer); }));
  auto carol = peer(kCarol);
  ASSERT_TRUE(carol);
  ASSERT_TRUE(carol->joinRoom(roomAddress, kPeer));
  // Nick and body both say 10002, so they agree with each other. What gives carol away is the real
  // address behind the nick.
  const QString impostor = carol->sendGroupchat(roomAddress, json(textBody("I am bob")));
  // Bob is back under another nick: his address still says who he is.
  ASSERT_TRUE(bob->joinRoom(roomAddress, QStringLiteral("bobby")));
  const QString again = bob->sendGroupchat(roomAddress, json(textBody("bob again")));
  ASSERT_TRUE(waitFor([&] { return stored(room, again) != nullptr; }));
  EXPECT_FALSE(stored(room, impostor));
  // His nick is now "bobby" and matches no user id, so the stored sender can only be right if it
  // was checked against his address.
  EXPECT_EQ(stored(room, again)->fromUserId(), kPeer);
}

TEST_F(DispatcherTest, RoomWithoutRealAddressesKeepsTheNickRuleAndSaysSoOnce) {
  startOnline();
  const QString room = newId();
  const QString roomAddress = addressOf(room);
  // Starts before the join, so the notice in the log is caught whether it is written at the join
  // or at the first message.
  LogCapture log;
  const VQRoomPtr joined = joinedRoomWithBob(room);  // bob's room: addresses for moderators only
  ASSERT_TRUE(joined);
  EXPECT_FALSE(joined->showsRealJids());
  const QString first = bob->sendGroupchat(roomAddress, json(textBody("one")));
  const QString second = bob->sendGroupchat(roomAddress, json(textBody("two")));
  ASSERT_TRUE(waitFor([&] { return stored(room, second) != nullptr; }));
  EXPECT_TRUE(stored(room, first));
  // Two messages went through the nick rule, but the log mentions it once for the room and not
  // once per message.
  EXPECT_EQ(log.count(QStringLiteral("does not show real addresses")), 1) << log.text().toStdString();
}

TEST_F(DispatcherTest, BodiesThatDoNotDecipherRaiseNoSocketError) {
  startOnline();
  LogCapture log;
  const double sent = 1700000000.0;
  QStringList good;
  QStringList bad;
  // Broken and good bodies alternate, so each failed attempt is followed by more traffic and by a
  // message that does decipher. A failure that lingered would show in one or the other.
  for (int i = 0; i < 3; ++i) {
    QJsonObject broken = textBody(QStringLiteral("QUJDREVGR0hJSktM"));  // 12 bytes: no whole block
    broken.insert("isEncrypt", 1);
    bad << bob->sendChat(kMeBare, json(broken));
    // The key is made from the send time and the message id, so the id has to exist before the
    // text is encrypted. The body and the stanza then carry the same id, or the receiver would
    // derive another key.
    const QString id = newId();
    QJsonObject fine = textBody(DESUtil::encrypt(QStringLiteral("secret %1").arg(i), 0, DESUtil::messageKey(sent, id)));
    fine.insert("isEncrypt", 1);
    // Replaces the default time of textBody, which is half a second later and not the time the key
    // was made from.
    fine.insert("timeSend", sent);
    fine.insert("messageId", id);
    good << bob->sendChat(kMeBare, json(fine), true, id);
  }
  ASSERT_TRUE(settled(*bob));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(stored(kPeer, good[i]));
    EXPECT_EQ(stored(kPeer, good[i])->content(), QStringLiteral("secret %1").arg(i));
    EXPECT_TRUE(stored(kPeer, bad[i])) << "kept as it came";
  }
  EXPECT_EQ(log.count(QStringLiteral("Socket error")), 0) << log.text().toStdString();
  // The failed bodies must cost neither the connection nor the sign-in.
  EXPECT_EQ(session().isLogined(), VQLoginStateOnline);
}

namespace {
// Every statement SQLite runs on the database while it lives.
class StatementTrace {
 public:
  // SQLite keeps the pointer to this object, so the object must stay where it is and end before
  // the connection is closed. With a null database there is no hook and the list stays empty.
  explicit StatementTrace(SQLite::Database* db) : handle_(db ? db->getHandle() : nullptr) {
    if (handle_) sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementTrace::record, this);
  }
  ~StatementTrace() {
    // A zero mask with a null callback takes the hook off. Left in place, the next statement would
    // call into a destroyed object.
    if (handle_) sqlite3_trace_v2(handle_, 0, nullptr, nullptr);
  }
  QStringList statements;

 private:
  // For this kind of event SQLite passes the statement text as the last argument, with
  // placeholders unexpanded, which is why the test can look for "messageId=?". The text is copied
  // because the pointer is not ours to keep.
  static int record(unsigned, void* self, void*, void* sql) {
    static_cast<StatementTrace*>(self)->statements << QString::fromUtf8(static_cast<const char*>(sql));
    return 0;
  }
  sqlite3* handle_;
};
}  // namespace

TEST_F(DispatcherTest, ReadNoticeLooksUpTheReadMessageByItsIdAlone) {
  startOnline();
  // These give the conversation other rows, so finding the image is a real choice among several
  // messages.
  for (int i = 0; i < 3; ++i) myStoredMessage(VQMessageType::kText, false);
  const auto image = myStoredMessage(VQMessageType::kImage, true);
  QStringList reads;
  {
    // The trace lives in a block of its own: it begins after the rows are seeded and ends before
    // stored() runs its own queries, so the list holds what happened while the notice was handled.
    StatementTrace trace(VQUserDb::currentDb());
    bob->sendChat(kMeBare, json({{"type", 26}, {"content", image->messageId()}, {"fromUserId", kPeer}}));
    ASSERT_TRUE(settled(*bob));
    // Keeps the SELECT statements that name bob's message table and copies them out, since the
    // trace is gone after the block.
    reads = trace.statements.filter(QRegularExpression(QStringLiteral("^SELECT .*msg_%1").arg(kPeer)));
  }
  EXPECT_FALSE(stored(kPeer, image->messageId())) << "the read-and-delete image went";
  // Without this, the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(reads.isEmpty());
  for (const QString& sql : reads) EXPECT_TRUE(sql.contains("messageId=?")) << sql.toStdString();
}
