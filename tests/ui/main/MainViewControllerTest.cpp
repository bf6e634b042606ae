#include <QApplication>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

#include "NotificationSpy.h"
#include "ProsodyFixture.h"
#include "ScreenFixture.h"
#include "VQBadge.h"
#include "VQImageView.h"
#include "VQMainViewController.h"
#include "VQMsgAndUserObject.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQSettingViewController.h"
#include "VQStandInScreen.h"
#include "VQUserObject.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "md5.h"
#include "versionManage.h"

namespace {
class MainViewControllerTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    addUser(kBob, QStringLiteral("小红"));
    signIn(kMe);
  }
  void TearDown() override {
    main.reset();
    ScreenFixture::TearDown();
  }
  // Loads the main view into the window, as the sign-in does.
  VQMainViewController& load() {
    main = std::make_unique<VQMainViewController>();
    VQMainViewHost::setCurrent(main.get());
    window->setMainStyleMask();
    window->resize(830, 630);
    VQOverlayHost::cover(window->contentView(), main->view());
    return *main;
  }
  // A local contact row; with a last line it is a recent conversation with that unread count.
  static void storeRow(const QString& userId, int status, const QString& content = {}, int unread = 0) {
    auto row = std::make_shared<VQUserObject>();
    row->userId = userId;
    row->userNickname = QStringLiteral("用户") + userId;
    row->status = status;
    if (!content.isEmpty()) {
      row->content = content;
      row->type = 1;
      row->timeSend = 1700000000.0;
      row->msgsNew = unread;
    }
    ASSERT_TRUE(row->insert());
  }
  static QString classOf(const QObject* screen) { return screen ? screen->objectName() : QString(); }
  // The pane on top of the right-hand area.
  QString topRightPane() const {
    const QWidget* top = nullptr;
    for (QObject* child : main->chatView()->children())
      if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible()) top = w;
    return classOf(top);
  }
  std::unique_ptr<VQMainViewController> main;
};

TEST_F(MainViewControllerTest, SetUpShowsTheConversationsTabWithTheOwnNameAndAGreyDot) {
  VQMainViewController& m = load();
  EXPECT_EQ(m.showType(), VQShowTypeMessage);
  EXPECT_EQ(m.name()->text(), QStringLiteral("小明"));
  EXPECT_EQ(classOf(m.msgVC()), QStringLiteral("VQMessageViewController"));
  EXPECT_EQ(classOf(m.friendVC()), QStringLiteral("VQFriendViewController"));
  // The conversation list lies above the contacts list.
  const QObjectList middle = m.messageView()->children();
  EXPECT_GT(middle.indexOf(m.msgVC()), middle.indexOf(m.friendVC()));
  EXPECT_TRUE(m.msgVC()->isVisible());
  EXPECT_EQ(topRightPane(), QStringLiteral("VQChatViewController"));
  EXPECT_EQ(m.msgVC()->geometry(), m.messageView()->rect());
  EXPECT_EQ(m.chatVC()->geometry(), m.chatView()->rect());
  EXPECT_EQ(m.xmppStatusColor(), VQMainViewController::kOfflineColor);
  EXPECT_FALSE(m.msgNum()->isVisible());
  EXPECT_EQ(m.tabImageName(m.messageBtn()), QStringLiteral("msg_press"));
  // The system rows exist once the main view is set up.
  for (const QString id : {"10000", "10001", "10002"}) EXPECT_TRUE(VQUserObject::sharedInstance()->getUserById(id)) << id.toStdString();
  // Panes follow the window.
  window->resize(1000, 700);
  EXPECT_EQ(m.chatVC()->geometry(), m.chatView()->rect());
}

TEST_F(MainViewControllerTest, TabsShowTheirPanesAndImagesAndDropTheOthers) {
  VQMainViewController& m = load();
  struct Step {
    const char* tab;
    VQShowType type;
    bool listShown;      // the conversation list (else the contacts list) in the middle
    const char* pane;    // on top of the right-hand area
    const char* images;  // the three tab buttons
    const char* posted;  // the tab's notification
  };
  const Step steps[] = {
      {"friend", VQShowTypeFriend, false, "VQFriendInfoViewController", "msg friend_press group", "kFriendBtnActionNotification"},
      {"message", VQShowTypeMessage, true, "VQChatViewController", "msg_press friend group", "kMessageBtnActionNotification"},
      {"group", VQShowTypeGroup, true, "VQGroupInfoViewController", "msg friend group_press", "kGroupBtnActionNotification"},
      {"group", VQShowTypeGroup, true, "VQGroupInfoViewController", "msg friend group_press", "kGroupBtnActionNotification"},
      {"friend", VQShowTypeFriend, false, "VQFriendInfoViewController", "msg friend_press group", "kFriendBtnActionNotification"},
      {"message", VQShowTypeMessage, true, "VQChatViewController", "msg_press friend group", "kMessageBtnActionNotification"},
  };
  NotificationSpy spy({VQNote::kMessageBtnActionNotification, VQNote::kFriendBtnActionNotification,
                       VQNote::kGroupBtnActionNotification});
  QPointer<VQBaseViewController> previousChat = m.chatVC();
  QPointer<VQBaseViewController> previousGroup;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tab);
    const QString tab = QString::fromLatin1(step.tab);
    QPushButton* button = tab == "friend" ? m.friendBtn() : tab == "group" ? m.groupBtn() : m.messageBtn();
    spy.clear();
    click(button);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(m.showType(), step.type);
    EXPECT_EQ(m.msgVC()->isVisible(), step.listShown);
    EXPECT_EQ(m.friendVC()->isVisible(), !step.listShown);
    EXPECT_EQ(topRightPane(), QString::fromLatin1(step.pane));
    EXPECT_EQ(QStringList({m.tabImageName(m.messageBtn()), m.tabImageName(m.friendBtn()), m.tabImageName(m.groupBtn())})
                  .join(' '),
              QString::fromLatin1(step.images));
    EXPECT_EQ(spy.names(), QStringList({QString::fromLatin1(step.posted)}));
    // Only the pane of the chosen tab is shown; the chat and contacts panes of other tabs are
    // gone, the groups pane lies hidden from its first choice on.
    EXPECT_EQ(m.chatVC() != nullptr, step.type == VQShowTypeMessage);
    EXPECT_EQ(m.friendInfoVC() != nullptr, step.type == VQShowTypeFriend);
    EXPECT_EQ(m.groupInfoVC() != nullptr, step.type == VQShowTypeGroup || previousGroup);
    int shownPanes = 0;
    for (auto* pane : main->chatView()->findChildren<VQBaseViewController*>(QString(), Qt::FindDirectChildrenOnly))
      shownPanes += pane->isVisible() ? 1 : 0;
    EXPECT_EQ(shownPanes, 1);
    if (step.type == VQShowTypeMessage) {
      // A new chat pane every time the tab comes back from another one, and no conversation.
      EXPECT_TRUE(previousChat.isNull());
      previousChat = m.chatVC();
      ASSERT_EQ(spy.posts().size(), 1u);
      EXPECT_FALSE(spy.posts()[0].hasObject());
    }
    // The groups pane, once made, is the same for the rest of the run.
    if (previousGroup) EXPECT_EQ(previousGroup.data(), m.groupInfoVC());
    if (step.type == VQShowTypeGroup) previousGroup = m.groupInfoVC();
  }
  // The middle pane's controllers stay for the run.
  EXPECT_TRUE(m.msgVC());
  EXPECT_TRUE(m.friendVC());
}

TEST_F(MainViewControllerTest, AConversationOpenedFromTheGroupsTabSwitchesToTheChatWithIt) {
  VQMainViewController& m = load();
  click(m.groupBtn());
  QPointer<VQBaseViewController> group = m.groupInfoVC();
  ASSERT_TRUE(group);

  auto row = std::make_shared<VQUserObject>();
  row->userId = QString::number(kBob);
  auto pair = VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), row);
  NotificationSpy spy({VQNote::kMessageBtnActionNotification});
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, pair);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_EQ(m.showType(), VQShowTypeMessage);
  EXPECT_FALSE(group.isNull());  // kept hidden for the next visit of the tab
  EXPECT_FALSE(group->isVisible());
  EXPECT_EQ(topRightPane(), QStringLiteral("VQChatViewController"));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.objects<VQMsgAndUserPtr>(VQNote::kMessageBtnActionNotification)[0], pair);
  EXPECT_FALSE(m.userObj());
  // The new chat pane was there in time for the list's one selection of that conversation.
  auto* chat = qobject_cast<VQStandInScreen*>(m.chatVC());
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->count(QStringLiteral("note:kMessageCellActionNotification")), 1);
  EXPECT_EQ(VQSelectionPayload::userObj({VQNote::kMessageCellActionNotification,
                                         chat->lastObject(VQNote::kMessageCellActionNotification), {}}),
            pair);
}

TEST_F(MainViewControllerTest, ADroppedPaneHearsNothingEvenBeforeItIsDeleted) {
  VQMainViewController& m = load();
  QPointer<VQStandInScreen> chat = qobject_cast<VQStandInScreen*>(m.chatVC());
  ASSERT_TRUE(chat);
  click(m.friendBtn());
  ASSERT_FALSE(chat.isNull());  // deleted once control is back in the event loop
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification);
  EXPECT_EQ(chat->count(QStringLiteral("note:kMessageCellActionNotification")), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chat.isNull());
}

TEST_F(MainViewControllerTest, TheBadgeShowsTheListsTotalWithoutTheNewFriendRowAndFollowsItsRecounts) {
  storeRow(QString::number(kBob), 2, QStringLiteral("你好"), 3);
  storeRow(QStringLiteral("100003"), 2, QStringLiteral("在吗"), 4);
  storeRow(QStringLiteral("10001"), 0, QStringLiteral("小红请求加你为好友"), 5);
  storeRow(QStringLiteral("100004"), 2);  // no conversation yet
  VQMainViewController& m = load();
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("7"));
  EXPECT_TRUE(m.msgNum()->isVisible());
  EXPECT_EQ(m.msgNum()->text(), QStringLiteral("7"));

  storeRow(QStringLiteral("100003"), 2, QStringLiteral("在吗"), 147);
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  EXPECT_EQ(m.msgNum()->text(), QStringLiteral("99"));

  storeRow(QString::number(kBob), 2, QStringLiteral("你好"), 0);
  storeRow(QStringLiteral("100003"), 2, QStringLiteral("在吗"), 0);
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("0"));
  EXPECT_FALSE(m.msgNum()->isVisible());
}

TEST_F(MainViewControllerTest, TheBadgeTextFollowsTheRule) {
  VQMainViewController& m = load();
  const struct {
    const char* given;
    const char* kept;
    bool shown;
  } cases[] = {{"0", "0", false},   {"5", "5", true},    {"99", "99", true}, {"100", "99", true},
               {"150", "99", true}, {"-3", "0", false},  {"abc", "0", false}, {"", "0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    m.setMsgNewNum(QString::fromLatin1(c.given));
    EXPECT_EQ(m.msgNewNum(), QString::fromLatin1(c.kept));
    EXPECT_EQ(m.msgNum()->isVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(m.msgNum()->text(), QString::fromLatin1(c.kept));
    }
  }
}

TEST_F(MainViewControllerTest, TheStatusMenuOffersOnlineAndOfflineWithoutShortcutsAndNeverBlocks) {
  VQMainViewController& m = load();
  click(m.xmppStatusBtn());  // returns: the menu is popped up, not run
  QMenu* menu = m.statusMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->isVisible());
  QStringList texts;
  for (QAction* action : menu->actions()) {
    texts << action->text();
    EXPECT_TRUE(action->shortcut().isEmpty());
  }
  EXPECT_EQ(texts, QStringList({QStringLiteral("在线"), QStringLiteral("离线")}));
  menu->hide();
  // Signing out while not online does nothing.
  menu->actions()[1]->trigger();
  EXPECT_EQ(VQXMPP::sharedInstance().isLogined(), VQLoginStateOffline);
  EXPECT_TRUE(VQXMPP::sharedInstance().isReconnect());
}

TEST_F(MainViewControllerTest, TheStatusMenuSignsTheSessionInAndOutAndTheDotFollows) {
  ProsodyFixture prosody;
  ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
  ASSERT_TRUE(prosody.registerUser(QString::number(kMe), md5(kPassword)));
  versionManage::current().setXMPPDomain(prosody.domain());
  versionManage::current().setXMPPHost(prosody.host());
  VQUserDefaults::standard().setObject(VQXmppSettingsKey::port, prosody.port());
  VQUserDefaults::standard().setObject(VQXmppSettingsKey::caCertificates, prosody.caCertificateFile());

  VQMainViewController& m = load();
  std::vector<QColor> dots;  // the dot at every change of the login state
  QObject observer;
  VQNotificationCenter::defaultCenter().addObserver(&observer, VQNote::xmppLoginNotifaction,
                                                    [&](const VQNotification&) { dots.push_back(m.xmppStatusColor()); });
  auto choose = [&](int item) {
    click(m.xmppStatusBtn());
    ASSERT_TRUE(m.statusMenu());
    m.statusMenu()->actions()[item]->trigger();
    m.statusMenu()->hide();
  };
  choose(0);  // 在线
  ASSERT_TRUE(waitFor([] { return VQXMPP::sharedInstance().isLogined() == VQLoginStateOnline; }))
      << prosody.logText().right(1500).toStdString();
  EXPECT_EQ(m.xmppStatusColor(), VQMainViewController::kOnlineColor);
  ASSERT_GE(dots.size(), 2u);
  EXPECT_EQ(dots.front(), VQMainViewController::kOfflineColor);  // connecting
  const size_t onlineDots = dots.size();
  choose(0);  // already online: nothing
  EXPECT_EQ(dots.size(), onlineDots);

  choose(1);  // 离线
  ASSERT_TRUE(waitFor([] { return VQXMPP::sharedInstance().isLogined() == VQLoginStateOffline; }));
  EXPECT_EQ(m.xmppStatusColor(), VQMainViewController::kOfflineColor);
  EXPECT_FALSE(VQXMPP::sharedInstance().isReconnect());
  // No retry follows a chosen sign-out.
  scheduler.advance(60000);
  EXPECT_EQ(VQXMPP::sharedInstance().isLogined(), VQLoginStateOffline);
}

TEST_F(MainViewControllerTest, TheAvatarOpensANewOwnProfileEachTimeAndASavedProfileRefreshesTheName) {
  VQMainViewController& m = load();
  click(m.headImage());
  QPointer<VQBaseViewController> first = m.myInfoVC();
  ASSERT_TRUE(first);
  EXPECT_EQ(classOf(first), QStringLiteral("VQMyInfoViewController"));
  EXPECT_EQ(VQOverlayHost::hostOf(first), static_cast<QWidget*>(&m));
  EXPECT_EQ(first->geometry(), m.rect());
  qobject_cast<VQStandInScreen*>(first.data())->closeOverlay();
  click(m.headImage());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  ASSERT_TRUE(m.myInfoVC());

  VQServer::current().myself()->userNickname = QStringLiteral("小明明");
  VQNotificationCenter::defaultCenter().post(VQNote::kUpdateUserNotifaction, static_cast<QObject*>(m.myInfoVC()));
  EXPECT_EQ(m.name()->text(), QStringLiteral("小明明"));
}

TEST_F(MainViewControllerTest, SettingsOpenAFreshPanelOverTheMainViewEachTime) {
  VQMainViewController& m = load();
  click(m.settingBtn());
  QPointer<VQBaseViewController> first = m.setVC();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->geometry(), m.rect());
  ASSERT_TRUE(waitFor([&] { return api.requestCount("user/settings") == 1; }));
  qobject_cast<VQSettingViewController*>(first.data())->closeBtnAction();
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(m.setVC());  // kept until the next opening
  click(m.settingBtn());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(waitFor([&] { return api.requestCount("user/settings") == 2; }));
}

// ---- friend-list synchronisation ----

class FriendSyncTest : public MainViewControllerTest {
 protected:
  void addFriends(int count) {
    for (int i = 0; i < count; ++i) {
      const qint64 id = 200001 + i;
      addUser(id, QStringLiteral("朋友%1").arg(i));
      api.model().makeFriends(kMe, id);
    }
  }
  static bool hasRow(const QString& id) { return bool(VQUserObject::sharedInstance()->getUserById(id)); }
  bool syncEnded() const { return main && !main->isSynchronizingFriends(); }
};

TEST_F(FriendSyncTest, FetchesEveryPageThenDeletesOnlyTheFriendsTheServerNoLongerLists) {
  addFriends(15);
  storeRow(QStringLiteral("300001"), 2);  // gone from the server
  storeRow(QStringLiteral("200003"), 1);  // still there
  VQServer::current().myself()->isupdate = 1;
  load();
  ASSERT_TRUE(waitFor([&] { return syncEnded(); }));
  const auto pages = api.requests("friends/attention/list");
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0].queryItem("pageIndex"), "0");
  EXPECT_EQ(pages[1].queryItem("pageIndex"), "1");
  EXPECT_EQ(pages[0].queryItem("pageSize"), "12");
  EXPECT_EQ(pages[0].field("userId"), QString::number(kMe));
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(hasRow(QString::number(200001 + i))) << i;
  EXPECT_EQ(VQUserObject::sharedInstance()->getUserById("200003")->status.value_or(0), 2);
  EXPECT_FALSE(hasRow("300001"));
  EXPECT_TRUE(hasRow("10001"));  // system rows are never friends of the server's list
}

TEST_F(FriendSyncTest, AFailedLaterPageDeletesNothingAndShowsTheServersText) {
  addFriends(13);
  storeRow(QStringLiteral("300001"), 2);
  FakeApiScript first = FakeApiScript::modelAfter(-1);
  first.times = 1;
  api.script("friends/attention/list", first);
  // isupdate asks for a sync even though a local friend exists
  VQServer::current().myself()->isupdate = 1;
  load();
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  api.script("friends/attention/list", FakeApiScript::envelope(0, QStringLiteral("服务器忙")));
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return syncEnded(); }));
  EXPECT_EQ(api.requestCount("friends/attention/list"), 2);
  EXPECT_TRUE(hasRow("200001"));  // the first page is kept
  EXPECT_TRUE(hasRow("300001"));
  EXPECT_EQ(alerts.texts(), QStringList({QStringLiteral("服务器忙")}));
}

TEST_F(FriendSyncTest, AnAnswerWithoutAListOrATransportErrorDeletesNothingAndSaysNothingOfTheTransport) {
  storeRow(QStringLiteral("300001"), 2);
  VQServer::current().myself()->isupdate = 1;
  api.script("friends/attention/list", FakeApiScript::envelope(1, {}, QJsonObject{{"pageIndex", 0}}));
  load();
  ASSERT_TRUE(waitFor([&] { return syncEnded(); }));
  EXPECT_TRUE(hasRow("300001"));

  main.reset();
  api.script("friends/attention/list", FakeApiScript::drop());
  load();
  ASSERT_TRUE(waitFor([&] { return syncEnded(); }));
  EXPECT_TRUE(hasRow("300001"));
  EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(FriendSyncTest, RunsOnlyWhenTheServerAsksOrNoLocalFriendExists) {
  addFriends(1);
  storeRow(QStringLiteral("300001"), 2);
  VQServer::current().myself()->isupdate = 0;
  load();
  EXPECT_FALSE(main->isSynchronizingFriends());
  EXPECT_TRUE(VQServer::current().arrayConnections().empty());
}

TEST_F(FriendSyncTest, AnEmptyLocalListGetsTheFirstPageStored) {
  addFriends(2);
  load();
  ASSERT_TRUE(waitFor([&] { return syncEnded(); }));
  EXPECT_EQ(api.requestCount("friends/attention/list"), 1);
  EXPECT_TRUE(hasRow("200001"));
  EXPECT_TRUE(hasRow("200002"));
}
}  // namespace
