// The conversations tab against a seeded store, with the session's notifications posted as the
// session posts them.

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ListFixture.h"
#include "NotificationSpy.h"
#include "ShownText.h"
#include "VQBadge.h"
#include "VQClock.h"
#include "VQCurrentChat.h"
#include "VQImageView.h"
#include "VQMessageTexts.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStandInScreen.h"
#include "VQStandInUserInfo.h"

namespace {
class MessageListTest : public ListFixture {
 protected:
  static void post(const QString& name, const VQMessagePtr& m) { VQNotificationCenter::defaultCenter().post(name, m); }
  // What the store does with an incoming message before the session announces it.
  static void receive(const VQMessagePtr& m) {
    ASSERT_TRUE(m->insert());
    m->updateLastSend(1);
  }
  static int storedUnread(const QString& id) { return stored(id)->msgsNew.value_or(0); }
};

TEST_F(MessageListTest, AnEmptyStoreGivesAnEmptyTableAndAHiddenBadge) {
  VQMainViewController& m = load();
  // The system rows are the only conversations of a new user; without them the list is empty.
  EXPECT_EQ(keys(true), QStringList({"10000", "10001"}));
  for (const QString id : {"10000", "10001"}) stored(id)->reset();
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  EXPECT_TRUE(keys(true).isEmpty());
  EXPECT_EQ(list().tableView()->numberOfRows(), 0);
  EXPECT_EQ(list().msgTotal(), 0);
  EXPECT_FALSE(m.msgNum()->isVisible());
  EXPECT_EQ(list().titleLabel()->text(), QStringLiteral("消息"));
  EXPECT_EQ(list().selectContentViewHeight(), 0);
}

TEST_F(MessageListTest, RowsComePinnedFirstThenNewestWithTheirCountsAndTheTotalLeavesOutTheNewFriendRow) {
  storeRow({kBobId, QStringLiteral("你好"), 5, 1700000100});
  storeRow({QStringLiteral("100003"), QStringLiteral("早"), 0, 1700000300});
  storeRow({QStringLiteral("100004"), QStringLiteral("置顶的"), 0, 1700000000, 1700000900.0});
  storeRow({QStringLiteral("100005"), QStringLiteral("也置顶"), 0, 1700000050, 1700000950.0});
  storeRow({QStringLiteral("100006")});  // a contact without a conversation
  VQMainViewController& m = load();
  storeRow({QStringLiteral("10001"), QStringLiteral("小红请求加你为好友"), 3, 1700000200});
  storeRow({QStringLiteral("10000"), QStringLiteral("欢迎"), 0, 1600000000});
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);

  EXPECT_EQ(keys(true), QStringList({"100005", "100004", "100003", "10001", kBobId, "10000"}));
  EXPECT_EQ(list().msgTotal(), 5);
  EXPECT_EQ(m.msgNum()->text(), QStringLiteral("5"));
  // Every row is 70 high; the friend's badge shows its count, the new-friend row a bare dot.
  EXPECT_EQ(list().tableView()->rectOfRow(0).height(), 70);
  VQMessageCell* bob = cell(kBobId);
  ASSERT_TRUE(bob);
  EXPECT_TRUE(bob->msgNum()->isVisible());
  EXPECT_EQ(bob->msgNum()->text(), QStringLiteral("5"));
  EXPECT_EQ(bob->msgNum()->size(), QSize(15, 15));
  EXPECT_EQ(bob->name()->text(), QStringLiteral("用户") + kBobId);
  EXPECT_EQ(bob->lastContet()->text(), QStringLiteral("你好"));
  EXPECT_FALSE(bob->time()->text().isEmpty());
  VQMessageCell* requests = cell(QStringLiteral("10001"));
  ASSERT_TRUE(requests);
  EXPECT_TRUE(requests->msgNum()->isVisible());
  EXPECT_TRUE(requests->msgNum()->text().isEmpty());
  EXPECT_EQ(requests->msgNum()->size(), QSize(10, 10));
  EXPECT_FALSE(cell(QStringLiteral("100003"))->msgNum()->isVisible());
}

TEST_F(MessageListTest, ATotalOf150ShowsNinetyNineOnTheMainBadgeAndOnTheRow) {
  storeRow({kBobId, QStringLiteral("你好"), 150});
  VQMainViewController& m = load();
  EXPECT_EQ(list().msgTotal(), 150);
  EXPECT_EQ(m.msgNum()->text(), QStringLiteral("99"));
  EXPECT_EQ(cell(kBobId)->msgNum()->text(), QStringLiteral("99"));
}

TEST_F(MessageListTest, TheRowBadgeFollowsTheRuleAndShowsOnlyInTheConversationsTab) {
  storeRow({kBobId, QStringLiteral("你好"), 1});
  VQMainViewController& m = load();
  const struct {
    const char* id;
    const char* count;
    bool shown;
    const char* text;
  } cases[] = {{"bob", "0", false, "0"},    {"bob", "-3", false, "0"},  {"bob", "", false, "0"},
               {"bob", "7", true, "7"},     {"bob", "99", true, "99"},  {"bob", "100", true, "99"},
               {"bob", "250", true, "99"},  {"10001", "4", true, ""},   {"10001", "0", false, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.count);
    VQMessageCell* row = cell(QString::fromLatin1(c.id) == "bob" ? kBobId : QString::fromLatin1(c.id));
    ASSERT_TRUE(row);
    row->setMsgNewNum(QString::fromLatin1(c.count));
    EXPECT_EQ(row->msgNewNum(), QString::fromLatin1(c.count));
    EXPECT_EQ(row->msgNum()->isVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(row->msgNum()->text(), QString::fromLatin1(c.text));
    }
  }
  // In the other tabs no row shows a count.
  click(m.groupBtn());
  auto pair = VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), stored(kBobId));
  VQMessageCell probe(&m);
  probe.setCellData(pair);
  EXPECT_FALSE(probe.msgNum()->isVisible());
}

TEST_F(MessageListTest, LiveUpdatesMoveTheRowToTheTopAndCountAsTheRulesSay) {
  const QString pinned = QStringLiteral("100004");
  const QString other = QStringLiteral("100003");
  const QString outside = QStringLiteral("100007");  // a contact with no conversation yet
  struct Case {
    const char* name;
    std::function<VQMessagePtr()> message;
    QString notification;
    QString shownNow;
    QStringList order;  // keys after the update
    QString counted;    // the row whose in-memory count is checked
    int count;
    int total;          // the badge after the update: the store's counts, which nothing changed here
  };
  const std::vector<Case> cases = {
      {"incoming text above the pinned rows", [&] { return text(kBobId, QStringLiteral("新消息")); },
       VQNote::xmppNewMsgNotifaction, {}, {kBobId, pinned, other}, kBobId, 3, 2},
      {"incoming in the shown conversation", [&] { return text(kBobId, QStringLiteral("看着呢")); },
       VQNote::xmppNewMsgNotifaction, kBobId, {kBobId, pinned, other}, kBobId, 0, 2},
      {"a meeting invite to me is not counted", [&] { return text(other, QStringLiteral("会议"), false, 115); },
       VQNote::xmppNewMsgNotifaction, {}, {other, pinned, kBobId}, other, 0, 2},
      {"my acknowledged message", [&] { return text(other, QStringLiteral("我说的"), true); },
       VQNote::xmppMyLastSendNotifaction, {}, {other, pinned, kBobId}, other, 0, 2},
      {"a contact not in the list comes in with the stored count", [&] { return text(outside, QStringLiteral("初次")); },
       VQNote::xmppNewMsgNotifaction, {}, {outside, pinned, kBobId, other}, outside, 0, 2},
      {"a peer without a contact row shows nothing", [&] { return text(QStringLiteral("100099"), QStringLiteral("陌生")); },
       VQNote::xmppNewMsgNotifaction, {}, {pinned, kBobId, other}, kBobId, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeRow({kBobId, QStringLiteral("你好"), 2, 1700000100});
    storeRow({other, QStringLiteral("早"), 0, 1700000050});
    storeRow({pinned, QStringLiteral("置顶"), 0, 1700000000, 1700000900.0});
    storeRow({outside});
    VQMainViewController& m = load();
    ASSERT_EQ(keys(), QStringList({pinned, kBobId, other}));
    setCurrent_chat_userId(c.shownNow);
    post(c.notification, c.message());
    EXPECT_EQ(keys(), c.order);
    const int row = rowOf(c.counted);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list().array()[size_t(row)]->user->msgsNew.value_or(0), c.count);
    EXPECT_EQ(m.msgNewNum(), QString::number(c.total));
    // The next reload puts the pinned row first again.
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
    EXPECT_EQ(keys().value(0), pinned);
    setCurrent_chat_userId(QString());
    main.reset();
  }
}

TEST_F(MessageListTest, AStoredIncomingMessageRaisesTheRowAndTheTotalAndAPinnedRowGetsANewPinTime) {
  storeRow({kBobId, QStringLiteral("你好"), 0, 1700000100, 1700000000.0});
  storeRow({QStringLiteral("100004"), QStringLiteral("置顶"), 0, 1700000000, 1700000900.0});
  VQMainViewController& m = load();
  ASSERT_EQ(keys().value(0), QStringLiteral("100004"));
  clock.set(1700009999);
  const VQMessagePtr message = text(kBobId, QStringLiteral("新的"));
  receive(message);
  post(VQNote::xmppNewMsgNotifaction, message);
  EXPECT_EQ(keys().value(0), kBobId);
  EXPECT_EQ(list().array()[0]->user->topTime, 1700009999.0);
  EXPECT_EQ(stored(kBobId)->topTime, 1700009999.0);
  EXPECT_EQ(cell(kBobId)->lastContet()->text(), QStringLiteral("新的"));
  EXPECT_EQ(cell(kBobId)->msgNum()->text(), QStringLiteral("1"));
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("1"));
}

TEST_F(MessageListTest, OutsideTheConversationsTabMessagesOnlyRecountAndTheBurstEndReloadsOnlyInIt) {
  storeRow({kBobId, QStringLiteral("你好"), 0, 1700000100});
  storeRow({QStringLiteral("100003"), QStringLiteral("早"), 0, 1700000300});
  VQMainViewController& m = load();
  click(m.friendBtn());
  const int reloads = list().reloadCount();
  const VQMessagePtr message = text(kBobId, QStringLiteral("新的"));
  receive(message);
  post(VQNote::xmppNewMsgNotifaction, message);
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("1"));
  VQNotificationCenter::defaultCenter().post(VQNote::xmppAllMsgNotifaction);
  EXPECT_EQ(list().reloadCount(), reloads);
  click(m.messageBtn());
  VQNotificationCenter::defaultCenter().post(VQNote::xmppAllMsgNotifaction);
  EXPECT_EQ(list().reloadCount(), reloads + 2);  // the tab's own reload and the burst end's
  EXPECT_EQ(keys().value(0), kBobId);
}

TEST_F(MessageListTest, MyShownMessageBecomesTheLastLineOfItsRowOnly) {
  storeRow({kBobId, QStringLiteral("你好"), 0});
  load();
  post(VQNote::kMessageListRefreshLastContent, text(kBobId, QStringLiteral("别人的"), false));
  EXPECT_EQ(cell(kBobId)->lastContet()->text(), QStringLiteral("你好"));
  post(VQNote::kMessageListRefreshLastContent, text(kBobId, QStringLiteral("我刚发的"), true));
  EXPECT_EQ(cell(kBobId)->lastContet()->text(), QStringLiteral("我刚发的"));
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefreshLastContent);  // nothing
}

TEST_F(MessageListTest, MyUploadingAttachmentShowsItsKindNeverItsUploadKey) {
  storeRow({kBobId, QStringLiteral("你好"), 0});
  load();
  const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
  for (int type : {VQMessageType::kImage, VQMessageType::kFile, VQMessageType::kVoice, VQMessageType::kVideo}) {
    SCOPED_TRACE(type);
    const QString received = text(kBobId, key, false, type)->getLastContent();
    ASSERT_FALSE(received.contains(key));
    post(VQNote::kMessageListRefreshLastContent, text(kBobId, key, true, type));
    EXPECT_EQ(cell(kBobId)->lastContet()->text(), received);
  }
  post(VQNote::kMessageListRefreshLastContent, text(kBobId, QStringLiteral("我刚发的"), true));
  EXPECT_EQ(cell(kBobId)->lastContet()->text(), QStringLiteral("我刚发的")) << "a text after them";
}

TEST_F(MessageListTest, ChoosingARowPostsOneSelectionAndClearsItsCountChoosingTheNewFriendRowShowsThePanel) {
  storeRow({kBobId, QStringLiteral("你好"), 4});
  VQMainViewController& m = load();
  storeRow({QStringLiteral("10001"), QStringLiteral("请求"), 2});
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  NotificationSpy spy({VQNote::kMessageCellActionNotification});

  pressRow(QStringLiteral("10001"));
  EXPECT_EQ(spy.count(), 0);
  ASSERT_TRUE(list().friendVC());
  EXPECT_EQ(VQOverlayHost::hostOf(list().friendVC()), m.chatView());
  EXPECT_EQ(storedUnread(QStringLiteral("10001")), 0);
  EXPECT_FALSE(cell(QStringLiteral("10001"))->msgNum()->isVisible());

  pressRow(kBobId);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(VQSelectionPayload::userObj(spy.posts()[0])->user->userId, kBobId);
  EXPECT_FALSE(VQSelectionPayload::isRight(spy.posts()[0]));
  EXPECT_EQ(VQOverlayHost::hostOf(list().friendVC()), nullptr);
  EXPECT_EQ(storedUnread(kBobId), 0);
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("0"));
  EXPECT_EQ(lastOpenedChatUserId(), kBobId);
  // Choosing the chosen row again changes nothing.
  pressRow(kBobId);
  EXPECT_EQ(spy.count(), 1);
  // A reload keeps the highlighted row and posts nothing.
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  EXPECT_EQ(list().tableView()->selectedKey(), kBobId);
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(MessageListTest, OpeningAConversationFromElsewhereSwitchesTabsAndDeliversOnePayload) {
  storeRow({kBobId, QStringLiteral("你好"), 2});
  storeRow({QStringLiteral("100003"), QStringLiteral("早"), 0});
  VQMainViewController& m = load();
  NotificationSpy spy({VQNote::kMessageCellActionNotification});
  struct Case {
    const char* name;
    QString id;
    bool listed;
  };
  for (const Case& c : {Case{"a listed conversation", kBobId, true}, Case{"one not in the list", QStringLiteral("100009"), false}}) {
    SCOPED_TRACE(c.name);
    click(m.groupBtn());
    spy.clear();
    auto row = std::make_shared<VQUserObject>();
    row->userId = c.id;
    row->userNickname = QStringLiteral("某人");
    auto pair = VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), row);
    VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, pair);
    EXPECT_EQ(m.showType(), VQShowTypeMessage);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(VQSelectionPayload::userObj(spy.posts()[0]), pair);
    EXPECT_EQ(list().tableView()->selectedKey(), c.id);
    if (!c.listed) {
      EXPECT_EQ(keys().value(0), c.id);
    }
    auto* chat = qobject_cast<VQStandInScreen*>(m.chatVC());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->count(QStringLiteral("note:kMessageCellActionNotification")), 1);
  }
  EXPECT_EQ(storedUnread(kBobId), 0);
}

TEST_F(MessageListTest, ComingBackToTheConversationsTabReopensTheLastConversationOnce) {
  storeRow({kBobId, QStringLiteral("你好"), 0});
  storeRow({QStringLiteral("100003"), QStringLiteral("早"), 0});
  VQMainViewController& m = load();
  pressRow(kBobId);
  NotificationSpy spy({VQNote::kMessageCellActionNotification});
  click(m.friendBtn());
  click(m.messageBtn());
  EXPECT_EQ(list().tableView()->selectedKey(), kBobId);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(VQSelectionPayload::userObj(spy.posts()[0])->user->userId, kBobId);
  // While the pane still shows it, choosing the tab again posts nothing.
  setCurrent_chat_userId(kBobId);
  click(m.messageBtn());
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(list().tableView()->selectedKey(), kBobId);
}

TEST_F(MessageListTest, DeletingAConversationRemovesItsRowAndMessagesThenAsksForAReloadAndHidesItsChat) {
  storeRow({kBobId, QStringLiteral("你好"), 2});
  const VQMessagePtr message = text(kBobId, QStringLiteral("你好"));
  ASSERT_TRUE(message->insert());
  VQMainViewController& m = load();

  for (const QString id : {"10000", "10001"}) {
    pressRow(id, Qt::RightButton);
    ASSERT_TRUE(list().rowMenu());
    EXPECT_TRUE(list().rowMenu()->isEmpty()) << id.toStdString();
  }
  pressRow(kBobId, Qt::RightButton);
  QMenu* menu = list().rowMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("删除"));
  EXPECT_TRUE(menu->actions()[0]->shortcut().isEmpty());
  NotificationSpy spy({VQNote::kMessageListRefresh, VQNote::kIsHideChatVC});
  menu->actions()[0]->trigger();
  menu->hide();
  // Asked first, naming the peer; a cancel keeps the conversation.
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].kind, VQAlertService::Kind::Question);
  EXPECT_EQ(alerts.alerts[0].buttons, (QStringList{QStringLiteral("删除"), QStringLiteral("取消")}));
  EXPECT_TRUE(alerts.alerts[0].text.contains(stored(kBobId)->userNickname));
  alerts.answerQuestion(1);
  EXPECT_TRUE(spy.names().isEmpty());
  EXPECT_TRUE(keys().contains(kBobId));
  pressRow(kBobId, Qt::RightButton);
  list().rowMenu()->actions()[0]->trigger();
  list().rowMenu()->hide();
  alerts.answerQuestion();
  EXPECT_EQ(spy.names(), QStringList({VQNote::kMessageListRefresh, VQNote::kIsHideChatVC}));
  EXPECT_EQ(spy.objects<QString>(VQNote::kIsHideChatVC)[0], kBobId);
  EXPECT_FALSE(keys().contains(kBobId));
  EXPECT_TRUE(VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kBobId).empty());
  ASSERT_TRUE(stored(kBobId));  // the contact stays
  EXPECT_TRUE(stored(kBobId)->content.isEmpty());
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("0"));
  // The group tab's menu names its own action.
  click(m.groupBtn());
  EXPECT_EQ(list().titleLabel()->text(), QStringLiteral("群组"));
  EXPECT_EQ(list().selectContentViewHeight(), VQMessageViewController::kStripHeight);
}

TEST_F(MessageListTest, DeletingAfterAMessageMovedAnotherRowToTheTopDeletesTheRowTheMenuWasOpenedOn) {
  const QString carol = QStringLiteral("100003");
  storeRow({kBobId, QStringLiteral("你好"), 0, 1700000400});
  storeRow({carol, QStringLiteral("早"), 0, 1700000100});
  const VQMessagePtr kept = text(carol, QStringLiteral("早"));
  const VQMessagePtr gone = text(kBobId, QStringLiteral("你好"));
  ASSERT_TRUE(kept->insert());
  ASSERT_TRUE(gone->insert());
  load();
  ASSERT_EQ(keys().value(0), kBobId);
  pressRow(kBobId, Qt::RightButton);
  QMenu* menu = list().rowMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 1);
  // While the menu is open, Carol writes: her row moves to the top, where Bob's was.
  const VQMessagePtr message = text(carol, QStringLiteral("在吗"));
  receive(message);
  post(VQNote::xmppNewMsgNotifaction, message);
  ASSERT_EQ(keys(), QStringList({carol, kBobId}));
  NotificationSpy spy({VQNote::kIsHideChatVC});
  menu->actions()[0]->trigger();
  menu->hide();
  alerts.answerQuestion();
  EXPECT_EQ(spy.objects<QString>(VQNote::kIsHideChatVC), std::vector<QString>({kBobId}));
  EXPECT_EQ(keys(), QStringList({carol}));
  EXPECT_TRUE(VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kBobId).empty());
  EXPECT_EQ(VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(carol).size(), 2u);
  EXPECT_EQ(stored(carol)->content, QStringLiteral("在吗"));
}

TEST_F(MessageListTest, ARoomRowWithoutASendTimeShowsItsCreationTimeAndTheGroupPicture) {
  load();
  auto room = std::make_shared<VQUserObject>();
  room->userId = QStringLiteral("0123456789abcdef0123456789abcdef");
  room->roomId = QStringLiteral("r1");
  room->userNickname = QStringLiteral("读书会");
  room->timeCreate = double(QDateTime(QDate(2024, 3, 5), QTime(9, 7)).toSecsSinceEpoch());
  auto message = std::make_shared<VQMessageObject>();
  message->setContent(QStringLiteral("每周一本"));
  VQMessageCell row(main.get());
  row.resize(250, 70);
  row.setCellData(VQMsgAndUserObject::unionWithMessage(message, room));
  EXPECT_EQ(row.time()->text(), QStringLiteral("03-05 09:07"));
  EXPECT_EQ(row.lastContet()->text(), QStringLiteral("每周一本"));
  EXPECT_FALSE(row.headImageView()->image().isNull());
  EXPECT_EQ(row.accessibleName(), QStringLiteral("读书会"));
}

TEST_F(MessageListTest, TheTimeTextShowsWholeAndTheNameGivesWay) {
  load();
  auto bob = std::make_shared<VQUserObject>();
  bob->userId = kBobId;
  bob->userNickname = QStringLiteral("Bob with a rather long name");
  auto message = std::make_shared<VQMessageObject>();
  message->setContent(QStringLiteral("hi"));
  message->setTimeSend(VQClock::nowSeconds() - 25 * 60);  // "About 25 min ago" in English
  VQMessageCell row(main.get());
  row.resize(250, 70);
  row.setCellData(VQMsgAndUserObject::unionWithMessage(message, bob));
  const QLabel* time = row.time();
  EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(time->text())) << time->text().toStdString();
  EXPECT_LE(time->x() + time->width(), row.width());
  EXPECT_LE(row.name()->x() + row.name()->width(), time->x());
}

// A peer's name and last line show as typed, in the row and in its tooltips, and a body of
// megabytes gives a bounded line.
TEST_F(MessageListTest, PeerTextsInARowShowAsTypedAndAHugeBodyGivesABoundedLine) {
  load();
  const QString marker = QStringLiteral("<b>PWNED</b><img src=\"http://127.0.0.1:1/x.png\">");
  auto bob = std::make_shared<VQUserObject>();
  bob->userId = kBobId;
  bob->userNickname = marker;
  auto message = std::make_shared<VQMessageObject>();
  message->setContent(marker + QString(1 << 20, QLatin1Char('x')));
  message->setTimeSend(VQClock::nowSeconds());
  VQMessageCell row(main.get());
  row.resize(250, 70);
  row.setCellData(VQMsgAndUserObject::unionWithMessage(message, bob));
  EXPECT_EQ(markupShown(QStringLiteral("<b>PWNED")), QStringList());
  EXPECT_LE(row.lastContet()->toolTip().size(), 2 * VQMessageTexts::kSummaryLength);
  EXPECT_LE(row.lastContet()->text().size(), VQMessageTexts::kSummaryLength + 1);
}

TEST_F(MessageListTest, AvatarClicksReachTheListAtMostOnceASecondAndOpenTheProfile) {
  storeRow({kBobId, QStringLiteral("你好"), 0});
  load();
  VQMessageCell* bob = cell(kBobId);
  ASSERT_TRUE(bob);
  click(bob->headImageView());
  click(bob->headImageView());
  ASSERT_TRUE(api.waitForRequests("user/get"));
  ASSERT_TRUE(waitFor([&] { return list().userInfoVC() != nullptr; }));
  EXPECT_EQ(api.requestCount("user/get"), 1);
  auto* card = qobject_cast<VQStandInUserInfo*>(list().userInfoVC());
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->user());
  EXPECT_EQ(card->user()->userNickname, QStringLiteral("小红"));
  EXPECT_EQ(VQOverlayHost::hostOf(card), static_cast<QWidget*>(main.get()));
  scheduler.advance(VQTimers::kDebounceMs);
  click(cell(kBobId)->headImageView());
  ASSERT_TRUE(api.waitForRequests("user/get", 2));
  ASSERT_TRUE(waitFor([&] { return inFlight(QStringLiteral("user/get")) == 0; }));
  // The new-friend row's avatar asks for nothing.
  click(cell(QStringLiteral("10001"))->headImageView());
  scheduler.advance(VQTimers::kDebounceMs);
  EXPECT_EQ(inFlight(QStringLiteral("user/get")), 0);
  EXPECT_EQ(api.requestCount("user/get"), 2);
}
}  // namespace

namespace {
TEST_F(MessageListTest, TheAddButtonOpensUserSearchOrGroupCreationByTab) {
  VQMainViewController& m = load();
  const struct {
    QPushButton* tab;
    const char* overlay;
  } cases[] = {{m.messageBtn(), "VQSearchUserListVC"}, {m.groupBtn(), "VQCreateGroupViewController"},
               {m.friendBtn(), "VQSearchUserListVC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overlay);
    click(c.tab);
    if (c.tab == m.friendBtn()) {
      // The list is hidden in the contacts tab; its button still acts by the tab it finds.
      list().addFriendBtnAction();
    } else {
      click(list().addBtn());
    }
    VQBaseViewController* overlay = m.showType() == VQShowTypeGroup ? list().createGroupVC() : list().searchListVC();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->objectName(), QString::fromLatin1(c.overlay));
    EXPECT_EQ(VQOverlayHost::hostOf(overlay), static_cast<QWidget*>(&m));
    EXPECT_EQ(overlay->geometry(), m.rect());
  }
}
}  // namespace

TEST_F(MessageListTest, TheChosenRowKeepsItsRedFillAndDrawsItsTextsInWhite) {
  storeRow({kBobId, QStringLiteral("你好"), 0, 1700000400});
  storeRow({QStringLiteral("100003"), QStringLiteral("早"), 0, 1700000100});
  load();
  pressRow(kBobId);
  ASSERT_EQ(list().tableView()->selectedKey(), kBobId);
  // What each text of a row shows on screen: no pixel of a text is darker than the red fill or
  // the white text on it, and the text is there (white pixels).
  auto textsOnRed = [&](const QString& id) {
    VQMessageCell* c = cell(id);
    const QImage shot = c->grab().toImage();
    for (const char* name : {"name", "lastContet", "time"}) {
      const QLabel* label = c->findChild<QLabel*>(QString::fromLatin1(name));
      if (!label || label->text().isEmpty()) return false;
      bool white = false;
      const QRect r = label->geometry().intersected(shot.rect());
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          const QColor p = shot.pixelColor(x * shot.width() / c->width(), y * shot.height() / c->height());
          if (p.red() < 200) return false;  // grey or dark text on the red
          if (p.green() > 230 && p.blue() > 230) white = true;
        }
      if (!white) return false;
    }
    return true;
  };
  EXPECT_TRUE(textsOnRed(kBobId));
  EXPECT_FALSE(textsOnRed(QStringLiteral("100003")));  // not chosen: its own colours on white
  pressRow(QStringLiteral("100003"));
  EXPECT_TRUE(textsOnRed(QStringLiteral("100003")));
  EXPECT_FALSE(textsOnRed(kBobId));
}
