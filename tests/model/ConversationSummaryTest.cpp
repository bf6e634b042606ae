#include <gtest/gtest.h>

#include <QFileInfo>

#include "NotificationSpy.h"
#include "StoreFixture.h"
#include "VQCurrentChat.h"
#include "VQFileLayout.h"
#include "VQMsgAndUserObject.h"
#include "VQNewMessageBurst.h"
#include "VQNotificationNames.h"
#include "VQPaths.h"
#include "VQUserObject.h"
#include "md5.h"

namespace {
const QString kRoom = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kPeer = QStringLiteral("30000001");
}  // namespace

class Conversations : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    contact(kPeer);
    contact(kRoom, true);
    VQUserObject::sharedInstance()->createSystemFriend();
  }
  void contact(const QString& id, bool room = false) {
    auto u = std::make_shared<VQUserObject>();
    u->userId = id;
    u->userNickname = QStringLiteral("name ") + id;
    u->status = 2;
    ASSERT_TRUE(room ? u->insertRoom() : u->insert());
  }
  VQMessagePtr inRoom(const QString& from, int type, const QString& content = QStringLiteral("room text")) {
    auto m = received(from, type, content);
    m->setToUserId(kRoom);
    return m;
  }
  int unread(const QString& id) { return friendRow(id).value("newMsgs").toInt(); }
};

TEST_F(Conversations, SummaryAndUnreadCountRules) {
  const QString peer = kPeer;
  const struct {
    const char* what;
    QString from;
    bool toRoom;
    int type;
    bool summaryOff;
    bool open;
    int delta;
    QString row;
    int unreadAfter;
    bool summaryWritten;
  } cases[] = {
      {"received, closed", peer, false, 1, false, false, 1, peer, 1, true},
      {"received, open", peer, false, 1, false, true, 1, peer, 0, true},
      {"received, not counted", peer, false, 1, false, false, 0, peer, 0, true},
      {"my receipt", kMe, false, 1, false, false, 1, peer, 0, true},
      {"meeting invite", "30000002", true, 115, false, false, 1, kRoom, 0, true},
      {"room text", "30000002", true, 1, false, false, 1, kRoom, 1, true},
      {"friend protocol", "30000003", false, 500, false, false, 1, "10001", 1, true},
      {"typing", peer, false, 201, false, false, 1, peer, 0, false},
      {"summary off", peer, false, 1, true, false, 1, peer, 0, false},
  };
  for (const auto& c : cases) {
    VQSql::exec(db(), "UPDATE friend SET newMsgs=NULL, content=NULL, type=NULL");
    VQMessagePtr m = c.toRoom ? inRoom(c.from, c.type) : c.from == kMe ? mine(peer, c.type) : received(c.from, c.type);
    m->setUpdateLastContent(!c.summaryOff);
    setCurrent_chat_userId(c.open ? m->getTableName() : QString());
    clock.advance(1);
    m->updateLastSend(c.delta);
    const QVariantMap row = friendRow(c.row);
    EXPECT_EQ(row.value("newMsgs").toInt(), c.unreadAfter) << c.what;
    EXPECT_EQ(row.value("content").isValid(), c.summaryWritten) << c.what;
    if (c.summaryWritten) {
      EXPECT_EQ(row.value("content").toString(), m->getLastContent()) << c.what;
      EXPECT_EQ(row.value("type").toInt(), m->type()) << c.what;
      EXPECT_DOUBLE_EQ(row.value("timeSend").toDouble(), *m->timeSend()) << c.what;
    }
  }
}

TEST_F(Conversations, CountGrowsFromNothingShrinksByOneAndClearsOnSelection) {
  auto m = received(kPeer, 1);
  m->setTimeSend(std::nullopt);
  m->updateLastSend(1);
  EXPECT_EQ(m->timeSend(), clock.now());  // a missing send time becomes now, on the record too
  m->updateLastSend(1);
  m->updateLastSend(-1);
  EXPECT_EQ(unread(kPeer), 1);
  EXPECT_TRUE(m->updateNewMsgsTo0());
  EXPECT_EQ(unread(kPeer), 0);
  received("30000099", 1)->updateLastSend(1);  // no row: none is made
  EXPECT_TRUE(friendRow("30000099").isEmpty());
}

TEST_F(Conversations, RecentConversationsPinnedFirstThenNewestWithTheirTables) {
  VQSql::exec(db(), "UPDATE friend SET content=NULL");
  const struct {
    const char* id;
    double timeSend;
    QVariant topTime;
    const char* content;
    int status;
  } rows[] = {{"30000011", 100, {}, "a", 2},  {"30000012", 200, {}, "b", 2}, {"30000013", 300, 50.0, "c", 2},
              {"30000014", 400, 60.0, "d", 1}, {"30000015", 500, {}, "", 2}, {"30000016", 600, {}, "f", 9}};
  for (const auto& r : rows) {
    contact(r.id);
    VQSql::exec(db(), "UPDATE friend SET content=?, timeSend=?, topTime=?, status=?, type=1 WHERE userId=?",
                {r.content, r.timeSend, r.topTime, r.status, r.id});
  }
  VQSql::exec(db(), "UPDATE friend SET content='in the room', timeSend=150, type=1 WHERE userId=?", {kRoom});
  QStringList order;
  for (const auto& pair : VQMessageObject::sharedInstance()->fetchRecentChat()) {
    order << pair->user->userId;
    EXPECT_EQ(pair->message->getTableName(), pair->user->userId);
    EXPECT_EQ(pair->message->content(), pair->user->content);
  }
  EXPECT_EQ(order, QStringList({"30000014", "30000013", "30000012", kRoom, "30000011"}));
  EXPECT_EQ(VQMessageObject::sharedInstance()->fetchRecentChatByPage(0).front()->user->userId, "30000014");  // not pinned first
}

TEST_F(Conversations, RecentConversationsCarryEveryStoredColumnOfTheirRow) {
  VQSql::exec(db(), "UPDATE friend SET content=NULL");
  VQSql::exec(db(),
              "UPDATE friend SET userNickname='昵称', userDescription='about', userHead='h/1.jpg', roomFlag=1, "
              "content='last', type=2, timeSend=1700000000.25, timeCreate=1600000000.5, newMsgs=7, status=2, "
              "companyId=3, isMySend=1, roomId='r-9', showRead=0, lastInput='draft', topTime=1800000000.75, "
              "groupStatus=2 WHERE userId=?",
              {kPeer});
  // And one whose optional columns are all NULL.
  VQSql::exec(db(),
              "UPDATE friend SET content='', userDescription=NULL, userHead=NULL, roomFlag=NULL, type=NULL, "
              "timeCreate=NULL, newMsgs=NULL, companyId=NULL, isMySend=NULL, roomId=NULL, showRead=NULL, "
              "lastInput=NULL, topTime=NULL, groupStatus=NULL, content='x' WHERE userId=?",
              {kRoom});
  const auto list = VQMessageObject::sharedInstance()->fetchRecentChat();
  ASSERT_EQ(list.size(), 2u);
  for (const auto& pair : list) {
    // As the row reads through the by-name reader.
    const VQUserPtr stored = VQUserObject::sharedInstance()->getUserById(pair->user->userId);
    ASSERT_TRUE(stored);
    const VQUserObject& u = *pair->user;
    EXPECT_EQ(u.toDictionary(), stored->toDictionary()) << u.userId.toStdString();
    EXPECT_EQ(u.lastInput, stored->lastInput);
    EXPECT_EQ(u.topTime, stored->topTime);
    EXPECT_EQ(u.userDescription.isNull(), stored->userDescription.isNull());
    EXPECT_EQ(pair->message->type(), u.type.value_or(0));
    EXPECT_EQ(pair->message->timeSend(), u.timeSend);
  }
  EXPECT_EQ(list.front()->user->userId, kPeer);
  EXPECT_EQ(list.front()->user->lastInput, "draft");
}

TEST_F(Conversations, BurstOfBacklogIsAnnouncedOnceThreeSecondsAfterTheLastMessage) {
  NotificationSpy spy({VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction});
  setCurrent_chat_userId(QStringLiteral("30000050"));
  for (int i = 0; i < 5; ++i) {
    received(QString::number(30000001 + i), 1)->notifyNewMsg();
    scheduler.advance(500);
  }
  EXPECT_EQ(spy.count(), 0);
  scheduler.advance(2499);  // 2.999 s after the last one
  EXPECT_EQ(spy.count(), 0);
  scheduler.advance(1);
  EXPECT_EQ(spy.names(), QStringList({VQNote::xmppAllMsgNotifaction}));
  scheduler.runAll();
  EXPECT_EQ(spy.count(), 1);

  auto next = received("30000009", 1);
  next->notifyNewMsg();
  ASSERT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 1);
  EXPECT_EQ(spy.objects<VQMessagePtr>(VQNote::xmppNewMsgNotifaction)[0], next);
}

TEST_F(Conversations, WhileHoldingBackTheOpenConversationAndMeetingInvitesAreAnnouncedAtOnce) {
  const struct {
    const char* what;
    int type;
    bool toRoom;
    bool open;
    bool announced;
  } cases[] = {
      {"closed conversation", 1, false, false, false},
      {"open conversation", 1, false, true, true},
      {"video meeting invite", 115, true, false, true},
      {"audio meeting invite", 120, true, false, true},
      {"invisible call signal", 100, false, false, true},
      {"no type", 0, false, false, false},
  };
  for (const auto& c : cases) {
    VQNewMessageBurst::sharedInstance().reset();
    NotificationSpy spy({VQNote::xmppNewMsgNotifaction});
    auto m = c.toRoom ? inRoom("30000002", c.type) : received(kPeer, c.type);
    setCurrent_chat_userId(c.open ? m->getTableName() : QString());
    m->notifyNewMsg();
    EXPECT_EQ(spy.count(), c.announced ? 1 : 0) << c.what;
    EXPECT_EQ(VQNewMessageBurst::sharedInstance().isHoldingBack(), !c.announced) << c.what;
  }
}

TEST_F(Conversations, SignOutHoldsBackAgain) {
  NotificationSpy spy({VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction});
  received(kPeer, 1)->notifyNewMsg();
  scheduler.advance(3000);
  ASSERT_EQ(spy.count(VQNote::xmppAllMsgNotifaction), 1);
  VQNewMessageBurst::sharedInstance().reset();
  received(kPeer, 1)->notifyNewMsg();
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);
  scheduler.advance(3000);
  EXPECT_EQ(spy.count(VQNote::xmppAllMsgNotifaction), 2);
}

TEST_F(Conversations, CheckScheduledBeforeASignOutDoesNotEndTheNextHoldBack) {
  // A message held back, the check that would end the burst still pending, and a sign-out (a
  // lost connection signs out too) before it runs: the next sign-in's backlog is still folded.
  NotificationSpy spy({VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction});
  received(kPeer, 1)->notifyNewMsg();
  scheduler.advance(1000);
  VQNewMessageBurst::sharedInstance().reset();
  scheduler.advance(2500);  // the first message's check falls here
  EXPECT_EQ(spy.count(VQNote::xmppAllMsgNotifaction), 0);
  EXPECT_TRUE(VQNewMessageBurst::sharedInstance().isHoldingBack());
  received(kPeer, 1)->notifyNewMsg();
  EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 0);
  scheduler.advance(3000);
  EXPECT_EQ(spy.names(), QStringList({VQNote::xmppAllMsgNotifaction}));
}

TEST_F(Conversations, ReadNoticeRules) {
  const struct {
    const char* what;
    bool group;
    int type;
    const char* objectId;
    bool showRead;
    std::optional<int> isSend;
    std::optional<bool> isRead;
    bool mine;
    bool sent;
  } cases[] = {
      {"one-to-one text", false, 1, nullptr, false, 1, false, false, true},
      {"unknown read state", false, 1, nullptr, false, 1, std::nullopt, false, true},
      {"already read", false, 1, nullptr, false, 1, true, false, false},
      {"mine", false, 1, nullptr, false, 1, false, true, false},
      {"still sending", false, 1, nullptr, false, 0, false, false, false},
      {"no send state", false, 1, nullptr, false, std::nullopt, false, false, false},
      {"invisible", false, 201, nullptr, false, 1, false, false, false},
      {"group text", true, 1, nullptr, false, 1, false, false, false},
      {"group voice", true, 3, nullptr, false, 1, false, false, true},
      {"group mentioning me", true, 1, "30000002,20000001", false, 1, false, false, true},
      {"group mentioning everyone", true, 1, "0123456789abcdef0123456789abcdef", false, 1, false, false, true},
      {"group mentioning another", true, 1, "200000011", false, 1, false, false, false},
      {"group with read receipts", true, 1, nullptr, true, 1, false, false, true},
  };
  for (const auto& c : cases) {
    sender.sent.clear();
    auto m = c.group ? inRoom("30000002", c.type) : received(kPeer, c.type);
    if (c.mine) m->setFromUserId(kMe);
    if (c.objectId) m->setObjectId(c.objectId);
    m->setShowRead(c.showRead);
    m->setIsSend(c.isSend);
    m->setIsRead(c.isRead);
    m->sendAlreadyReadMsg();
    ASSERT_EQ(sender.sent.size(), c.sent ? 1u : 0u) << c.what;
    if (!c.sent) continue;
    const auto& [notice, room] = sender.sent[0];
    EXPECT_EQ(notice->type(), VQMessageType::kRead) << c.what;
    EXPECT_EQ(notice->content(), m->messageId()) << c.what;
    EXPECT_EQ(notice->toUserId(), c.group ? kRoom : kPeer) << c.what;
    EXPECT_EQ(room, c.group ? kRoom : QString()) << c.what;
    EXPECT_EQ(notice->fromUserId(), kMe) << c.what;
    EXPECT_EQ(notice->fromUserName(), kMyName) << c.what;
    EXPECT_EQ(notice->sendCount(), 10) << c.what;
    EXPECT_EQ(notice->isRead(), true) << c.what;
    EXPECT_NE(notice->messageId(), m->messageId()) << c.what;
    EXPECT_EQ(m->isRead(), c.isRead) << c.what;  // the read message itself is not changed
  }
}

TEST_F(Conversations, ReadNoticeGivesAnIdLessMessageAnId) {
  auto m = received(kPeer, 1);
  m->setMessageId(QString());
  m->setIsRead(false);
  m->sendAlreadyReadMsg();
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(m->messageId().size(), 32);
  EXPECT_EQ(sender.sent[0].first->content(), m->messageId());
}

TEST_F(Conversations, GroupReadersAreCountedOncePerMember) {
  auto mineInRoom = inRoom(kMe, 1);
  mineInRoom->setFromUserId(kMe);
  ASSERT_TRUE(mineInRoom->insert(kRoom));
  for (const char* reader : {"30000002", "30000003", "30000002", "30000004"}) {
    auto notice = inRoom(reader, VQMessageType::kRead, mineInRoom->messageId());
    if (notice->insert()) notice->updateIsReadWithContent();  // a repeat is not stored, so not applied
  }
  const auto rows = VQSql::query(db(), QStringLiteral("SELECT * FROM %1 WHERE messageId=?").arg(VQSql::quoted("msg_" + kRoom)),
                                 {mineInRoom->messageId()});
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().value("readPersons").toInt(), 3);
  EXPECT_EQ(rows->front().value("isSend").toInt(), 1);
  mineInRoom->setMessageId(mineInRoom->messageId());
  EXPECT_EQ(mineInRoom->fetchReadList().size(), 3u);
}

TEST_F(Conversations, OneToOneNoticeStampsThePeersReadingTime) {
  auto myMessage = mine(kPeer, 1);
  myMessage->setIsSend(0);
  myMessage->setIsRead(false);
  ASSERT_TRUE(myMessage->insert());
  clock.advance(600);
  auto notice = received(kPeer, VQMessageType::kRead, myMessage->messageId());
  notice->setTimeSend(1700000123.25);  // when the peer read it
  ASSERT_TRUE(notice->insert());
  notice->updateIsReadWithContent();
  EXPECT_TRUE(myMessage->queryIsRead());
  EXPECT_DOUBLE_EQ(myMessage->queryReadTime(), 1700000123.25);

  // My own notice, once acknowledged, marks the message I read.
  auto theirs = received(kPeer, 1);
  theirs->setIsRead(false);
  ASSERT_TRUE(theirs->insert());
  auto myNotice = mine(kPeer, VQMessageType::kRead, theirs->messageId());
  myNotice->setTimeSend(std::nullopt);
  myNotice->updateIsReadWithContent();
  EXPECT_TRUE(theirs->queryIsRead());
  EXPECT_DOUBLE_EQ(theirs->queryReadTime(), clock.now());
}

TEST_F(Conversations, DownloadedFilesAreNamedByTheirWholeAddress) {
  NotificationSpy spy({VQNote::kMsgDrawIsReceiveNotifaction});
  const struct {
    const char* address;
    int type;
    const char* extension;
  } cases[] = {{"https://a.example/u/1/clip.amr", 3, "amr"},
               {"https://b.example/other/clip.amr", 3, "amr"},
               {"https://a.example/v/../../../.ssh/authorized_keys", 6, "dat"},
               {"https://a.example/v/movie.MOV?x=1", 6, "mov"}};
  QStringList names;
  for (const auto& c : cases) {
    auto m = received(kPeer, c.type, c.address);
    ASSERT_TRUE(m->insert());
    m->doSaveOK();
    const QString expected = VQPaths::tmp() + "/" + kMe + "/" + md5(c.address) + "." + c.extension;
    EXPECT_EQ(m->fileName(), expected) << c.address;
    EXPECT_TRUE(VQPaths::isInside(m->fileName(), VQPaths::tmp() + "/" + kMe)) << c.address;
    EXPECT_EQ(m->isReceive(), 1);
    names << QFileInfo(m->fileName()).fileName();
  }
  names.removeDuplicates();
  EXPECT_EQ(names.size(), 4);  // two peers' clip.amr never meet
  EXPECT_EQ(spy.count(), 4);

  auto failed = received(kPeer, 3, "https://a.example/u/2/lost.amr");
  ASSERT_TRUE(failed->insert());
  EXPECT_EQ(failed->didServerConnectError("timeout"), 0);
  EXPECT_EQ(failed->isReceive(), VQReceiveState::kFailed);
  const auto reloaded = VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPeer, 0);
  EXPECT_EQ(reloaded.back()->isReceive(), VQReceiveState::kFailed);
  EXPECT_EQ(reloaded.front()->fileName(), VQPaths::tmp() + "/" + kMe + "/" + md5(cases[0].address) + ".amr");
}

TEST_F(Conversations, ADownloadIsRecordedUnderTheNameTheFileLayoutGivesItsAddress) {
  // The downloader writes where the file layout says; the stored record must name that file.
  const struct {
    const char* address;
    int type;
  } cases[] = {{"https://a.example/v/clip.webm", 6}, {"https://a.example/u/clip.mkv", 6},
               {"https://a.example/u/voice.amr", 3}, {"https://a.example/v/movie.MOV?x=1", 6},
               {"https://a.example/f/report.pdf", 9}};
  for (const auto& c : cases) {
    auto m = received(kPeer, c.type, c.address);
    ASSERT_TRUE(m->insert());
    m->doSaveOK();
    EXPECT_EQ(m->fileName(), VQFileLayout::downloadedMediaPath(c.address)) << c.address;
  }
}

TEST_F(Conversations, RelationTipIsStoredSummedUpWithoutUnreadAndAnnounced) {
  NotificationSpy spy({VQNote::xmppNewMsgNotifaction});
  setCurrent_chat_userId(kPeer);
  VQMessageObject::msgWithFriendStatus(kPeer, 2);
  const auto history = VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPeer, 0);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->type(), VQMessageType::kRemind);
  EXPECT_EQ(history[0]->content(), VQMessageObject::friendStatusText(kPeer, 2));
  EXPECT_EQ(friendRow(kPeer).value("content").toString(), history[0]->content());
  EXPECT_EQ(unread(kPeer), 0);
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(Conversations, GroupFileTipCountsAsANewMessageOfTheRoom) {
  auto m = received("30000002", VQMessageType::kFileUpload, "");
  m->setObjectId(kRoom);
  m->setFileName(QStringLiteral("plan.pdf"));
  const QString text = m->groupFileText();
  m->doGroupFileMsg();
  EXPECT_EQ(messageCount(kRoom), 1);
  EXPECT_EQ(friendRow(kRoom).value("content").toString(), m->getLastContent());
  EXPECT_EQ(m->content(), text);
  EXPECT_EQ(unread(kRoom), 1);
}

TEST_F(Conversations, ABacklogKeepsOneBurstCheckPendingAndEndsThreeSecondsAfterItsLastMessage) {
  NotificationSpy spy({VQNote::xmppAllMsgNotifaction});
  const int scheduledBefore = scheduler.scheduledCount();
  for (int i = 0; i < 200; ++i) {
    received(kPeer, 1)->notifyNewMsg();
    scheduler.advance(100);
  }
  EXPECT_EQ(scheduler.pendingCount(), 1);
  EXPECT_EQ(scheduler.scheduledCount() - scheduledBefore, 1) << "one timer for the whole backlog";
  scheduler.advance(2899);
  EXPECT_EQ(spy.count(), 0);
  scheduler.advance(1);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(VQNewMessageBurst::sharedInstance().isHoldingBack());
}
