// One short session played against the store the way the session's dispatcher and the screens use
// it: a greeting received, my acceptance delivered, texts both ways, a read notice back, and a
// removal from a room.

#include <gtest/gtest.h>

#include "NotificationSpy.h"
#include "StoreFixture.h"
#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQMsgAndUserObject.h"
#include "VQNotificationNames.h"
#include "VQUserObject.h"
#include "memberData.h"

namespace {
const QString kPat = QStringLiteral("30000001");
const QString kRoom = QStringLiteral("0123456789abcdef0123456789abcdef");
}  // namespace

class StoreScenario : public StoreTest {
 protected:
  // A received one-to-one message: a contact row for an unknown sender, then by type.
  void receive(const VQMessagePtr& m) {
    auto sender = std::make_shared<VQUserObject>();
    sender->userId = m->fromUserId();
    if (!sender->haveTheUser()) {
      sender->userNickname = m->fromUserName();
      sender->userDescription = m->fromUserName();
      sender->insert();
    }
    if (m->isAddFriendMsg()) {
      if (m->type() == 500 || m->type() == 502) storeAsText(m);
      auto request = std::make_shared<VQFriendObject>();
      request->loadFromMessageObj(*m);
      request->doWriteDb();
      request->notifyNewRequest();
      m->setContent(request->getLastContent());
    } else {
      m->insert();
    }
    m->updateLastSend(1);
    m->notifyNewMsg();
  }
  // The delivery receipt of one of my messages.
  void delivered(const VQMessagePtr& m) {
    m->updateLastSend(1);
    m->updateIsSend(VQSendState::kDelivered);
    m->notifyReceipt();
    m->notifyMyLastSend();
    if (!m->isAddFriendMsg()) return;
    auto request = std::make_shared<VQFriendObject>();
    request->loadFromMessageObj(*m);
    request->doWriteDb();
    m->setContent(request->getLastContent());
    m->updateLastSend(0);
    m->notifyNewMsg();
  }
  void storeAsText(const VQMessagePtr& m) {
    const int type = m->type();
    m->setType(VQMessageType::kText);
    m->setIsRead(true);
    m->insert();
    m->setType(type);
  }
};

TEST_F(StoreScenario, ShortSessionLeavesTheConversationListAndBothFriendTablesRight) {
  NotificationSpy spy({VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction,
                       VQNote::xmppNewRequestNotifaction, VQNote::xmppRoomNotifaction});
  VQUserObject::sharedInstance()->createSystemFriend();  // the main window loads
  auto room = std::make_shared<VQUserObject>();
  room->userId = kRoom;
  room->userNickname = QStringLiteral("Hikers");
  room->roomId = QStringLiteral("r1");
  ASSERT_TRUE(room->insertRoom());
  auto inRoom = received("30000002", VQMessageType::kText, "see you saturday");
  inRoom->setToUserId(kRoom);
  ASSERT_TRUE(inRoom->insert(kRoom));
  inRoom->updateLastSend(1);
  inRoom->notifyNewMsg();  // the sign-in backlog
  scheduler.advance(3000);
  EXPECT_EQ(spy.names(), QStringList({VQNote::xmppAllMsgNotifaction}));

  // Pat's greeting.
  clock.advance(10);
  receive(received(kPat, 500, "I am Pat"));
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 1);
  EXPECT_EQ(spy.count(VQNote::xmppNewRequestNotifaction), 1);

  // I accept; the acceptance is delivered.
  clock.advance(10);
  const VQUserPtr pat = VQUserObject::sharedInstance()->getUserById(kPat);
  ASSERT_NE(pat, nullptr);
  pat->doSendMsg(VQAddFriendMsgType::kPass, QString());
  ASSERT_EQ(sender.sent.size(), 1u);
  delivered(sender.sent[0].first);

  // Texts both ways.
  clock.advance(10);
  auto fromPat = received(kPat, VQMessageType::kText, "hello");
  fromPat->setIsRead(false);
  receive(fromPat);
  clock.advance(10);
  auto toPat = mine(kPat, VQMessageType::kText, "hi Pat");
  toPat->setMessageId(QString());
  toPat->setIsSend(VQSendState::kSending);
  toPat->setIsRead(false);
  ASSERT_TRUE(toPat->insert());
  delivered(toPat);
  fromPat->sendAlreadyReadMsg();  // the chat pane shows Pat's text

  // Pat's read notice for my text comes back.
  clock.advance(10);
  auto notice = received(kPat, VQMessageType::kRead, toPat->messageId());
  const double patReadAt = clock.now() - 2;
  notice->setTimeSend(patReadAt);
  if (notice->insert()) notice->updateIsReadWithContent();

  // The room's owner removes me.
  clock.advance(10);
  auto removal = received("30000002", 904, "");
  removal->setToUserId(kMe);
  removal->setObjectId(kRoom);
  VQUserObject::deleteUserAndMsg(removal->objectId());
  removal->setIsGroup(true);
  removal->setToUserId(kRoom);
  removal->insert(kRoom);
  removal->updateLastSend(1);
  removal->notifyNewMsg();

  // The conversation list: Pat, then the friend-request row, then the welcome row.
  QStringList order;
  for (const auto& pair : VQMessageObject::sharedInstance()->fetchRecentChat()) order << pair->user->userId;
  EXPECT_EQ(order, QStringList({kPat, "10001", "10000"}));
  EXPECT_EQ(friendRow(kPat).value("content").toString(), "hi Pat");
  EXPECT_EQ(friendRow(kPat).value("newMsgs").toInt(), 1);
  EXPECT_EQ(friendRow("10001").value("content").toString(), VQConstant::L("VQFriendObject_Passed"));
  EXPECT_EQ(friendRow("10001").value("newMsgs").toInt(), 1);
  EXPECT_EQ(friendRow("10000").value("newMsgs").toInt(), 0);
  EXPECT_EQ(VQUserObject::sharedInstance()->getNewTotal(), 2);

  // Both friend tables.
  const QVariantMap patRow = friendRow(kPat);
  EXPECT_EQ(patRow.value("status").toInt(), VQFriendStatus::kFriend);
  EXPECT_EQ(patRow.value("userNickname").toString(), "Peer 30000001");
  EXPECT_EQ(patRow.value("userDescription").toString(), "Peer 30000001");
  const VQFriendList requests = VQFriendObject::sharedInstance()->fetchAllRequestsFromLocal();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->userId, kPat);
  EXPECT_EQ(requests[0]->status, VQFriendStatus::kFriend);
  EXPECT_EQ(requests[0]->type, VQAddFriendMsgType::kPass);
  EXPECT_EQ(requests[0]->isMySend, true);
  EXPECT_EQ(ids(VQUserObject::sharedInstance()->fetchAllUserFromLocal()), QStringList({kPat}));

  // Pat's conversation: the greeting as text, both texts; mine read at Pat's time.
  const auto history = VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPat, 0);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0]->content(), "I am Pat");
  EXPECT_EQ(history[2]->content(), "hi Pat");
  EXPECT_EQ(history[2]->isRead(), true);
  EXPECT_EQ(history[2]->readTime(), patReadAt);
  ASSERT_EQ(sender.sent.size(), 2u);  // the acceptance and my read notice
  EXPECT_EQ(sender.sent[1].first->content(), fromPat->messageId());

  // The room is gone from the list; only the removal notice is left in its table.
  EXPECT_TRUE(friendRow(kRoom).isEmpty());
  EXPECT_EQ(messageCount(kRoom), 1);
  EXPECT_EQ(spy.count(VQNote::xmppRoomNotifaction), 1);
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 4);  // the greeting, my acceptance, Pat's text, the removal
}
