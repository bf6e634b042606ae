// The conversation list without widgets: rows addressed by key, and the unread total kept from
// each stored message's own conversation row.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "StoreFixture.h"
#include "VQConversationList.h"
#include "VQCurrentChat.h"
#include "VQFriendObject.h"

namespace {
const QString kAnn = QStringLiteral("30000001");
const QString kBen = QStringLiteral("30000002");
const QString kHidden = QStringLiteral("30000003");
const QString kRoom = QStringLiteral("0123456789abcdef0123456789abcdef");

class ConversationListTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    VQUserObject::sharedInstance()->createSystemFriend();
    contact(kAnn);
    contact(kBen);
    contact(kHidden, VQFriendStatus::kSystemHidden);
    contact(kRoom, VQFriendStatus::kFriend, true);
  }
  void contact(const QString& id, int status = VQFriendStatus::kFriend, bool room = false) {
    auto u = std::make_shared<VQUserObject>();
    u->userId = id;
    u->userNickname = QStringLiteral("name ") + id;
    u->status = status;
    ASSERT_TRUE(room ? u->insertRoom() : u->insert());
  }
  // What the store does with an incoming message before the session announces it.
  void store(const QString& peer, const QString& content = QStringLiteral("hi")) {
    clock.advance(1000);
    VQMessagePtr m = received(peer, 1, content);
    if (peer == kRoom) {
      m->setFromUserId(kAnn);
      m->setToUserId(kRoom);
    }
    ASSERT_TRUE(m->insert(peer == kRoom ? kRoom : QString()));
    m->updateLastSend(1);
  }
  static QStringList keys(const VQConversationList& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.keyAt(i);
    return out;
  }
  int storedUnread(const QString& id) { return friendRow(id).value(QStringLiteral("newMsgs")).toInt(); }
};

TEST_F(ConversationListTest, TheTotalComesFromTheStoredRowOfEachMessagesConversationAndLeavesOutUnlistedRows) {
  store(kAnn);
  store(kAnn);
  VQConversationList list;
  QSignalSpy totals(&list, &VQConversationList::unreadTotalChanged);
  list.loadRecentChats();
  EXPECT_EQ(list.unreadTotal(), 2);
  EXPECT_EQ(keys(list).first(), kAnn);
  struct Case {
    const char* name;
    QString peer;
    int total;
  };
  // Each message is stored first, then its conversation is told to the list.
  for (const Case& c : {Case{"a listed conversation", kBen, 3}, Case{"the same again", kBen, 4},
                        Case{"a room", kRoom, 5}, Case{"a hidden row is not listed", kHidden, 5},
                        Case{"a peer with no row", QStringLiteral("30000099"), 5}}) {
    SCOPED_TRACE(c.name);
    store(c.peer);
    list.conversationStored(c.peer);
    EXPECT_EQ(list.unreadTotal(), c.total);
  }
  // The friend-protocol conversation has its own mark: never in the total.
  auto request = received(VQSystemAccount::kNewFriend, VQAddFriendMsgType::kSayHello);
  ASSERT_TRUE(request->insert());
  request->updateLastSend(1);
  list.conversationStored(VQSystemAccount::kNewFriend);
  EXPECT_EQ(list.unreadTotal(), 5);
  // Nothing drifted from a full count of the store.
  list.recountFromStore();
  EXPECT_EQ(list.unreadTotal(), 5);
  EXPECT_EQ(totals.takeLast().at(0).toInt(), 5);
}

TEST_F(ConversationListTest, ClearingAConversationClearsItsRowTheStoreAndItsShareOfTheTotal) {
  store(kAnn);
  store(kBen);
  store(kBen);
  VQConversationList list;
  list.loadRecentChats();
  ASSERT_EQ(list.unreadTotal(), 3);
  QSignalSpy changed(&list, &VQConversationList::rowChanged);
  list.clearUnread(kBen);
  EXPECT_EQ(list.unreadTotal(), 1);
  EXPECT_EQ(list.find(kBen)->user->msgsNew, 0);
  EXPECT_EQ(storedUnread(kBen), 0);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0].at(0).toString(), kBen);
  list.clearUnread(kBen);
  EXPECT_EQ(list.unreadTotal(), 1);
}

TEST_F(ConversationListTest, RowsAreFoundByKeyWhereverTheyMoveAndPositionsOutsideGiveNothing) {
  store(kAnn);
  store(kBen);
  VQConversationList list;
  list.loadRecentChats();
  ASSERT_EQ(keys(list).mid(0, 2), QStringList({kBen, kAnn}));
  const VQMsgAndUserPtr ann = list.find(kAnn);
  ASSERT_TRUE(ann);
  QSignalSpy resets(&list, &VQConversationList::rowsReset);
  list.putFirst(ann);
  EXPECT_EQ(keys(list).mid(0, 2), QStringList({kAnn, kBen}));
  EXPECT_EQ(list.rowOf(kAnn), 0);
  EXPECT_EQ(list.find(kAnn), ann);
  EXPECT_EQ(keys(list).count(kAnn), 1);
  EXPECT_TRUE(list.remove(kBen));
  EXPECT_FALSE(list.remove(kBen));
  EXPECT_EQ(list.rowOf(kBen), -1);
  EXPECT_FALSE(list.find(kBen));
  EXPECT_EQ(resets.size(), 2);
  for (int outside : {-1, list.count()}) {
    EXPECT_FALSE(list.at(outside));
    EXPECT_TRUE(list.keyAt(outside).isNull());
  }
  EXPECT_EQ(list.rowOf(QString()), -1);
}
}  // namespace
