/*
 * Runs friend-protocol messages against the test database and reads back what they leave there. A
 * message is loaded into a VQFriendObject, and doWriteDb updates two tables: friend, holding the
 * relation to a user, and newFriend, holding one request row per counterpart. The outcome depends
 * on the message type, on who sent it and on the friend status stored before, which the relation
 * table spells out for types 500 to 509. The remaining tests cover the fields kept or cleared, the
 * order of requests, their list texts and the notifications.
 */
#include <gtest/gtest.h>

#include "NotificationSpy.h"
#include "StoreFixture.h"
#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQNotificationNames.h"
#include "VQUserObject.h"

namespace {
constexpr int kGone = 99;  // no friend row
// The position in this array picks the column of friendAfter and requestAfter, so the three orders
// must stay the same.
const int kPriors[] = {kGone, -1, 1, 2};
constexpr int kWaiting = VQFriendStatus::kMyGreetingWaits;  // request status set by the verification list

// One message kind with its results per prior status. For example, a received 503 with prior
// status 1 reads column 2: the friend status becomes 2 and the request status 2.
struct RelationCase {
  bool mine;
  int type;
  int friendAfter[4];   // by prior friend status: none, -1, 1, 2
  // kWaiting here is the status seeded before the message, still in place afterwards.
  int requestAfter[4];
};

// clang-format off
const RelationCase kRelationCases[] = {
    {true, 500, {1, 1, 1, 2},                 {1, 1, kWaiting, kWaiting}},
    {true, 501, {2, 2, 2, 2},                 {2, 2, 2, 2}},
    {true, 502, {kGone, -1, 1, 2},            {kWaiting, kWaiting, kWaiting, kWaiting}},
    {true, 503, {1, 1, 1, 2},                 {1, 1, kWaiting, kWaiting}},
    {true, 504, {kGone, kGone, kGone, kGone}, {0, 0, 0, 0}},
    {true, 505, {kGone, kGone, kGone, kGone}, {0, 0, 0, 0}},
    {true, 506, {kGone, -1, 1, 2},            {kWaiting, kWaiting, kWaiting, kWaiting}},
    {true, 507, {-1, -1, -1, -1},             {-1, -1, -1, -1}},
    {true, 508, {2, 2, 2, 2},                 {2, 2, 2, 2}},
    {true, 509, {2, 2, 2, 2},                 {2, 2, 2, 2}},
    {false, 500, {kGone, -1, 1, 2},           {kWaiting, kWaiting, kWaiting, kWaiting}},
    {false, 501, {2, -1, 2, 2},               {2, kWaiting, 2, 2}},
    {false, 502, {kGone, -1, 1, 2},           {kWaiting, kWaiting, kWaiting, kWaiting}},
    {false, 503, {kGone, -1, 2, 2},           {kWaiting, kWaiting, 2, kWaiting}},
    {false, 504, {kGone, -1, 1, 1},           {kWaiting, kWaiting, kWaiting, 1}},
    {false, 505, {kGone, -1, kGone, kGone},   {0, kWaiting, 0, 0}},
    {false, 506, {kGone, -1, 1, 2},           {kWaiting, kWaiting, kWaiting, kWaiting}},
    {false, 507, {kGone, -1, 1, 2},           {kWaiting, kWaiting, kWaiting, kWaiting}},
    {false, 508, {2, -1, 2, 2},               {2, kWaiting, 2, 2}},
    {false, 509, {2, -1, 2, 2},               {2, kWaiting, 2, 2}},
};
// clang-format on
}  // namespace

// Adds to the store fixture the two steps the tests share: seeding a friend row and applying a
// message.
class FriendRequests : public StoreTest {
 protected:
  // What the dispatcher does with a friend-protocol message: record it, then apply it.
  VQFriendPtr apply(const VQMessagePtr& m) {
    // Handed back as a shared pointer so that a test can go on using the very object that wrote
    // the rows.
    auto f = std::make_shared<VQFriendObject>();
    f->loadFromMessageObj(*m);
    f->doWriteDb();
    return f;
  }
  // Besides the status it fills fields with recognisable values: "old summary" and the count 4 are
  // to be cleared by a relation change, while the description, head picture and read flag are to
  // survive it.
  void storeFriend(const QString& id, int status) {
    auto u = std::make_shared<VQUserObject>();
    u->userId = id;
    u->userNickname = QStringLiteral("stored name");
    u->userDescription = QStringLiteral("desc");
    u->userHead = QStringLiteral("head.jpg");
    u->showRead = true;
    u->status = status;
    u->content = QStringLiteral("old summary");
    u->msgsNew = 4;
    ASSERT_TRUE(u->insert());
  }
};

TEST_F(FriendRequests, RelationStateMachineOverEveryTypeDirectionAndPriorStatus) {
  // Each combination gets a peer of its own, so no case sees rows of another: 20 table rows times
  // 4 priors use the ids 30000001 to 30000080.
  int peerNo = 30000000;
  for (const RelationCase& c : kRelationCases) {
    // In the column for prior status -1, no received type changes either the friend status or the
    // request status.
    for (int p = 0; p < 4; ++p) {
      const QString peer = QString::number(++peerNo);
      const QString label = QStringLiteral("%1 %2 prior %3").arg(c.mine ? "mine" : "theirs").arg(c.type).arg(kPriors[p]);
      if (kPriors[p] != kGone) storeFriend(peer, kPriors[p]);
      // The request row is seeded with a status of its own, so that a message which leaves the
      // status alone can be told from one that writes 0.
      VQFriendObject waiting;
      waiting.userId = peer;
      waiting.status = kWaiting;
      ASSERT_TRUE(waiting.insert());

      apply(c.mine ? mine(peer, c.type) : received(peer, c.type));

      const QVariantMap row = friendRow(peer);
      // An empty map would read as status 0, so a missing row is turned into kGone explicitly.
      const int friendStatus = row.isEmpty() ? kGone : row.value("status").toInt();
      EXPECT_EQ(friendStatus, c.friendAfter[p]) << label.toStdString();
      EXPECT_EQ(friendRow(peer, "newFriend").value("status").toInt(), c.requestAfter[p]) << label.toStdString();
    }
  }
}

TEST_F(FriendRequests, DeliveredGreetingToAStrangerMakesAFollowRowWithoutSummary) {
  NotificationSpy spy({VQNote::xmppNewFriendNotifaction});
  apply(mine("30000001", 500, "hello there"));
  const QVariantMap row = friendRow("30000001");
  EXPECT_EQ(row.value("status").toInt(), 1);
  // An empty text would still be a valid variant; this asks for no value at all.
  EXPECT_FALSE(row.value("content").isValid());
  EXPECT_EQ(row.value("newMsgs").toInt(), 0);
  EXPECT_EQ(row.value("type").toInt(), 500);
  EXPECT_EQ(row.value("userNickname").toString(), "Peer 30000001");
  EXPECT_EQ(row.value("roomFlag").toInt(), 0);
  EXPECT_EQ(spy.count(VQNote::xmppNewFriendNotifaction), 1);
  // The greeting text is kept in the request row, although the friend row gets no summary.
  const QVariantMap request = friendRow("30000001", "newFriend");
  EXPECT_EQ(request.value("isMySend").toInt(), 1);
  EXPECT_EQ(request.value("content").toString(), "hello there");
}

TEST_F(FriendRequests, RelationChangeKeepsWhatTheFriendRowKnowsOfTheUser) {
  storeFriend("30000001", 1);
  // These columns are not set by storeFriend, so they are written directly, to check that a
  // relation change does not reset them.
  VQSql::exec(db(), "UPDATE friend SET roomId='r1', lastInput='draft', topTime=9 WHERE userId='30000001'");
  // Moves time on, so that timeSend matches the clock below only if the row was refreshed.
  clock.advance(100);
  apply(received("30000001", 503));
  const QVariantMap row = friendRow("30000001");
  EXPECT_EQ(row.value("status").toInt(), 2);
  // Name, type and time come from the message and replace the stored ones; the summary and the
  // unread count are reset. The fields checked from userDescription on must keep their stored
  // values.
  EXPECT_EQ(row.value("userNickname").toString(), "Peer 30000001");
  EXPECT_EQ(row.value("type").toInt(), 503);
  EXPECT_DOUBLE_EQ(row.value("timeSend").toDouble(), clock.now());
  EXPECT_FALSE(row.value("content").isValid());
  EXPECT_EQ(row.value("newMsgs").toInt(), 0);
  EXPECT_EQ(row.value("userDescription").toString(), "desc");
  EXPECT_EQ(row.value("userHead").toString(), "head.jpg");
  EXPECT_EQ(row.value("roomId").toString(), "r1");
  EXPECT_EQ(row.value("showRead").toInt(), 1);
  EXPECT_EQ(row.value("lastInput").toString(), "draft");
  EXPECT_EQ(row.value("topTime").toInt(), 9);
}

TEST_F(FriendRequests, ReceivedAcceptanceAddsTheStartChatMessageToThatConversation) {
  storeFriend("30000001", 1);
  apply(received("30000001", 501));
  const auto history = VQMessageObject::sharedInstance()->fetchMessageListWithUser("30000001", 0);
  // Exactly one entry: the acceptance itself does not appear in the history, only the start-chat
  // text, attributed to the peer and already marked read.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->content(), VQConstant::L("VQFriendObject_StartChat"));
  EXPECT_EQ(history[0]->fromUserId(), "30000001");
  EXPECT_EQ(history[0]->type(), VQMessageType::kText);
  EXPECT_EQ(history[0]->isRead(), true);
}

TEST_F(FriendRequests, ReceivedDeletionOfAProtectedIdRemovesOnlyTheMessages) {
  VQUserObject::sharedInstance()->createSystemFriend();
  ASSERT_TRUE(received("10000", VQMessageType::kText)->insert());
  // For an ordinary friend a received 505 removes the friend row, as the relation table shows. For
  // this id the row stays, while the messages go and the request status still becomes 0.
  apply(received("10000", 505));
  EXPECT_FALSE(friendRow("10000").isEmpty());
  EXPECT_EQ(messageCount("10000"), 0);
  EXPECT_EQ(friendRow("10000", "newFriend").value("status").toInt(), 0);
}

TEST_F(FriendRequests, OneRequestRowPerCounterpartHoldingTheLatestMessageOnTop) {
  apply(received("30000001", 500, "first"));
  // Advancing the clock between messages gives them distinct times, so the order of the list is
  // determined. The third message rewrites the first peer's row and moves it back to the top.
  clock.advance(10);
  apply(received("30000002", 500, "other"));
  clock.advance(10);
  apply(received("30000001", 502, "second"));
  const VQFriendList list = VQFriendObject::sharedInstance()->fetchAllRequestsFromLocal();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->userId, "30000001");
  EXPECT_EQ(list[0]->content, "second");
  EXPECT_EQ(list[0]->type, 502);
  EXPECT_EQ(list[1]->userId, "30000002");
  // An unknown id yields an object with status 0 rather than a null pointer, since the result is
  // dereferenced directly.
  EXPECT_EQ(VQFriendObject::sharedInstance()->selectUser("nobody")->status, 0);
}

TEST_F(FriendRequests, ListTextsByTypeAndDirection) {
  auto L = [](const char* key) { return VQConstant::L(key); };
  const QString n = QStringLiteral("Peer 30000001");
  const struct {
    bool mine;
    int type;
    QString text;
  } cases[] = {
      {true, 500, L("VQFriendObject_WaitPass")},
      {false, 500, "greeting text"},
      {true, 501, L("VQFriendObject_Passed")},
      {false, 501, L("VQFriendObject_PassGo")},
      {true, 502, "greeting text"},
      {false, 502, "greeting text"},
      {true, 503, L("VQFriendObject_Followed")},
      {false, 503, L("VQFriendObject_FollowYour")},
      {true, 504, L("VQFriendObject_CencalFollowed")},
      {false, 504, L("VQFriendObject_CancelFollow")},
      {true, 505, L("VQAlert_DeleteFirend") + " " + n},
      {false, 505, n + " " + L("VQFriendObject_Deleted")},
      {true, 506, "greeting text"},
      {false, 506, L("VQFriendObject_RecomYou")},
      {true, 507, L("VQFriendObject_AddedBlackList") + " " + n},
      {false, 507, n + " " + L("VQFriendObject_PulledBlack")},
      {true, 508, L("VQFriendObject_AddedFriend")},
      {false, 508, L("VQFriendObject_BeAddFriend")},
      {true, 509, kMyName + " " + L("VQFriendObject_NoBlack")},
      {false, 509, n + " " + L("VQFriendObject_NoBlack")},
      {false, 599, "greeting text"},
  };
  // Direction matters as much as type: a sent 505 puts the peer's name after the text, a received
  // one before it. Some kinds show the message's own content instead, as does the unknown type
  // 599.
  for (const auto& c : cases) {
    auto m = c.mine ? mine("30000001", c.type, "greeting text") : received("30000001", c.type, "greeting text");
    VQFriendObject f;
    // Loading is enough for the list text; nothing is written to the database here.
    f.loadFromMessageObj(*m);
    EXPECT_EQ(f.getLastContent(), c.text) << (c.mine ? "mine " : "theirs ") << c.type;
  }
}

TEST_F(FriendRequests, NewRequestIsAnnouncedWithTheRequestRecord) {
  NotificationSpy spy({VQNote::xmppNewRequestNotifaction});
  auto f = apply(received("30000001", 500));
  f->notifyNewRequest();
  const auto posted = spy.objects<VQFriendPtr>(VQNote::xmppNewRequestNotifaction);
  // One post over both steps: applying the request does not announce it, notifyNewRequest does.
  ASSERT_EQ(posted.size(), 1u);
  // Compares pointers: the observer receives the same record, not a copy.
  EXPECT_EQ(posted[0], f);
}
