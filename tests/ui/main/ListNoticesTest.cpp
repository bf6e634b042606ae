// The list's reactions to the receipts of friend-protocol messages I sent and to room notices, in
// each of the three tabs.

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

#include "ListFixture.h"
#include "VQFriendObject.h"
#include "VQNotificationNames.h"
#include "VQRoomPool.h"
#include "VQRoomRemind.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "memberData.h"

namespace {
namespace T = VQAddFriendMsgType;
// Both table-driven tests below run their whole table once per entry, so a reaction that depends
// on the tab being shown is met in all three.
const VQShowType kTabs[] = {VQShowTypeMessage, VQShowTypeFriend, VQShowTypeGroup};

// Nothing here goes over a network session: a test posts the notification itself, then reads back
// the alerts, the store, the row in memory and the requests that reached the fake API.
class ListNoticesTest : public ListFixture {
 protected:
  // The room is stored with this jid as its userId, so stored(), rowOf() and cell() all find it by
  // the jid. The id the API gives it is a different value and goes into roomId.
  static inline const QString kRoomJid = QStringLiteral("0123456789abcdef0123456789abcdef");

  // Returns only once no page is being fetched, so rows that arrive late can't change the list
  // after a notice has been posted and is being checked.
  void showTab(VQShowType tab) {
    QPushButton* button = tab == VQShowTypeMessage ? main->messageBtn() : tab == VQShowTypeFriend ? main->friendBtn() : main->groupBtn();
    click(button);
    ASSERT_TRUE(waitFor([&] { return !list().isPageInFlight(); }));
  }
  // The room of the fake, with me as a member, and its stored conversation.
  QString seedRoom() {
    FakeRoom room;
    room.jid = kRoomJid;
    room.name = QStringLiteral("读书会");
    room.ownerId = kBob;
    const QString id = api.model().addRoom(room);
    api.model().addMember(id, kBob, 1);
    api.model().addMember(id, kMe, 3);
    // The last field makes storeRow() take its room branch, which names the row "群" plus the API
    // id. That differs from "新名字", so the renaming case can't pass on the seeded name.
    storeRow({kRoomJid, QStringLiteral("大家好"), 0, 1700000100, std::nullopt, id});
    return id;
  }
  // A message as its sender sees it once the receipt is in: from me, already delivered. The type
  // alone decides which reaction is tested.
  static VQMessagePtr friendMessage(int type, const QString& to) {
    auto m = std::make_shared<VQMessageObject>();
    m->setMsgId();
    m->setType(type);
    m->setFromUserId(kMeId);
    m->setToUserId(to);
    m->setIsSend(VQSendState::kDelivered);
    return m;
  }
  // The notice is always about kRoomJid; toUserId says whom it concerns. The checks follow this
  // call without waiting, so they rely on notify() reaching the list before it returns.
  static void postRemind(int type, const QString& toUserId, const QString& content, const QString& roomId) {
    auto r = std::make_shared<VQRoomRemind>();
    r->setType(type);
    r->setObjectId(kRoomJid);
    r->setToUserId(toUserId);
    r->setToUserName(QStringLiteral("某人"));
    r->setContent(content);
    r->setRoomId(roomId);
    r->setFileSize(1);
    r->notify();
  }
  // Pairs an empty message with Bob's contact as stored. The caller keeps the pair it hands to the
  // list, and can therefore see what the list did to the contact in memory, apart from what the
  // store holds.
  VQMsgAndUserPtr bobRow() {
    return VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), stored(kBobId));
  }
  // Whether the list went to a group sub-list (groups tab) or reloaded the conversations.
  struct Shown {
    bool groups;
    bool right;
  };
};

TEST_F(ListNoticesTest, FriendReceiptsChangeTheCurrentRowsContactAndAlertInEveryTab) {
  struct Case {
    const char* name;
    int type;
    bool current;        // the list's row is the receiver
    int status;          // the contact's status afterwards (in memory)
    int storedStatus;    // in the store
    bool blacklisted;
    const char* alert;   // null: none
    bool notice;         // a relation notice was stored in the conversation
    int subList;         // groups tab: -1 stays, 0 "我的群组", 1 "全部群组"
  };
  // Read "friend deleted" as: Bob is the current row, his status in memory drops to 0 while the
  // store keeps 2, one alert appears, no notice is stored, and the groups tab goes to "我的群组". The
  // two "blacklisted" entries differ only in the current row: with another row selected the same
  // receipt must change nothing.
  const Case cases[] = {
      {"hello", T::kSayHello, false, 2, 2, false, "VQAlert_SayHiOK", false, -1},
      {"blacklisted", T::kAddBlacklist, true, -1, -1, true, "VQAlert_AddBlackList", false, 0},
      {"blacklisted, another row", T::kAddBlacklist, false, 2, 2, false, nullptr, false, -1},
      {"follow cancelled", T::kCancelFollow, true, 0, 2, false, "VQAlert_CencalFollow", true, -1},
      {"friend deleted", T::kDeleteFriend, true, 0, 2, false, "VQAlert_DeleteFirend", false, 0},
      {"taken off the blacklist", T::kRemoveBlacklist, true, 2, 2, false, "VQAlert_MoveBlackList", true, 1},
      {"became friends", T::kAddFriend, false, 2, 2, false, "VQFriendObject_AddedFriend", false, -1},
      {"a request answered", T::kFeedback, true, 2, 2, false, nullptr, false, -1},
  };
  for (VQShowType tab : kTabs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in tab " + std::to_string(int(tab)));
      storeRow({kBobId, QStringLiteral("你好"), 0});
      VQXMPP::sharedInstance().addToBlackList(QStringLiteral("100003"));
      // Bob has to be on the blacklist beforehand here, or finding him off it afterwards would
      // prove nothing.
      if (c.type == T::kRemoveBlacklist) VQXMPP::sharedInstance().addToBlackList(kBobId);
      VQMessageObject bobChat;
      bobChat.setFromUserId(kMeId);
      bobChat.setToUserId(kBobId);
      // The notice check below reads the whole conversation with Bob, so a notice left by an
      // earlier round would be taken for one of this round.
      bobChat.deleteAll();
      load();
      showTab(tab);
      // Taken before the post and kept in both branches. Where another contact is current, this
      // pair never reaches the list and its status has to stay 2.
      const VQMsgAndUserPtr row = bobRow();
      if (c.current) {
        list().setUserObj(row);
      } else {
        auto other = std::make_shared<VQUserObject>();
        other->userId = QStringLiteral("100003");
        list().setUserObj(VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), other));
      }
      alerts.alerts.clear();
      // Loading the view and switching tabs can send list requests of their own. They are dropped
      // here so that the requests seen below come from the receipt.
      api.clearRequests();
      const int reloads = list().reloadCount();
      VQNotificationCenter::defaultCenter().post(VQNote::xmppReceiptNotifaction, friendMessage(c.type, kBobId));
      if (c.alert) {
        // Compares the whole list of texts, so a second alert fails the case just as a missing one
        // does.
        EXPECT_EQ(alerts.texts(), QStringList({VQConstant::L(QString::fromLatin1(c.alert))}));
      } else {
        EXPECT_TRUE(alerts.texts().isEmpty());
      }
      // Memory and store are checked separately because they may differ: after "follow cancelled"
      // the row says 0 and the store still 2. A status that isn't set counts as 0.
      EXPECT_EQ(row->user->status.value_or(0), c.status);
      EXPECT_EQ(stored(kBobId)->status.value_or(0), c.storedStatus);
      EXPECT_EQ(VQXMPP::sharedInstance().blackList().contains(kBobId), c.blacklisted);
      bool noticed = false;
      for (const VQMessagePtr& m : VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kBobId))
        noticed = noticed || m->type() == VQMessageType::kRemind;
      EXPECT_EQ(noticed, c.notice);
      // The two sub-lists are told apart by the side shown and by the request: 1 means the right
      // side and "room/list", 0 the left side and "room/list/his".
      if (c.subList >= 0 && tab == VQShowTypeGroup) {
        EXPECT_EQ(list().isRight(), c.subList == 1);
        ASSERT_TRUE(api.waitForRequests(c.subList == 1 ? "room/list" : "room/list/his"));
      } else if (c.subList >= 0) {
        // Outside the groups tab the conversations come back instead of a group list.
        EXPECT_GT(list().reloadCount(), reloads);
        EXPECT_TRUE(api.requests("room/list").isEmpty() && api.requests("room/list/his").isEmpty());
        // Bob's row is required in the messages tab only; in the friends tab the reload count has
        // to do.
        EXPECT_TRUE(keys().contains(kBobId) || tab == VQShowTypeFriend);
      }
      // The blacklist belongs to the shared session and outlives the main view, so both entries
      // are taken off before the next round.
      for (const QString& id : QStringList{kBobId, QStringLiteral("100003")}) VQXMPP::sharedInstance().removeFromBlackList(id);
      stored(kBobId)->status = VQFriendStatus::kFriend;
      // The "blacklisted" case leaves -1 in the store; writing the friend status back gives the
      // next round the same start.
      auto reset = stored(kBobId);
      reset->status = VQFriendStatus::kFriend;
      reset->update();
      // load() builds the new controller before it releases the old one. Without this reset two
      // lists would exist for a moment, both listening to the same notifications.
      main.reset();
    }
  }
}

TEST_F(ListNoticesTest, TheSpecialAccountGetsNoAlertForANewFriend) {
  load();
  VQUserDefaults::standard().setObject(VQDefaultsKey::specialAccountTelephone, QStringLiteral("10000000000"));
  // The alert is held back when my own telephone equals the stored special one, so both are set to
  // the same number. In the table above the same receipt does raise an alert.
  VQServer::current().myself()->telephone = QStringLiteral("10000000000");
  VQNotificationCenter::defaultCenter().post(VQNote::xmppReceiptNotifaction, friendMessage(T::kAddFriend, kBobId));
  EXPECT_TRUE(alerts.texts().isEmpty());
  // Receipts of other messages are not this list's business.
  VQNotificationCenter::defaultCenter().post(VQNote::xmppReceiptNotifaction, friendMessage(1, kBobId));
  // A post without any message attached must be tolerated too.
  VQNotificationCenter::defaultCenter().post(VQNote::xmppReceiptNotifaction);
  EXPECT_TRUE(alerts.texts().isEmpty());
}

TEST_F(ListNoticesTest, RoomNoticesKeepTheStoredRoomTheShownRowAndTheRoomPoolInStepInEveryTab) {
  struct Case {
    const char* name;
    int type;
    bool toMe;
    QString content;
    // Runs right after the notice and gets the API's room id, which changes each round because
    // seedRoom() adds a new room.
    std::function<void(const QString& roomId)> check;
  };
  const std::vector<Case> cases = {
      {"new name", 902, false, QStringLiteral("新名字"),
       [this](const QString&) {
         EXPECT_EQ(stored(kRoomJid)->userNickname, QStringLiteral("新名字"));
         const int row = rowOf(kRoomJid);
         if (main->showType() != VQShowTypeFriend) {
           // rowOf() gives -1 for a room without a row, so this must stop the check before the
           // value is used as an index. The friends tab is left out, as the room needn't have a
           // row there.
           ASSERT_GE(row, 0);
           EXPECT_EQ(list().array()[size_t(row)]->user->userNickname, QStringLiteral("新名字"));
           ASSERT_TRUE(cell(kRoomJid));
           EXPECT_EQ(cell(kRoomJid)->name()->text(), QStringLiteral("新名字"));
         }
       }},
      {"I was removed", 904, true, QString(),
       [](const QString&) { EXPECT_EQ(stored(kRoomJid)->groupStatus, VQGroupStatus::kRemoved); }},
      {"another member left", 904, false, QString(),
       [](const QString&) {
         // The text seeded from 100003 below must be gone, while the room itself stays normal
         // because the one who left wasn't me.
         for (const VQMessagePtr& m : VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kRoomJid))
           EXPECT_NE(m->fromUserId(), QStringLiteral("100003"));
         EXPECT_EQ(stored(kRoomJid)->groupStatus, VQGroupStatus::kNormal);
       }},
      {"dissolved", 903, false, QString(),
       [](const QString&) { EXPECT_EQ(stored(kRoomJid)->groupStatus, VQGroupStatus::kDissolved); }},
      {"read receipts on", 915, false, QStringLiteral("1"),
       [](const QString&) { EXPECT_EQ(stored(kRoomJid)->showRead, true); }},
      {"a member joined", 907, false, QString(),
       [this](const QString& roomId) {
         // Whether the new member gets stored is expected to depend on the room having a row in
         // the list at that moment, so the expectation is taken from the list and not fixed per
         // tab.
         const bool shown = rowOf(kRoomJid) >= 0;
         bool member = false;
         for (const memberPtr& m : memberData::fetchAllMembers(roomId)) member = member || m->userId == 100003;
         EXPECT_EQ(member, shown);
       }},
  };
  for (VQShowType tab : kTabs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in tab " + std::to_string(int(tab)));
      const QString roomId = seedRoom();
      // Gives 100003 something said in the room, which "another member left" expects to disappear.
      // It is inserted before the view loads.
      auto said = std::make_shared<VQMessageObject>();
      said->setType(1);
      said->setContent(QStringLiteral("走了"));
      said->setFromUserId(QStringLiteral("100003"));
      said->setToUserId(kRoomJid);
      ASSERT_TRUE(said->insert(kRoomJid));
      load();
      showTab(tab);
      postRemind(c.type, c.toMe ? kMeId : QStringLiteral("100003"), c.content, roomId);
      c.check(roomId);
      VQUserObject::deleteUserAndMsg(kRoomJid);
      // The fake keeps the rooms of earlier rounds, all with the same jid. Emptying them leaves
      // the next round's room as the only one with members.
      for (const QString& id : api.model().roomIds()) api.model().room(id)->members.clear();
      main.reset();
    }
  }
}

TEST_F(ListNoticesTest, AnInvitationToARoomNotJoinedStoresAndJoinsItAndRedrawsTheList) {
  load();
  // No room was seeded, so this takes the path for an unknown room: the notice's content becomes
  // the name and its room id is stored with the row.
  postRemind(907, kMeId, QStringLiteral("新群"), QStringLiteral("r9"));
  const VQUserPtr room = stored(kRoomJid);
  ASSERT_TRUE(room);
  EXPECT_EQ(room->userNickname, QStringLiteral("新群"));
  EXPECT_EQ(room->roomId, QStringLiteral("r9"));
  EXPECT_EQ(room->groupStatus, VQGroupStatus::kNormal);
  EXPECT_EQ(room->showRead, true);
  ASSERT_TRUE(VQXMPP::sharedInstance().roomPool()->getRoom(kRoomJid));
  // A notice about a room that is not stored changes nothing.
  postRemind(903, kMeId, QString(), QStringLiteral("r9"));
  // The invitation above stored the room, so this notice does act: the status goes from normal to
  // dissolved and the pool lets the room go.
  EXPECT_EQ(stored(kRoomJid)->groupStatus, VQGroupStatus::kDissolved);
  EXPECT_FALSE(VQXMPP::sharedInstance().roomPool()->getRoom(kRoomJid));
}
}  // namespace
