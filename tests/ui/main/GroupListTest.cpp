// The groups tab against the fake API: the two sub-lists, paging, the avatar click, and leaving
// or dissolving as far as the server calls go (the rooms on Prosody are GroupRoomsTest's).

#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "ListFixture.h"
#include "NotificationSpy.h"
#include "VQNotificationNames.h"
#include "VQRoomPool.h"
#include "VQStandInMyGroupInfo.h"
#include "VQXMPP.h"
#include "roomData.h"

namespace {
// Adds rooms to the fake server's model and wraps the steps the tests share: reading which pages
// were asked for, scrolling, and waiting for a page to arrive.
class GroupListTest : public ListFixture {
 protected:
  // A public room of the fake; members join it as ordinary members.
  QString addRoom(int n, qint64 owner, const QList<qint64>& members = {}) {
    FakeRoom room;
    // The number is written in hexadecimal and padded with "a" to 32 characters, so room 1 is 31
    // times "a" and then "1".
    room.jid = QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('a'));
    room.name = QStringLiteral("群%1").arg(n);
    room.desc = QStringLiteral("第%1个群").arg(n);
    room.ownerId = owner;
    room.createTime = 1700000000 + n;
    const QString id = api.model().addRoom(room);
    // The owner joins with role 1 and the others with role 3, so a room has one member more than
    // the list passed in.
    api.model().addMember(id, owner, 1);
    for (qint64 m : members) api.model().addMember(id, m, 3);
    return id;
  }
  QString jidOf(const QString& roomId) { return api.model().room(roomId)->jid; }
  // The page numbers in the order they were asked for; "我的群组" uses another path and is not among
  // them.
  QStringList pagesAsked() const {
    QStringList pages;
    for (const FakeApiRequest& r : api.requests("room/list")) pages << r.queryItem(QStringLiteral("pageIndex"));
    return pages;
  }
  void scrollToBottom() {
    QScrollBar* bar = list().tableView()->verticalScrollBar();
    // A scroll bar reports only changes. Going to the top first makes the move to the bottom a
    // change even when the bar was there already.
    bar->setValue(0);
    bar->setValue(bar->maximum());
  }
  bool settled() { return waitFor([&] { return !list().isPageInFlight(); }); }
  // The tab opens on "我的群组", so the tests of "全部群组" click the right button afterwards.
  void openGroupsTab() {
    click(main->groupBtn());
    ASSERT_TRUE(settled());
  }
};

// Thirty rooms in pages of 12 come as 12, 12 and 6. The third page is short, which ends the paging
// without a fourth request.
TEST_F(GroupListTest, AllGroupsArePagedOnePageAtATimeUntilAShortPageInAShortAndATallWindow) {
  // All of them belong to Bob and have no other member, so they show up under "全部群组" only.
  for (int i = 0; i < 30; ++i) addRoom(i, kBob);
  for (const int height : {630, 2400}) {
    SCOPED_TRACE(height);
    // The fake outlives the window, so each height has to start its count from nothing.
    api.clearRequests();
    load(QSize(830, height));
    openGroupsTab();
    click(list().selectRightBtn());
    ASSERT_TRUE(settled());
    if (height < 1000) {
      // Twelve rows fill the short window, so nothing beyond the first page is asked for until the
      // list is scrolled.
      EXPECT_EQ(pagesAsked(), QStringList({"0"}));
      ASSERT_EQ(list().array().size(), 12u);
      scrollToBottom();
      // The page is on its way: the bottom asks for nothing more meanwhile.
      scrollToBottom();
      ASSERT_TRUE(settled());
      // Two scrolls to the bottom gave one request, as the first was still in flight during the
      // second.
      EXPECT_EQ(pagesAsked(), QStringList({"0", "1"}));
      scrollToBottom();
      ASSERT_TRUE(settled());
    }
    // A tall window asks for the next page as long as its rows do not fill it.
    EXPECT_EQ(pagesAsked(), QStringList({"0", "1", "2"}));
    EXPECT_EQ(list().array().size(), 30u);
    // -1 stands for no further page; scrolling to the bottom after this sends nothing.
    EXPECT_EQ(list().groupPage(), -1);
    scrollToBottom();
    EXPECT_EQ(inFlight(QStringLiteral("room/list")), 0);
    EXPECT_EQ(pagesAsked(), QStringList({"0", "1", "2"}));
    // A group row shows the description and the creation time.
    list().tableView()->verticalScrollBar()->setValue(0);
    VQMessageCell* first = list().cellAtRow(0);
    ASSERT_TRUE(first);
    // Dropping the first character of the name leaves the room's number, so the checks hold
    // whichever room is sorted first.
    const QString number = first->name()->text().mid(1);
    EXPECT_EQ(first->name()->text(), QStringLiteral("群") + number);
    EXPECT_EQ(first->lastContet()->text(), QStringLiteral("第%1个群").arg(number));
    EXPECT_FALSE(first->time()->text().isEmpty());
    EXPECT_FALSE(first->msgNum()->isVisible());
    // A reload starts again from the first page.
    api.clearRequests();
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
    ASSERT_TRUE(settled());
    // value(0) gives an empty string if no page was asked for, so the check fails without reading
    // past the end.
    EXPECT_EQ(pagesAsked().value(0), QStringLiteral("0"));
    // The reload starts over with 12 rows in the short window. The tall one is not filled by them
    // and goes on to all 30 by itself.
    EXPECT_EQ(list().array().size(), height < 1000 ? 12u : 30u);
    // The window is destroyed before the next pass loads one of another height.
    main.reset();
  }
}

TEST_F(GroupListTest, AnEmptyPageEndsThePaging) {
  load();
  openGroupsTab();
  click(list().selectRightBtn());
  ASSERT_TRUE(settled());
  // A page with no rows counts as a short page: one request, then none.
  EXPECT_EQ(pagesAsked(), QStringList({"0"}));
  EXPECT_TRUE(list().array().empty());
  EXPECT_EQ(list().groupPage(), -1);
}

TEST_F(GroupListTest, AnAnswerIsUsedOnlyForTheSubListAndTheTabThatAskedForIt) {
  // One group of mine against five in all, so the number of rows tells which sub-list is shown.
  const QString mine = addRoom(1, kMe);
  for (int i = 2; i < 6; ++i) addRoom(i, kBob);
  load();
  openGroupsTab();
  ASSERT_EQ(list().array().size(), 1u);

  // "全部群组" is asked, then "我的群组" is chosen before its answer comes.
  api.script("room/list", FakeApiScript::modelAfter(-1));
  // The scripted answer is held until releaseHeld(), so it is still on its way when the other
  // sub-list is chosen.
  click(list().selectRightBtn());
  ASSERT_TRUE(api.waitForRequests("room/list"));
  click(list().selectLeftBtn());
  // The second request for this path: the first was sent when the tab opened.
  ASSERT_TRUE(api.waitForRequests("room/list/his", 2));
  ASSERT_TRUE(waitFor([&] { return list().array().size() == 1; }));
  api.releaseHeld();
  // Waits until the late answer has really come in. Checking sooner would pass even if it went on
  // to overwrite the list.
  ASSERT_TRUE(waitFor([&] { return inFlight(QStringLiteral("room/list")) == 0; }));
  ASSERT_EQ(list().array().size(), 1u);
  EXPECT_EQ(list().array()[0]->user->roomId, mine);

  // The other way round.
  api.clearScript("room/list");
  api.script("room/list/his", FakeApiScript::modelAfter(-1));
  click(list().selectLeftBtn());
  ASSERT_TRUE(api.waitForRequests("room/list/his", 3));
  click(list().selectRightBtn());
  // This answer is not held, so the five rows are there before the older answer of the other
  // sub-list is let go.
  ASSERT_TRUE(waitFor([&] { return list().array().size() == 5; }));
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return inFlight(QStringLiteral("room/list/his")) == 0; }));
  EXPECT_EQ(list().array().size(), 5u);

  // A tab change drops an answer still on its way.
  api.script("room/list", FakeApiScript::modelAfter(-1));
  click(list().selectLeftBtn());
  click(list().selectRightBtn());
  // The third request for all groups, after one in each of the two parts above.
  ASSERT_TRUE(api.waitForRequests("room/list", 3));
  click(main->messageBtn());
  // Taken after the tab change and before the release, so any row the late answer added would show
  // as a difference.
  const QStringList conversations = keys(true);
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return inFlight(QStringLiteral("room/list")) == 0; }));
  EXPECT_EQ(keys(true), conversations);
}

TEST_F(GroupListTest, MyGroupsAreSavedAStoredRoomOnlyTakesItsNewName) {
  const QString a = addRoom(1, kMe);
  const QString b = addRoom(2, kBob, {kMe});
  addRoom(3, kBob);  // not mine
  // The stored row has a last message and four unread ones, which the arriving list must not
  // overwrite.
  storeRow({jidOf(b), QStringLiteral("上次的话"), 4, 1700000100, std::nullopt, b});
  load();
  openGroupsTab();
  // My groups are asked for with a page size of 1000, not in the small pages of the other
  // sub-list.
  EXPECT_EQ(api.lastRequest("room/list/his")->queryItem("pageSize"), QStringLiteral("1000"));
  ASSERT_EQ(list().array().size(), 2u);
  const VQUserPtr first = stored(jidOf(a));
  // Room a had no stored row, so this one was made from the server's answer.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->roomId, a);
  EXPECT_EQ(first->userNickname, QStringLiteral("群1"));
  const VQUserPtr second = stored(jidOf(b));
  EXPECT_EQ(second->userNickname, QStringLiteral("群2"));
  // For the stored room only the name was taken over; the last message and the unread count stay.
  EXPECT_EQ(second->content, QStringLiteral("上次的话"));
  EXPECT_EQ(second->msgsNew, 4);
}

TEST_F(GroupListTest, AnAvatarClickOpensTheGroupSettingsWithoutJoiningTheRoom) {
  const QString a = addRoom(1, kBob, {kMe});
  load();
  openGroupsTab();
  VQMessageCell* row = cell(jidOf(a));
  ASSERT_TRUE(row);
  click(row->headImageView());
  ASSERT_TRUE(waitFor([&] { return list().myGroupInfoVC() != nullptr; }));
  auto* settings = qobject_cast<VQStandInMyGroupInfo*>(list().myGroupInfoVC());
  ASSERT_TRUE(settings);
  // The settings carry the room's jid as the user id and the server's room id apart from it; the
  // two are different values.
  EXPECT_EQ(settings->userObj()->user->userId, jidOf(a));
  ASSERT_TRUE(settings->room());
  EXPECT_EQ(settings->room()->roomId, a);
  // Bob as the owner and me as the member.
  EXPECT_EQ(settings->room()->members.size(), 2u);
  // No chat room is handed over and the pool is still empty, so looking at the settings has not
  // entered the room.
  EXPECT_EQ(settings->chatRoom(), nullptr);
  EXPECT_EQ(VQXMPP::sharedInstance().roomPool()->count(), 0);
  // The settings are laid over the main window as an overlay.
  EXPECT_EQ(VQOverlayHost::hostOf(settings), static_cast<QWidget*>(main.get()));
}

TEST_F(GroupListTest, AvatarClicksOnARoomIAmOutOfOrThatWasDissolvedOnlyAlert) {
  load();
  const struct {
    int status;
    const char* key;
  } cases[] = {{VQGroupStatus::kRemoved, "VQ_OutOfTheGroup1"}, {VQGroupStatus::kDissolved, "VQ_DissolutionGroup1"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Padded with "b", so these jids cannot meet those of the rooms made by addRoom. The server
    // has no such rooms; they exist only as stored rows.
    const QString jid = QStringLiteral("%1").arg(++n, 32, 16, QLatin1Char('b'));
    storeRow({jid, QStringLiteral("旧的"), 0, 1700000100.0 + n, std::nullopt, QStringLiteral("r%1").arg(n), c.status});
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
    // Each case must show its own alert, so those of the case before are dropped.
    alerts.alerts.clear();
    scheduler.advance(VQTimers::kDebounceMs);
    click(cell(jid)->headImageView());
    EXPECT_EQ(alerts.texts(), QStringList({VQConstant::L(QString::fromLatin1(c.key))}));
  }
  EXPECT_EQ(inFlight(QStringLiteral("room/get")), 0);
  // The status in the stored row is enough to decide: the server is not asked about the room at
  // all.
  EXPECT_EQ(api.requestCount("room/get"), 0);
}

// Both kinds of leaving run through the same steps: ask the server for the room, put the question,
// send the call that fits my role, and only then delete what is stored here.
TEST_F(GroupListTest, LeavingAsAMemberAndDissolvingAsTheOwnerCallTheServerInOrderAndSayExitSucceeded) {
  struct Case {
    const char* name;
    qint64 owner;
    QStringList calls;
    const char* step;  // what the question before it offers
  };
  for (const Case& c : {Case{"member", kBob, {"room/get", "room/member/delete"}, "退出群组"},
                        Case{"owner", kMe, {"room/get", "room/delete"}, "解散群组"}}) {
    SCOPED_TRACE(c.name);
    const QString id = addRoom(c.owner == kMe ? 10 : 11, c.owner, c.owner == kMe ? QList<qint64>{kBob} : QList<qint64>{kMe});
    const QString jid = jidOf(id);
    storeRow({jid, QStringLiteral("你好"), 0, 1700000100, std::nullopt, id});
    // A message in the history, so that it can be seen to go together with the conversation's row.
    auto message = text(jid, QStringLiteral("群里的话"));
    message->setToUserId(jid);
    message->setFromUserId(kBobId);
    ASSERT_TRUE(message->insert(jid));
    load();
    openGroupsTab();
    api.clearRequests();
    alerts.alerts.clear();
    NotificationSpy spy({VQNote::kIsHideChatVC});
    chooseMenu(jid);
    // The chat is told to hide as soon as the menu entry is chosen, before the question is
    // answered.
    EXPECT_EQ(spy.objects<QString>(VQNote::kIsHideChatVC), std::vector<QString>({jid}));
    // Asked first; a cancel leaves the group as it is.
    ASSERT_TRUE(answerQuestion(1));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].buttons, (QStringList{QString::fromUtf8(c.step), QStringLiteral("取消")}));
    EXPECT_EQ(inFlight(QStringLiteral("room/delete")) + inFlight(QStringLiteral("room/member/delete")), 0);
    EXPECT_EQ(api.requestCount("room/delete") + api.requestCount("room/member/delete"), 0);
    // The cancelled round had already asked for the room. Left in, that request would stand in
    // front of the expected calls.
    api.clearRequests();
    chooseMenu(jid);
    ASSERT_TRUE(answerQuestion());
    ASSERT_TRUE(waitFor([&] { return alerts.texts().contains(QStringLiteral("退出成功")); }));
    EXPECT_EQ(alerts.alerts.back().kind, VQAlertService::Kind::Information);
    QStringList calls;
    // Reloads of "我的群组" are left out, as they follow the leaving and are no part of it.
    for (const FakeApiRequest& r : api.requests())
      if (r.path.startsWith(QLatin1String("room/")) && r.path != QLatin1String("room/list/his")) calls << r.path;
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(stored(jid));
    EXPECT_TRUE(VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(jid).empty());
    // "我的群组" comes again from its first page.
    ASSERT_TRUE(api.waitForRequests("room/list/his"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rowOf(jid), -1);
    if (c.owner == kMe) {
      // Dissolving removes the room itself from the server; leaving takes only me out, and Bob
      // remains.
      EXPECT_FALSE(api.model().room(id));
    } else {
      EXPECT_EQ(api.model().room(id)->members.size(), 1);
    }
    main.reset();
  }
}

TEST_F(GroupListTest, ARefusedLeaveKeepsTheConversationAndShowsTheServersText) {
  const QString id = addRoom(1, kBob, {kMe});
  const QString jid = jidOf(id);
  storeRow({jid, QStringLiteral("你好"), 0, 1700000100, std::nullopt, id});
  load();
  openGroupsTab();
  // The script answers with an error code and a text, and it is the server's text that must reach
  // the alert.
  api.script("room/member/delete", FakeApiScript::envelope(1010101, QStringLiteral("暂时不能退出")));
  chooseMenu(jid);
  ASSERT_TRUE(answerQuestion());
  ASSERT_TRUE(waitFor([&] { return alerts.texts().contains(QStringLiteral("暂时不能退出")); }));
  EXPECT_FALSE(alerts.texts().contains(QStringLiteral("退出成功")));
  // The local data is deleted only after the server has agreed, so after a refusal the row and its
  // last message are still there.
  ASSERT_TRUE(stored(jid));
  EXPECT_EQ(stored(jid)->content, QStringLiteral("你好"));
}

TEST_F(GroupListTest, LeavingAGroupIAmNotAMemberOfAlertsAndDeletesNothing) {
  const QString id = addRoom(1, kBob);
  const QString jid = jidOf(id);
  api.model().addMember(id, kMe, 3);
  load();
  openGroupsTab();
  api.model().room(id)->members.removeLast();  // gone from the group meanwhile
  storeRow({jid, QStringLiteral("你好"), 0, 1700000100, std::nullopt, id});
  chooseMenu(jid);
  ASSERT_TRUE(waitFor([&] { return !alerts.texts().isEmpty(); }));
  EXPECT_EQ(alerts.texts(), QStringList({VQConstant::L(QStringLiteral("VQ_NotEnterRoom"))}));
  EXPECT_TRUE(stored(jid));
  EXPECT_EQ(api.requestCount("room/member/delete"), 0);
}

TEST_F(GroupListTest, ASettingsClickOnOneGroupThenLeavingAnotherLeavesOnlyTheOther) {
  const QString a = addRoom(1, kBob, {kMe});
  const QString b = addRoom(2, kBob, {kMe});
  load();
  openGroupsTab();
  // Both requests for a room are held and released together: one belongs to the settings, the
  // other to the leaving. Each answer has to find its own purpose and group.
  api.script("room/get", FakeApiScript::modelAfter(-1));
  click(cell(jidOf(a))->headImageView());
  ASSERT_TRUE(api.waitForRequests("room/get"));
  chooseMenu(jidOf(b));
  ASSERT_TRUE(api.waitForRequests("room/get", 2));
  api.releaseHeld();
  ASSERT_TRUE(answerQuestion());
  ASSERT_TRUE(waitFor([&] { return alerts.texts().contains(QStringLiteral("退出成功")); }));
  // The settings of the first group still open, although the second was chosen before the answer
  // came.
  ASSERT_TRUE(waitFor([&] { return list().myGroupInfoVC() != nullptr; }));
  auto* settings = qobject_cast<VQStandInMyGroupInfo*>(list().myGroupInfoVC());
  EXPECT_EQ(settings->room()->roomId, a);
  const QList<FakeApiRequest> leaves = api.requests("room/member/delete");
  ASSERT_EQ(leaves.size(), 1);
  EXPECT_EQ(leaves[0].field("roomId"), b);
  EXPECT_EQ(api.requestCount("room/delete"), 0);
  // The group whose settings were opened keeps both members.
  EXPECT_EQ(api.model().room(a)->members.size(), 2);
}
TEST_F(GroupListTest, TwoLeavesInFlightAtOnceEachEndOnlyTheirOwnGroup) {
  // Both steps of each leave are held, so every answer comes after the other group was chosen.
  QStringList jids;
  QMap<QString, QString> idOfJid;
  for (int n = 1; n <= 3; ++n) {
    const QString id = addRoom(n, kBob, {kMe});
    const QString jid = jidOf(id);
    // The list works with jids and the server's calls with room ids, so the map is needed to
    // compare the two.
    idOfJid.insert(jid, id);
    jids << jid;
    storeRow({jid, QStringLiteral("你好%1").arg(n), 0, 1700000100.0 + n, std::nullopt, id});
  }
  load();
  openGroupsTab();
  api.clearRequests();
  api.script("room/get", FakeApiScript::modelAfter(-1));
  api.script("room/member/delete", FakeApiScript::modelAfter(-1));
  chooseMenu(jids[0]);
  ASSERT_TRUE(api.waitForRequests("room/get"));
  chooseMenu(jids[1]);
  ASSERT_TRUE(api.waitForRequests("room/get", 2));
  // The two room answers arrive together, so two questions follow, and each is answered on its
  // own.
  api.releaseHeld();
  ASSERT_TRUE(answerQuestion());  // each leave asks first
  ASSERT_TRUE(answerQuestion());
  ASSERT_TRUE(api.waitForRequests("room/member/delete", 2));
  EXPECT_TRUE(stored(jids[0]) && stored(jids[1])) << "nothing goes before the server agreed";
  api.releaseHeld();
  // Two successes are awaited, one for each group. Waiting for the first alone could check the
  // second too early.
  ASSERT_TRUE(waitFor([&] { return alerts.texts().count(QStringLiteral("退出成功")) == 2; }));
  QStringList left;
  for (const FakeApiRequest& r : api.requests("room/member/delete")) left << r.field("roomId");
  // The order of the two calls is not fixed, so both lists are sorted before they are compared.
  left.sort();
  QStringList expected{idOfJid.value(jids[0]), idOfJid.value(jids[1])};
  expected.sort();
  EXPECT_EQ(left, expected);
  EXPECT_FALSE(stored(jids[0]));
  EXPECT_FALSE(stored(jids[1]));
  // The third group was never chosen: its row, its last message and its two members are as before.
  ASSERT_TRUE(stored(jids[2]));
  EXPECT_EQ(stored(jids[2])->content, QStringLiteral("你好3"));
  EXPECT_EQ(api.model().room(idOfJid.value(jids[2]))->members.size(), 2);
}

TEST_F(GroupListTest, LeavingAfterTheListReloadedLeavesTheGroupTheMenuWasOpenedOn) {
  QMap<QString, QString> idOfJid;
  for (int n = 1; n <= 3; ++n) {
    const QString id = addRoom(n, kBob, {kMe});
    idOfJid.insert(jidOf(id), id);
  }
  load();
  openGroupsTab();
  // The order shown in the list is read from it and not assumed; the test then works with the
  // first, second and third row.
  const QStringList before = keys();
  ASSERT_EQ(before.size(), 3);
  // The menu is opened on the second row.
  const QString chosen = idOfJid.value(before[1]);
  // Opened by a real right press on the row, as the group is bound to the menu at that moment.
  pressRow(before[1], Qt::RightButton);
  QMenu* menu = list().rowMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("删除并退出群组"));
  // While it is open I am removed from the first group and the list comes again: the third group
  // is now where the chosen one was.
  api.model().room(idOfJid.value(before[0]))->members.removeLast();
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  // The second request is the reload: the first filled the list when the tab opened.
  ASSERT_TRUE(api.waitForRequests("room/list/his", 2));
  ASSERT_TRUE(settled());
  // The chosen group has moved from row 1 to row 0. A menu that remembered the row number would
  // now leave the third group.
  ASSERT_EQ(keys(), QStringList({before[1], before[2]}));
  api.clearRequests();
  // The entry is triggered on the menu opened before the reload, so it must still mean the group
  // from then.
  menu->actions()[0]->trigger();
  menu->hide();
  ASSERT_TRUE(answerQuestion());
  ASSERT_TRUE(waitFor([&] { return alerts.texts().contains(QStringLiteral("退出成功")); }));
  const QList<FakeApiRequest> leaves = api.requests("room/member/delete");
  ASSERT_EQ(leaves.size(), 1);
  EXPECT_EQ(leaves[0].field("roomId"), chosen);
  // The third group, now on the row where the menu was opened, keeps both members.
  EXPECT_EQ(api.model().room(idOfJid.value(before[2]))->members.size(), 2);
}
}  // namespace
