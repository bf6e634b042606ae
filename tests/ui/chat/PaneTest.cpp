// The chat pane against a seeded store and the fake API: opening, paging, time headers, the
// placeholder and "shown now", the routing of live updates, read notices, resend and the room
// answer; and a picture of a conversation with every row kind.
#include <QLabel>
#include <cmath>
#include <QBuffer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "PaneFixture.h"
#include "VQChatTranscript.h"
#include "VQChatViewController.h"
#include "VQConstant.h"
#include "VQCurrentChat.h"
#include "VQImageView.h"
#include "VQNotificationNames.h"
#include "VQRoomRemind.h"
#include "VQSelectionPayload.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserObject.h"

TEST_F(Pane, PagesBackTwentyAtATimeUntilAShortPage) {
  // A page holds 20 messages, and page turns to -1 once a short page shows that nothing older is
  // left. With 45 stored, opening shows 20 (page 0), the first pull gives 40 (page 1) and the
  // second brings only 5, so 45 rows and -1. With exactly 40, the second page is full, so it takes
  // one more pull, which finds nothing, to reach -1.
  struct Case {
    int stored;
    std::vector<int> rowsAfterEachPull;  // on opening, then after each pull at the top
    std::vector<int> pages;
  } cases[] = {
      {0, {0, 0}, {-1, -1}},
      {20, {20, 20}, {0, -1}},
      {40, {20, 40, 40}, {0, 1, -1}},
      {45, {20, 40, 45, 45}, {0, 1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The cases share one store, so Bob's message table is dropped before each seeding. IF EXISTS
    // lets this pass when no message has been stored yet.
    VQSql::exec(VQUserDb::currentDb(), QStringLiteral("DROP TABLE IF EXISTS %1").arg(VQSql::quoted("msg_" + QString::number(kBob))), {});
    seed(c.stored);
    open(person(kBob, "Bob"));
    for (size_t step = 0; step < c.rowsAfterEachPull.size(); ++step) {
      if (step > 0) {
        scrollToTop();
        // Moves past the guard started by this pull; otherwise the next pull would be ignored.
        scheduler.advance(VQTimers::kHistoryPagingGuardMs);
      }
      EXPECT_EQ(int(pane->array().size()), c.rowsAfterEachPull[step]) << "step " << step;
      EXPECT_EQ(pane->page(), c.pages[step]) << "step " << step;
    }
    // Oldest first, in the stored order.
    QStringList expected;
    // The first index expected is the number stored less the number shown. It comes to 0 in these
    // cases, because the last pull leaves everything loaded.
    for (int i = c.stored - int(pane->array().size()); i < c.stored; ++i) expected << QStringLiteral("message %1").arg(i);
    EXPECT_EQ(contents(), expected);
  }
}

TEST_F(Pane, OpeningLaysTheRowsOutOnceStandingAtTheEnd) {
  seed(20);
  // rowFills is a running total, so the opening is measured as a difference.
  const int before = pane->tableView()->rowFills();
  open(person(kBob, "Bob"));
  const QList<int> inView = pane->tableView()->rowsInView();
  ASSERT_FALSE(inView.isEmpty());
  EXPECT_TRUE(inView.contains(19)) << "the newest message is in view";
  EXPECT_FALSE(inView.contains(0)) << "a page taller than the pane";
  // Laying the page out at its top and then moving to its end would fill the upper rows too, and
  // the count would exceed the rows in view.
  EXPECT_EQ(pane->tableView()->rowFills() - before, inView.size()) << "each row in view filled once, no other";
}

TEST_F(Pane, OpeningALongConversationAfterOneScrolledToItsEndShowsItsNewestMessagesEachOnce) {
  seed(30);
  const qint64 carol = 100003;
  for (int i = 0; i < 400; ++i) {
    auto m = message(VQMessageType::kText, false, false, false, QStringLiteral("carol %1").arg(i));
    // The sender decides whose conversation the message is stored in, so this moves it from Bob's
    // to Carol's.
    m->setFromUserId(QString::number(carol));
    m->setTimeSend(1700000000.0 + i * 60);
    m->setIsRead(true);
    ASSERT_TRUE(m->insert());
  }
  open(person(kBob, "Bob"));
  QScrollBar* bar = pane->tableView()->verticalScrollBar();
  // The starting point matters: the scroll bar stands at the end of a short list when the longer
  // conversation replaces it.
  ASSERT_EQ(bar->value(), bar->maximum()) << "A stands at its end";
  open(person(carol, "Carol"));
  // The same checks run twice, because paging held back by the guard could still change the rows
  // once the guard time is over.
  for (const bool afterGuard : {false, true}) {
    SCOPED_TRACE(afterGuard ? "after the paging guard" : "at once");
    if (afterGuard) scheduler.advance(VQTimers::kHistoryPagingGuardMs);
    const QStringList shown = contents();
    ASSERT_FALSE(shown.isEmpty());
    QStringList once = shown;
    // removeDuplicates returns how many entries it removed. The seeded texts all differ, so 0
    // means that no message was loaded twice.
    EXPECT_EQ(once.removeDuplicates(), 0) << "each message once";
    EXPECT_EQ(shown.last(), "carol 399");
    const QList<int> inView = pane->tableView()->rowsInView();
    ASSERT_FALSE(inView.isEmpty());
    EXPECT_EQ(inView.last(), int(shown.size()) - 1) << "the last row shown is the newest";
    EXPECT_EQ(bar->value(), bar->maximum());
  }
}

TEST_F(Pane, TwoPullsWithinTwoSecondsLoadOnePageAndTheReadRowStaysInPlace) {
  seed(60);
  open(person(kBob, "Bob"));
  ASSERT_EQ(pane->array().size(), 20u);
  VQChatTranscript* t = pane->tableView();
  scrollToTop();
  ASSERT_EQ(pane->array().size(), 40u);
  EXPECT_EQ(pane->page(), 1);
  // The row the reader looks at (at the top now, 7 points into it) stays where it is on screen
  // when the next older page is put above it.
  t->verticalScrollBar()->setValue(0);
  pane->prepareForNewDisplay();
  EXPECT_EQ(pane->array().size(), 40u) << "a second pull within 2 s loads nothing";
  scheduler.advance(VQTimers::kHistoryPagingGuardMs);
  // With 60 stored and the newest 40 loaded, the rows hold messages 20 to 59, so the one at the
  // top is "message 20".
  ASSERT_EQ(t->rowAt(0), 0);
  const QString reading = pane->array()[0]->content();
  EXPECT_EQ(reading, QStringLiteral("message 20"));
  pane->prepareForNewDisplay();
  ASSERT_EQ(pane->array().size(), 60u);
  // Twenty older rows now stand above, so the message being read has moved from index 0 to index
  // 20, yet its top edge must still be at 0 in the view.
  const int after = t->rowAt(0);
  EXPECT_EQ(pane->array()[size_t(after)]->content(), reading);
  EXPECT_EQ(t->rectOfRow(after).y(), 0);
  EXPECT_EQ(after, 20);
  // All 60 messages are loaded by now, but row widgets are kept for a small part of them.
  EXPECT_LE(t->rowViewCount(), 20) << "only the rows in view have widgets";
}

TEST_F(Pane, TimeHeadersFollowGapsOfMoreThan900Seconds) {
  const double t0 = 1700000000.0;
  // The gaps are 900, 901 and 99 seconds. Exactly 900 gives no header and 901 does; the first
  // message has one because nothing precedes it.
  const double times[] = {t0, t0 + 900, t0 + 1801, t0 + 1900};
  for (double t : times) {
    auto m = message(1, false);
    m->setTimeSend(t);
    ASSERT_TRUE(m->insert());
  }
  open(person(kBob, "Bob"));
  ASSERT_EQ(pane->array().size(), 4u);
  std::vector<bool> shown;
  for (const auto& m : pane->array()) shown.push_back(m->isShowTime());
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
  auto late = message(1, false);
  // 901 seconds after the last stored message, so a message added live follows the same rule as
  // loaded ones.
  late->setTimeSend(t0 + 1900 + 901);
  pane->showOneMsg(late);
  EXPECT_TRUE(late->isShowTime());
}

TEST_F(Pane, BeforeAConversationAndInOneWithoutMessagesThePaneShowsAHint) {
  // An empty current conversation puts the pane in the state it has before anything is chosen.
  setCurrent_chat_userId(QString());
  // Nothing chosen: the placeholder says what to do, in its middle.
  auto* hint = pane->emptyView()->findChild<QLabel*>(QStringLiteral("hintLabel"));
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->text(), VQConstant::L(QStringLiteral("VQEmpty_ChooseChat")));
  EXPECT_FALSE(hint->text().isEmpty());
  // A label at least as wide as its text and less than two lines high can't have wrapped or been
  // cut.
  EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()));  // one line, whole
  EXPECT_LT(hint->height(), 2 * hint->fontMetrics().height());
  // One pixel of tolerance, since halving an odd size rounds.
  EXPECT_LE(std::abs(hint->geometry().center().x() - pane->emptyView()->width() / 2), 1);
  EXPECT_LE(std::abs(hint->geometry().center().y() - pane->emptyView()->height() / 2), 1);
  // A conversation without messages says so over its transcript, until the first one comes.
  open(person(kBob, "Bob"));
  QLabel* none = pane->noMessagesHint();
  EXPECT_TRUE(none->isVisible());
  EXPECT_EQ(none->text(), VQConstant::L(QStringLiteral("VQEmpty_NoMessages")));
  EXPECT_TRUE(pane->tableView()->geometry().contains(none->geometry()));
  pane->showOneMsg(message(1, false));
  EXPECT_FALSE(none->isVisible());
  // One with history shows none.
  seed(3);
  // seed() writes to the store behind the pane's back. Going to Carol, who has no messages, and
  // back makes the pane read Bob's history and brings the hint up in between, so its absence
  // afterwards means something.
  open(person(kBob + 1, "Carol"));
  open(person(kBob, "Bob"));
  EXPECT_FALSE(none->isVisible());
}

// Two values are kept apart here. current_chat_userId names the conversation on screen and is null
// under the placeholder or without a pane; lastOpenedChatUserId keeps the last id through both.
TEST_F(Pane, ShownNowFollowsThePlaceholderAndThePaneWhileLastOpenedStays) {
  setCurrent_chat_userId(QString());
  EXPECT_TRUE(pane->isPlaceholderShown());
  open(person(kBob, "Bob"));
  EXPECT_FALSE(pane->isPlaceholderShown());
  EXPECT_EQ(current_chat_userId(), QString::number(kBob));
  EXPECT_EQ(lastOpenedChatUserId(), QString::number(kBob));
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, QStringLiteral("100077"));
  EXPECT_FALSE(pane->isPlaceholderShown()) << "another conversation's removal changes nothing";
  EXPECT_EQ(current_chat_userId(), QString::number(kBob));
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, QString::number(kBob));
  EXPECT_TRUE(pane->isPlaceholderShown());
  EXPECT_TRUE(current_chat_userId().isNull());
  EXPECT_EQ(lastOpenedChatUserId(), QString::number(kBob));
  open(person(kBob, "Bob"));
  EXPECT_EQ(current_chat_userId(), QString::number(kBob));
  // The QPointer becomes null here, so the delete in TearDown then does nothing.
  delete pane.data();
  EXPECT_TRUE(current_chat_userId().isNull()) << "a dropped pane shows nothing";
  EXPECT_EQ(lastOpenedChatUserId(), QString::number(kBob));
}

// The group settings renamed a conversation: the open chat's header takes the name at once, a
// rename of another one leaves it as it is.
TEST_F(Pane, ARenameOfTheOpenConversationRenamesTheHeader) {
  open(person(kBob, "Bob"));
  ASSERT_EQ(pane->userName()->text(), QStringLiteral("Bob"));
  // An id other than the open one comes first, to show that the header goes by the id and not by
  // the mere arrival of a rename.
  auto renamed = std::make_shared<VQUserObject>();
  renamed->userId = QStringLiteral("100077");
  renamed->userNickname = QStringLiteral("Someone else");
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh, VQUserPtr(renamed));
  EXPECT_EQ(pane->userName()->text(), QStringLiteral("Bob"));
  renamed = std::make_shared<VQUserObject>();
  renamed->userId = QString::number(kBob);
  renamed->userNickname = QStringLiteral("Bobby");
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh, VQUserPtr(renamed));
  EXPECT_EQ(pane->userName()->text(), QStringLiteral("Bobby"));
  // A refresh without an object names no conversation, so the header stays.
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  EXPECT_EQ(pane->userName()->text(), QStringLiteral("Bobby"));
}

TEST_F(Pane, LiveUpdatesReachTheirRowByIdAndOnlyTheOpenConversation) {
  seed(3);
  open(person(kBob, "Bob"));
  // The conversation list is refreshed through this notification; one is expected for two
  // announcements of the same message.
  NotificationSpy spy({VQNote::kMessageListRefreshLastContent});
  auto& center = VQNotificationCenter::defaultCenter();
  auto incoming = message(1, false, false, false, QStringLiteral("new one"));
  center.post(VQNote::xmppNewMsgNotifaction, incoming);
  // The copy is a different object with the same message id, so the duplicate has to be recognised
  // by id.
  center.post(VQNote::xmppNewMsgNotifaction, incoming->copy());
  EXPECT_EQ(pane->array().size(), 4u) << "announced twice, shown once";
  EXPECT_EQ(spy.count(), 1);
  auto other = message(1, false);
  // Each of the next four posts fails for a different reason: another sender, a room message, type
  // 201, which has no row, and no message at all.
  other->setFromUserId("100555");
  center.post(VQNote::xmppNewMsgNotifaction, other);
  auto group = message(1, false, true);
  center.post(VQNote::xmppNewMsgNotifaction, group);
  auto typing = message(201, false);
  center.post(VQNote::xmppNewMsgNotifaction, typing);
  center.post(VQNote::xmppNewMsgNotifaction, VQMessagePtr());
  EXPECT_EQ(pane->array().size(), 4u) << "other conversations, room messages and invisible types stay out";

  // An own message: sending, delivered on the receipt of the session's object, read on the notice.
  auto mine = message(1, true, false, false, QStringLiteral("mine"));
  mine->setIsSend(VQSendState::kSending);
  mine->setIsRead(false);
  pane->showOneMsg(mine);
  const int row = int(pane->array().size()) - 1;
  VQBaseChatCell* cell = pane->tableView()->viewAtRow(row);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->readImageName(), "");
  // The receipt carries a copy, not the pane's object. The new state has to be found by id and
  // carried over to the message in the row.
  auto sessionCopy = mine->copy();
  sessionCopy->setIsSend(VQSendState::kDelivered);
  center.post(VQNote::xmppReceiptNotifaction, sessionCopy);
  EXPECT_EQ(mine->isSend(), VQSendState::kDelivered);
  EXPECT_EQ(cell->readImageName(), "send");
  // The content names the right message, but the sender isn't the person this conversation is
  // with, so the mark must stay at "send".
  auto strangerNotice = message(VQMessageType::kRead, false, false, false, mine->messageId());
  strangerNotice->setFromUserId("100555");
  center.post(VQNote::MessageReadTypeNotification, strangerNotice);
  EXPECT_EQ(cell->readImageName(), "send") << "a stranger's read notice changes nothing";
  auto notice = message(VQMessageType::kRead, false, false, false, mine->messageId());
  center.post(VQNote::MessageReadTypeNotification, notice);
  EXPECT_EQ(cell->readImageName(), "read");
  EXPECT_EQ(mine->readPersons(), 1);

  auto failed = message(1, true, false, false, QStringLiteral("lost"));
  failed->setIsSend(VQSendState::kSending);
  pane->showOneMsg(failed);
  auto timedOut = failed->copy();
  timedOut->setIsSend(VQSendState::kFailed);
  center.post(VQNote::xmppSendTimeOutNotifaction, timedOut);
  VQBaseChatCell* failedCell = pane->tableView()->viewAtRow(int(pane->array().size()) - 1);
  ASSERT_TRUE(failedCell);
  EXPECT_TRUE(failedCell->sendFailed()->isVisibleTo(failedCell));

  // The acknowledgement of our own read notice marks the received row read, without a redraw.
  auto received = pane->array()[3];
  received->setIsRead(false);
  auto ownNotice = message(VQMessageType::kRead, true, false, false, received->messageId());
  center.post(VQNote::MessageReadTypeReceiptNotification, ownNotice);
  EXPECT_TRUE(received->isRead().value_or(false));
  EXPECT_EQ(received->readPersons(), 1);

  // Unknown ids and nil objects change no row.
  auto unknown = message(1, true);
  center.post(VQNote::xmppReceiptNotifaction, unknown);
  center.post(VQNote::xmppReceiptNotifaction);
  center.post(VQNote::MessageReadTypeNotification);
  // Three seeded rows, the announced message and the two own messages make 6.
  EXPECT_EQ(pane->array().size(), 6u);
}

TEST_F(Pane, AReopenedConversationShowsTheReceiptAndTheTimeOut) {
  auto delivered = message(1, true, false, false, QStringLiteral("will arrive"));
  delivered->setIsSend(VQSendState::kSending);
  delivered->setIsRead(false);
  ASSERT_TRUE(delivered->insert());
  auto lost = message(1, true, false, false, QStringLiteral("will fail"));
  lost->setIsSend(VQSendState::kSending);
  lost->setTimeSend(1700000010.0);
  ASSERT_TRUE(lost->insert());
  open(person(kBob, "Bob"));
  open(person(kBob, "Bob"));  // loaded again: new objects
  ASSERT_EQ(pane->array().size(), 2u);
  // Confirms that the rows hold other objects than the ones this test still has. The updates below
  // change the test's objects, so they can reach the rows only through the id.
  ASSERT_NE(pane->array()[0], delivered);
  delivered->setIsSend(VQSendState::kDelivered);
  VQNotificationCenter::defaultCenter().post(VQNote::xmppReceiptNotifaction, delivered);
  lost->setIsSend(VQSendState::kFailed);
  VQNotificationCenter::defaultCenter().post(VQNote::xmppSendTimeOutNotifaction, lost);
  VQBaseChatCell* first = pane->tableView()->viewAtRow(0);
  VQBaseChatCell* second = pane->tableView()->viewAtRow(1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->readImageName(), "send");
  EXPECT_FALSE(first->sendFailed()->isVisibleTo(first));
  EXPECT_TRUE(second->sendFailed()->isVisibleTo(second));
}

TEST_F(Pane, ReadNoticesOfDisplayedRowsGoOutOncePerMessage) {
  for (int i = 0; i < 3; ++i) {
    auto m = message(1, false, false, false, QStringLiteral("unread %1").arg(i));
    m->setIsRead(false);
    m->setTimeSend(1700000000.0 + i);
    ASSERT_TRUE(m->insert());
  }
  // A voice clip lies among the unread messages, so four are unread but three notices are expected
  // on opening.
  auto voice = message(3, false);
  voice->setIsRead(false);
  voice->setTimeSend(1700000010.0);
  ASSERT_TRUE(voice->insert());
  open(person(kBob, "Bob"));
  EXPECT_EQ(sender.readNotices(), 3) << "voice clips send theirs when played";
  pane->tableView()->reloadData();
  // 60 points wider and back again: enough in each direction to make the transcript read its row
  // heights anew.
  pane->resize(760, 760);
  pane->resize(700, 760);
  open(person(kBob, "Bob"));
  EXPECT_EQ(sender.readNotices(), 3) << "a reload, a resize or a reopening sends none again";
  // The first of each recorded pair is the message and the second the room it went to.
  for (const auto& s : sender.sent) EXPECT_EQ(s.first->toUserId(), QString::number(kBob));
}

TEST_F(Pane, AResendActsOnlyOnAFailedMessageAndKeepsItsId) {
  auto m = message(1, true, false, false, QStringLiteral("again"));
  m->setIsSend(VQSendState::kFailed);
  ASSERT_TRUE(m->insert());
  open(person(kBob, "Bob"));
  VQBaseChatCell* cell = pane->tableView()->viewAtRow(0);
  ASSERT_TRUE(cell);
  // The icon stands for a failed message. The click puts the message back to sending, which hides
  // the icon again, and hands it on under its old id.
  click(cell->sendFailed());
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].first->messageId(), m->messageId());
  // The room part is null in a one-to-one conversation; further down it must be the room's id.
  EXPECT_TRUE(sender.sent[0].second.isNull());
  EXPECT_EQ(pane->array()[0]->isSend(), VQSendState::kSending);
  EXPECT_FALSE(cell->sendFailed()->isVisibleTo(cell));
  // A stale request for the same row finds it sending and does nothing.
  VQNotificationCenter::defaultCenter().post(VQNote::kCellResendMsgNotifaction, 0,
                                             {{QStringLiteral("messageId"), m->messageId()}});
  EXPECT_EQ(sender.sent.size(), 1u);

  // In a room the resend goes to the room.
  VQUserPtr room = roomRow();
  ASSERT_TRUE(room->insertRoom());
  auto inRoom = message(1, true, true, false, QStringLiteral("again, all"));
  inRoom->setIsSend(VQSendState::kFailed);
  // A room's messages are stored under the room's id, so it has to be given here and not taken
  // from the sender.
  ASSERT_TRUE(inRoom->insert(kRoomJid));
  open(room);
  ASSERT_EQ(pane->array().size(), 1u);
  VQBaseChatCell* roomCell = pane->tableView()->viewAtRow(0);
  ASSERT_TRUE(roomCell);
  click(roomCell->sendFailed());
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(sender.sent[1].first->messageId(), inRoom->messageId());
  EXPECT_EQ(sender.sent[1].second, kRoomJid);
}

TEST_F(Pane, TheProfileAnswerSetsTheHeaderAndTheRoomAnswerTheMeetingNumbers) {
  // The friendship is what the profile answer reports as status 2. The header gets its bracketed
  // state from the same answer, hence the wait for the bracket.
  api.model().makeFriends(kMe, kBob);
  open(person(kBob, "Bob"));
  ASSERT_TRUE(waitFor([&] { return pane->userName()->text().contains('('); }));
  EXPECT_EQ(pane->userName()->text(), QStringLiteral("Bob(%1)").arg(VQConstant::L("VQ_OffLine")));
  EXPECT_EQ(pane->friendStatus(), 2);

  // Null, an empty text, 0, "0" and a missing field all mean no meeting number. A real number may
  // come as text or as a JSON number and ends up as text either way.
  struct Case {
    QJsonValue call;
    QString expected;
  } cases[] = {{QJsonValue(), QString()}, {QJsonValue(""), QString()}, {QJsonValue(0), QString()},
               {QJsonValue("0"), QString()}, {QJsonValue(QJsonValue::Undefined), QString()},
               {QJsonValue("8812"), QStringLiteral("8812")}, {QJsonValue(4455), QStringLiteral("4455")}};
  for (const auto& c : cases) {
    QJsonObject data{{"talkTime", 1800000000}};
    if (!c.call.isUndefined()) data.insert("call", c.call);
    // The video number follows the audio one, except that it is sent as an empty text in the round
    // where "call" is left out.
    data.insert("videoMeetingNo", c.call.isUndefined() ? QJsonValue("") : c.call);
    api.script("room/member/get", FakeApiScript::envelope(1, {}, data));
    const int before = api.requestCount("room/member/get");
    open(roomRow());
    ASSERT_TRUE(api.waitForRequests("room/member/get", before + 1));
    // The mute time doubles as the sign that the answer has been applied, so the meeting numbers
    // aren't read too early.
    ASSERT_TRUE(waitFor([&] { return pane->disableSay() == 1800000000.0; }));
    EXPECT_EQ(pane->audioMeetingNo(), c.expected);
    EXPECT_EQ(pane->videoMeetingNo(), c.expected);
    EXPECT_EQ(pane->roomJid(), kRoomJid);
    EXPECT_EQ(api.lastRequest("room/member/get")->field("roomId"), "room-1");
    // Leaves the room, so that the next round opens it anew and asks again.
    open(person(kBob, "Bob"));
  }
}

TEST_F(Pane, ADissolvedRoomIsMarkedAndRoomMessagesAreRouted) {
  VQUserPtr room = roomRow();
  ASSERT_TRUE(room->insertRoom());
  open(room);
  auto inRoom = message(1, false, true, false, QStringLiteral("in the room"));
  VQNotificationCenter::defaultCenter().post(VQNote::xmppNewMsgNotifaction, inRoom);
  // With a room open, a private message from Bob must stay out, so the count remains at 1.
  auto oneToOne = message(1, false, false, false, QStringLiteral("private"));
  VQNotificationCenter::defaultCenter().post(VQNote::xmppNewMsgNotifaction, oneToOne);
  ASSERT_EQ(pane->array().size(), 1u);
  EXPECT_EQ(pane->array()[0]->content(), "in the room");
  auto remind = std::make_shared<VQRoomRemind>();
  remind->setType(VQRoomControlMsgType::kDeleteRoom);
  // The room is named by its id in the object field. Its status goes from the 0 set in roomRow()
  // to 2, the value for a dissolved room.
  remind->setObjectId(kRoomJid);
  VQNotificationCenter::defaultCenter().post(VQNote::xmppRoomNotifaction, remind);
  EXPECT_EQ(pane->groupStatus(), 2);
}

TEST_F(Pane, AConversationWithEveryRowKindLooksRight) {
  api.model().setAvatar(kBob, avatarPng(QColor(255, 170, 60)));
  api.model().setAvatar(kMe, avatarPng(QColor(80, 160, 255)));
  const double t0 = 1700000000.0;
  int i = 0;
  // Stores one message per call, 120 seconds apart. The optional function sets what a kind needs
  // beyond its content, such as a clip's length or a file's name, and runs before the insert so
  // that it is stored too.
  auto add = [&](int type, bool own, const QString& content, std::function<void(VQMessageObject&)> more = {}) {
    auto m = message(type, own, false, false, content);
    // A pause of more than 15 minutes before the seventh message gives it a time header.
    m->setTimeSend(t0 + i * 120 + (i >= 6 ? 2000 : 0));
    ++i;
    m->setIsRead(true);
    if (more) more(*m);
    ASSERT_TRUE(m->insert());
  };
  add(10, false, QStringLiteral("你已添加了Bob，现在可以开始聊天了"));
  add(1, false, QStringLiteral("你好 [smile]，周末有空吗？[grin][thumbsup]"));
  add(1, true, QStringLiteral("有空！[joy] 去爬山吧"));
  add(3, false, QStringLiteral("http://127.0.0.1:1/v.amr"), [](VQMessageObject& m) { m.setTimeLen(8); m.setIsRead(false); });
  add(3, true, QStringLiteral("http://127.0.0.1:1/w.amr"), [](VQMessageObject& m) { m.setTimeLen(3); });
  add(2, false, QStringLiteral("http://127.0.0.1:1/p.png"));
  add(104, true, QString(), [](VQMessageObject& m) { m.setTimeLen(12); });
  add(113, false, QStringLiteral("已取消视频通话"));
  add(9, false, QStringLiteral("http://127.0.0.1:1/f"), [](VQMessageObject& m) { m.setFileName("/home/bob/路线图.pdf"); });
  add(9, true, QStringLiteral("http://127.0.0.1:1/g"), [](VQMessageObject& m) {
    m.setFileName("/home/me/2024年第三季度项目进度汇报_最终版_修订稿_v3_请勿外传_Quarterly_Report.pdf");
  });
  add(8, true, QStringLiteral("Alice"), [&](VQMessageObject& m) { m.setObjectId(QString::number(kBob)); });
  add(6, false, QStringLiteral("http://127.0.0.1:1/v.mp4"));
  add(1, true, QStringLiteral("好的，明天见 [heart]"), [](VQMessageObject& m) { m.setIsSend(VQSendState::kFailed); });
  // A very tall pane, so that many rows fit in one picture. It is resized before opening, so the
  // rows are laid out for this width from the start.
  pane->resize(560, 2400);
  open(person(kBob, "Bob"));
  pane->tableView()->verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();  // the layouts the rows asked for; grab() paints
  const QString path = save(pane->grab().toImage(), QStringLiteral("pane-every-kind.png"));
  EXPECT_TRUE(QFileInfo::exists(path));
  // One row for each add() above; the saved picture itself is left for a person to look at.
  EXPECT_EQ(pane->array().size(), 13u);
}

TEST_F(Pane, RowHeightsAreReadAgainOnlyWhenTheWidthMovesByMoreThan20Points) {
  seed(5);
  open(person(kBob, "Bob"));
  VQChatTranscript* t = pane->tableView();
  const int width = t->heightsWidth();
  const int computed = t->heightComputations();
  // Exactly 20 points is still within the tolerance, so neither the width in use nor the count
  // moves.
  pane->resize(pane->width() + 20, pane->height());
  EXPECT_EQ(t->heightsWidth(), width);
  EXPECT_EQ(t->heightComputations(), computed);
  // One more point makes 21 from the width the heights were read at, although this step alone is
  // tiny: the distance is taken from that width, not from the last resize. All five rows are then
  // computed once more.
  pane->resize(pane->width() + 1, pane->height());
  EXPECT_EQ(t->heightsWidth(), width + 21);
  EXPECT_EQ(t->heightComputations(), computed + 5);
}
