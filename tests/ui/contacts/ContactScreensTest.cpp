// The friend screens against the fake API over a real socket and the real store, with the
// session's sending replaced by a recorder: what each screen asks the service, which friend
// message follows, and how it reacts to the receipt.

#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "ApiRoundTrip.h"
#include "ContactsFixture.h"
#include "Sentinel.h"
#include "ShownText.h"
#include "VQButton.h"
#include "VQConstant.h"
#include "VQContactScreens.h"
#include "VQFriendActions.h"
#include "VQFriendInfoViewController.h"
#include "VQFriendObject.h"
#include "VQFriendViewController.h"
#include "VQInputVC.h"
#include "VQMainViewController.h"
#include "VQMsgAndUserObject.h"
#include "VQMyInfoViewController.h"
#include "VQNewFriendViewController.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQSearchUserListVC.h"
#include "VQSelectUserViewController.h"
#include "VQSelectionPayload.h"
#include "VQScreenFactory.h"
#include "VQServer.h"
#include "VQStandInScreenFactory.h"
#include "VQUserDefaults.h"
#include "VQUserInfoViewController.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
namespace T = VQAddFriendMsgType;
// The contacts' ids in the form the store, the messages and the notifications use. The fake API's
// model takes the numeric kBob and kCarol instead, so a test uses one form or the other depending
// on the side it talks to.
const QString kBobId = QStringLiteral("100002");
const QString kCarolId = QStringLiteral("100003");

// Adds to the shared fixture what these tests repeat: a user built as an answer would give it, a
// shown profile card, and a view of the messages the recorder has taken. The later fixtures derive
// from it and inherit all of this.
class ContactScreensTest : public ContactsFixture {
 protected:
  // The user as a "user/get" answer describes it to kMe.
  VQUserPtr userFromApi(qint64 id) {
    // The id must belong to a user of the fake model, because the pointer is used without a check.
    // A relation has a direction: the one from kMe gives the status, the one towards kMe only says
    // whether that user has blacklisted kMe.
    const FakeUser* u = api.model().user(id);
    const FakeRelation mine = api.model().relation(kMe, id);
    const FakeRelation theirs = api.model().relation(id, kMe);
    // A blacklist entry wins over the stored relation. A friend with status 2 whom kMe has
    // blacklisted is described with status -1, not 2.
    QJsonObject json{{"userId", id}, {"nickname", u->nickname}, {"sex", u->profile.value("sex").toInt()}};
    json.insert("friends", QJsonObject{{"status", mine.blacklist ? -1 : mine.status},
                                       {"isBeenBlack", theirs.blacklist ? 1 : 0}});
    auto user = std::make_shared<VQUserObject>();
    user->getDataFromDict(json);
    return user;
  }
  // Makes a new card at each call and hands it the user after it is shown. A test that changes the
  // user's fields calls this again to see the texts for the new state.
  VQUserInfoViewController* card(const VQUserPtr& user) {
    auto* c = new VQUserInfoViewController;
    show(c);
    c->setUser(user);
    return c;
  }
  // Null while nothing has been sent, so a test waits with sentCount, or checks the count, before
  // it dereferences the result.
  std::shared_ptr<VQMessageObject> lastSent() const { return sender.sent.empty() ? nullptr : sender.sent.back(); }
  // Waits for at least n messages, counted from the start of the test, so the second message of a
  // test is sentCount(2). A surplus message does not fail it; where that matters the test compares
  // the size of sender.sent itself.
  bool sentCount(size_t n) { return waitFor([&] { return sender.sent.size() >= n; }); }
};

// ---- user picker ----

TEST_F(ContactScreensTest, PickerEditsACopyOfTheHandedInListAndHandsItBackOnOk) {
  // Status 2 makes a row a friend and -1 a blacklisted contact. Of the three rows stored here two
  // are therefore expected in the picker.
  storeRow(kBobId, 2, QStringLiteral("小红"));
  storeRow(kCarolId, 2, QStringLiteral("小刚"));
  storeRow(QStringLiteral("100004"), -1);  // blacklisted: not listed
  auto handedBob = std::make_shared<VQUserObject>();
  handedBob->userId = kBobId;
  // Has no row in the store, so the picker has no cell for it. It is there to prove that an entry
  // without a cell survives the editing.
  auto stranger = std::make_shared<VQUserObject>();  // a member who is no friend
  stranger->userId = QStringLiteral("100099");
  const VQUserList handedIn{handedBob, stranger};

  auto* picker = new VQSelectUserViewController;
  picker->setSelectArray(handedIn);
  QObject delegate;
  std::vector<VQUserList> results;
  // Collects one list per call, so the test can tell a single hand-back from a repeated one.
  picker->setDidSelect(&delegate, [&](VQUserPickerScreen* p) { results.push_back(p->selectArray()); });
  show(picker);
  ASSERT_EQ(picker->array().size(), 2u);
  // Finds the cell by user id, so the test does not depend on the order in which the picker lists
  // the friends. The result is null when no row matches, hence the assertion before the first use.
  auto cellOf = [&](const QString& id) -> VQSelectUserCell* {
    for (int row = 0; row < 2; ++row)
      if (picker->array()[size_t(row)]->userId == id)
        return static_cast<VQSelectUserCell*>(picker->tableView()->viewAtRow(row));
    return nullptr;
  };
  ASSERT_TRUE(cellOf(kBobId) && cellOf(kCarolId));
  EXPECT_TRUE(cellOf(kBobId)->selectBtn()->isChecked());
  EXPECT_FALSE(cellOf(kCarolId)->selectBtn()->isChecked());
  EXPECT_EQ(cellOf(kBobId)->name()->text(), QStringLiteral("小红"));

  cellOf(kBobId)->selectBtn()->click();  // uncheck: the handed-in entry goes, matched by id
  // The selection goes from {Bob, stranger} to {stranger} with the click above. Three clicks on
  // Carol add her, take her out and add her again, which leaves {stranger, Carol}. An entry left
  // behind by the second click would make the list longer than two.
  for (int i = 0; i < 3; ++i) cellOf(kCarolId)->selectBtn()->click();  // check, uncheck, check
  picker->okBtn()->click();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].size(), 2u);
  EXPECT_EQ(results[0][0]->userId, stranger->userId);  // never shown, handed back
  EXPECT_EQ(results[0][1]->userId, kCarolId);
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(handedIn.size(), 2u);  // the caller's own list is untouched
}

// The row and its checkbox must stay in step: the click lands on the row, the state is read from
// the checkbox, and the picked list is read after OK.
TEST_F(ContactScreensTest, AClickAnywhereOnAPickerRowTogglesItsUser) {
  storeRow(kBobId, 2, QStringLiteral("小红"));
  auto* picker = new VQSelectUserViewController;
  show(picker);
  ASSERT_EQ(picker->array().size(), 1u);
  auto* row = static_cast<VQSelectUserCell*>(picker->tableView()->viewAtRow(0));
  ASSERT_TRUE(row);
  // On the name, well away from the checkbox.
  const QPoint onName = row->name()->geometry().center();
  // QTest delivers the click to the row widget itself, so it is the row's own mouse handling that
  // has to toggle the box. The three clicks in this test give on, off and on, so Bob is still
  // selected when OK is pressed.
  QTest::mouseClick(row, Qt::LeftButton, {}, onName);
  EXPECT_TRUE(row->selectBtn()->isChecked());
  QTest::mouseClick(row, Qt::LeftButton, {}, onName);
  EXPECT_FALSE(row->selectBtn()->isChecked());
  QTest::mouseClick(row, Qt::LeftButton, {}, onName);
  QObject delegate;
  VQUserList picked;
  picker->setDidSelect(&delegate, [&](VQUserPickerScreen* p) { picked = p->selectArray(); });
  picker->okBtn()->click();
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0]->userId, kBobId);
}

// Cancel is told apart from OK by the callback: the selection inside the picker does change with a
// click, but nobody is told of it.
TEST_F(ContactScreensTest, PickerCancelChangesNothingAndShowsMeFirstWhenAsked) {
  storeRow(kBobId, 2);
  auto* picker = new VQSelectUserViewController;
  // Set before the picker is shown. The list then has two rows, the signed-in user at index 0 and
  // Bob after it.
  picker->setIsShowMySelf(true);
  bool told = false;
  QObject delegate;
  picker->setDidSelect(&delegate, [&](VQUserPickerScreen*) { told = true; });
  show(picker);
  ASSERT_EQ(picker->array().size(), 2u);
  EXPECT_EQ(picker->array()[0]->userId, QString::number(kMe));
  EXPECT_EQ(picker->array()[0]->userNickname, QStringLiteral("小明"));
  static_cast<VQSelectUserCell*>(picker->tableView()->viewAtRow(0))->selectBtn()->click();
  // The selection follows the click at once, before any button. Without this check the test could
  // pass with a click that selected nothing.
  EXPECT_EQ(picker->selectArray().size(), 1u);
  picker->cancelBtn()->click();
  EXPECT_FALSE(told);
  EXPECT_FALSE(picker->isVisible());

  // Without a delegate OK only closes. (Made as other folders make it.)
  auto* second = static_cast<VQSelectUserViewController*>(VQContactScreens::makeSelectUserViewController(nullptr));
  show(second);
  second->okBtn()->click();
  EXPECT_FALSE(second->isVisible());
}

// ---- user search ----

class SearchTest : public ContactScreensTest {
 protected:
  // Makes ids from 200000 up and nicknames with a two-digit, zero-padded number, so that a longer
  // search text picks out a known group. Of 30 users, "测试2" matches 测试20 to 测试29, ten of them, and
  // not 测试02.
  void addUsers(int n) {
    for (int i = 0; i < n; ++i) addUser(200000 + i, QStringLiteral("测试%1").arg(i, 2, 10, QLatin1Char('0')));
  }
  VQSearchUserListVC* open() {
    auto* s = new VQSearchUserListVC;
    show(s);
    return s;
  }
  // Goes through the field and the button as a user would. It returns without waiting, so the
  // caller has to wait for the answer.
  void search(VQSearchUserListVC* s, const QString& text) {
    s->searchField()->setText(text);
    s->searchBtn()->click();
  }
  // The overlay once a search found Bob and Carol, each asking for verification or not.
  VQSearchUserListVC* bobAndCarol(bool bobVerifies, bool carolVerifies) {
    // The verification settings are written to the model before any add request, since they decide
    // whether an add ends in a greeting or in a friendship.
    api.model().user(kBob)->friendsVerify = bobVerifies ? 1 : 0;
    api.model().user(kCarol)->friendsVerify = carolVerifies ? 1 : 0;
    VQSearchUserListVC* s = open();
    search(s, QStringLiteral("小"));
    // The text matches 小红 and 小刚. The signed-in 小明 carries it as well but is not among the two
    // results. This is an EXPECT because a gtest ASSERT cannot stand in a function that returns a
    // value, so the tests assert the size again before they use the tiles.
    EXPECT_TRUE(waitFor([&] { return s->items().size() == 2; }));
    return s;
  }
  // Moves the bar to its current maximum, which grows as rows arrive. A call that finds the bar
  // already there changes nothing and makes Qt emit no valueChanged.
  static void scrollToEnd(VQSearchUserListVC* s) {
    QScrollBar* bar = s->collectionView()->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
};

// A page holds twelve users and a short page ends the paging. With 15 users the first request
// brings 12 and leaves more to ask for, the scroll brings the other 3, and page() becomes -1,
// after which scrolling asks for nothing.
TEST_F(SearchTest, TwelveThenThreeEndsThePaging) {
  addUsers(15);
  VQSearchUserListVC* s = open();
  EXPECT_EQ(api.requestCount("nearby/user"), 0);  // nothing before a first search
  search(s, QStringLiteral("测试"));
  ASSERT_TRUE(waitFor([&] { return s->array().size() == 12; }));
  EXPECT_EQ(api.lastRequest("nearby/user")->field("nickname"), QStringLiteral("测试"));
  // The search names only the nickname; a sex field in the request would narrow it.
  EXPECT_FALSE(api.lastRequest("nearby/user")->hasField("sex"));
  scrollToEnd(s);
  ASSERT_TRUE(waitFor([&] { return s->array().size() == 15; }));
  EXPECT_EQ(s->page(), -1);
  EXPECT_EQ(api.requestCount("nearby/user"), 2);
  scrollToEnd(s);
  // Lets queued work run first. Read straight after the scroll, the count would still be 2 even if
  // a third request were about to go out.
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(api.requestCount("nearby/user"), 2);
  EXPECT_EQ(s->items().size(), 15u);
  // Pages are counted from zero, so the second request carries "1". The index travels in the query
  // string, while the nickname is read as a field.
  EXPECT_TRUE(api.requests("nearby/user")[1].queryItem(QStringLiteral("pageIndex")) == QStringLiteral("1"));
}

// Eleven is one short of a full page, so the first answer already ends the paging and no second
// page is requested.
TEST_F(SearchTest, ElevenEndAtOnceAndNoResultShowsThePlaceholder) {
  addUsers(11);
  VQSearchUserListVC* s = open();
  search(s, QStringLiteral("测试"));
  ASSERT_TRUE(waitFor([&] { return s->array().size() == 11; }));
  EXPECT_EQ(s->page(), -1);
  EXPECT_FALSE(s->emptyView()->isVisible());
  scrollToEnd(s);
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(api.requestCount("nearby/user"), 1);

  search(s, QStringLiteral("没有这个人"));
  // The count shows that the second search reached the service, and the empty array that the
  // eleven users of the first one are gone. Either alone could hold at a moment when the other
  // does not yet.
  ASSERT_TRUE(waitFor([&] { return api.requestCount("nearby/user") == 2 && s->array().empty(); }));
  EXPECT_TRUE(s->emptyView()->isVisible());
  EXPECT_TRUE(s->items().empty());
}

// Holds back the second page to cover two cases: further scrolling while it is out, and a new
// search that overtakes it.
TEST_F(SearchTest, OnePageInFlightAndAnAnswerOfAnEarlierSearchIsDropped) {
  addUsers(30);
  VQSearchUserListVC* s = open();
  search(s, QStringLiteral("测试"));
  ASSERT_TRUE(waitFor([&] { return s->array().size() == 12; }));
  api.script("nearby/user", FakeApiScript::modelAfter(-1));
  scrollToEnd(s);
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  for (int i = 0; i < 3; ++i) {
    // The bar has to leave the end before it can reach it again, as setting the value it already
    // has emits no signal. Without this step the three rounds would test nothing.
    s->collectionView()->verticalScrollBar()->setValue(0);
    scrollToEnd(s);
  }
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(api.requestCount("nearby/user"), 2);  // still the one page request
  // A new search while that page is out: the late page belongs to the old search.
  api.clearScript("nearby/user");
  // The script was cleared first, so this search is answered straight away while the older page
  // request stays held.
  search(s, QStringLiteral("测试2"));
  ASSERT_TRUE(waitFor([&] { return s->array().size() == 10; }));  // 测试20 .. 测试29
  api.releaseHeld();
  // A status other than 0 means the late page has been answered. The round trip that follows makes
  // sure the answer has also reached the screen; otherwise a size of 10 would only prove that it
  // had not arrived yet. Appended by mistake, its 12 users would make 22.
  ASSERT_TRUE(waitFor([&] { return api.requests("nearby/user")[1].status != 0; }));
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(s->array().size(), 10u);
}

// The service is told of no relation here, so the different titles can come only from the rows in
// the store: status 2, status -1 and no row at all.
TEST_F(SearchTest, TileTitlesFollowTheStoreAndOwnTileOnlyAlerts) {
  addUser(200001, QStringLiteral("测试好友"));
  addUser(200002, QStringLiteral("测试黑名单"));
  addUser(200003, QStringLiteral("测试陌生人"));
  storeRow(QStringLiteral("200001"), 2);
  storeRow(QStringLiteral("200002"), -1);
  VQSearchUserListVC* s = open();
  search(s, QStringLiteral("测试"));
  ASSERT_TRUE(waitFor([&] { return s->items().size() == 3; }));
  // Keyed by nickname, so the order of the tiles does not matter.
  QMap<QString, QString> titles;
  for (VQSearchUserItem* item : s->items()) titles[item->name()->text()] = item->addFriendBtn()->text();
  EXPECT_EQ(titles.value(QStringLiteral("测试好友")), QStringLiteral("发消息"));
  EXPECT_EQ(titles.value(QStringLiteral("测试黑名单")), QStringLiteral("取消黑名单"));
  EXPECT_EQ(titles.value(QStringLiteral("测试陌生人")), QStringLiteral("加为好友"));

  // The own tile (as a nickname search could find it on another service).
  VQSearchUserItem own;
  own.setData(QJsonObject{{"userId", kMe}, {"nickname", QStringLiteral("小明")}});
  // Calls the tile's handler directly with a tile that is not in the overlay. Index 7 lies beyond
  // the three results and is simply recorded as the action index.
  s->searchUserItem(&own, 7);
  EXPECT_EQ(s->actionIndex(), 7);
  EXPECT_EQ(alerts.texts().count(QStringLiteral("不能添加自己为好友")), 1);
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(api.requestCount("user/get"), 0);
}

// Both add requests are out before either is answered. An overlay that remembered just one current
// user would then greet the same person twice, and the set of recipients would hold one id instead
// of two.
TEST_F(SearchTest, OverlappingAddsEachGreetTheirOwnUser) {
  VQSearchUserListVC* s = bobAndCarol(true, true);
  ASSERT_EQ(s->items().size(), 2u);
  // Holds the answers until releaseHeld, which makes the overlap certain instead of a matter of
  // timing.
  api.script("friends/attention/add", FakeApiScript::modelAfter(-1));
  for (VQSearchUserItem* item : s->items()) item->addFriendBtn()->click();
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 2; }));
  api.releaseHeld();
  ASSERT_TRUE(sentCount(2));
  QSet<QString> to;
  for (const auto& m : sender.sent) {
    EXPECT_EQ(m->type(), T::kSayHello);
    EXPECT_EQ(m->content(), VQConstant::L(QStringLiteral("VQUserInfoVC_Hello")));
    to.insert(m->toUserId());
  }
  EXPECT_EQ(to, (QSet<QString>{kBobId, kCarolId}));
  // The greeting's receipt: one alert, and the overlay's own time-out rule knows its messages.
  deliver(sender.sent[0]);
  EXPECT_EQ(alertCount("VQAlert_SayHiOK"), 0);  // only the contacts list's alerts component shows it
  // The first greeting gets its receipt and the second times out, so one failure alert is
  // expected. The unrelated message below then times out too and must leave that count at 1, since
  // the overlay did not send it.
  timeOut(sender.sent[1]);
  EXPECT_EQ(alertCount("VQAlert_SendFilad"), 1);
  auto text = std::make_shared<VQMessageObject>();
  text->setType(1);
  text->setMessageId(QStringLiteral("other"));
  timeOut(text);
  EXPECT_EQ(alertCount("VQAlert_SendFilad"), 1);
}

// What the add answer did shows on the tile at once: a greeting waits for the other's approval,
// a friendship without verification offers the chat. Neither waits for the message's receipt.
TEST_F(SearchTest, ATileShowsWhatTheAddAnswerGave) {
  VQSearchUserListVC* s = bobAndCarol(true, false);
  ASSERT_EQ(s->items().size(), 2u);
  // Looks the tile up anew at each use instead of keeping a pointer, because a later search need
  // not keep the same tile objects.
  auto tileOf = [&](const QString& id) -> VQSearchUserItem* {
    for (VQSearchUserItem* item : s->items())
      if (item->userId() == id) return item;
    return nullptr;
  };
  ASSERT_TRUE(tileOf(kBobId) && tileOf(kCarolId));
  EXPECT_EQ(tileOf(kBobId)->addFriendBtn()->text(), QStringLiteral("加为好友"));
  tileOf(kBobId)->addFriendBtn()->click();
  ASSERT_TRUE(sentCount(1));
  EXPECT_EQ(lastSent()->type(), T::kSayHello);
  EXPECT_EQ(tileOf(kBobId)->addFriendBtn()->text(), VQConstant::L(QStringLiteral("VQFriendObject_WaitPass")));
  tileOf(kCarolId)->addFriendBtn()->click();
  ASSERT_TRUE(sentCount(2));
  EXPECT_EQ(lastSent()->type(), T::kAddFriend);
  EXPECT_EQ(tileOf(kCarolId)->addFriendBtn()->text(), QStringLiteral("发消息"));
  // Carol's answer must change her tile alone; Bob's still waits for his approval.
  EXPECT_EQ(tileOf(kBobId)->addFriendBtn()->text(), VQConstant::L(QStringLiteral("VQFriendObject_WaitPass")));
  // A new search keeps what the service answered.
  search(s, QStringLiteral("小"));
  // The two tiles of the first search already satisfy the size, so the request count is what shows
  // that the second search went out. The round trip after it lets its answer arrive before the
  // title is read.
  ASSERT_TRUE(waitFor([&] { return api.requestCount("nearby/user") == 2 && s->items().size() == 2; }));
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(tileOf(kCarolId)->addFriendBtn()->text(), QStringLiteral("发消息"));
}

// ---- profile card ----

TEST_F(ContactScreensTest, ProfileCardTitlesAndTexts) {
  // Set before userFromApi, which copies the value at the time of the call. The sex then shows as
  // "--".
  api.model().user(kBob)->profile.insert("sex", 10000);
  VQUserPtr bob = userFromApi(kBob);
  VQUserInfoViewController* c = card(bob);
  EXPECT_EQ(c->name()->text(), QStringLiteral("小红"));
  EXPECT_EQ(c->sex()->text(), QStringLiteral("--"));
  EXPECT_EQ(c->date()->text(), QStringLiteral("--")) << "no birthday set";
  EXPECT_EQ(c->sendBtn()->text(), VQConstant::L(QStringLiteral("VQ_AddFriend")));
  EXPECT_TRUE(c->sendBtn()->isVisible());
  EXPECT_EQ(c->sendBtn()->textColor(), QColor(Qt::white));

  // Being blacklisted by the other side decides the title even though the status says friend.
  bob->status = 2;
  bob->isBeenBlack = true;
  EXPECT_EQ(card(bob)->sendBtn()->text(), VQConstant::L(QStringLiteral("TO_BLACKLIST")));
  // With status 8 and no blacklisting the title is the one a stranger gets. Sex 2 gives an empty
  // text, unlike the "--" above.
  bob->status = 8;
  bob->isBeenBlack = false;
  bob->sex = 2;
  VQUserInfoViewController* system = card(bob);
  EXPECT_EQ(system->sendBtn()->text(), VQConstant::L(QStringLiteral("VQ_AddFriend")));  // unchanged
  EXPECT_EQ(system->sex()->text(), QString());
  // The card recognises the signed-in user by id and hides the button, as there is nothing to send
  // to oneself.
  VQUserInfoViewController* mine = card(userFromApi(kMe));
  EXPECT_FALSE(mine->sendBtn()->isVisible());
}

// The status and the note in the conversation are checked without delivering a receipt, so both
// must follow from the service's answer and the sending alone.
TEST_F(ContactScreensTest, ProfileCardAddsWithoutVerificationAndNotesTheFriendship) {
  VQUserInfoViewController* c = card(userFromApi(kCarol));  // friendsVerify 0: "type" 2
  c->sendBtn()->click();
  ASSERT_TRUE(sentCount(1));
  EXPECT_EQ(lastSent()->type(), T::kAddFriend);
  EXPECT_EQ(lastSent()->toUserId(), kCarolId);
  EXPECT_EQ(c->friendStatus(), 2);
  const VQMessageList notes = VQMessageObject::sharedInstance()->fetchMessageListWithUser(kCarolId, 0);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back()->type(), VQMessageType::kRemind);
}

// A user built from an answer knows nothing of the last message or the unread count. Writing it
// over the stored row whole would wipe them, so the name has to be refreshed while the rest is
// kept.
TEST_F(ContactScreensTest, OpeningAFriendKeepsTheConversationSummary) {
  auto row = storeRow(kBobId, 2, QStringLiteral("旧名字"));
  row->content = QStringLiteral("最后一句");
  row->type = 1;
  row->timeSend = 1700000000.0;
  row->msgsNew = 3;
  // Writes the summary to the store; until then it exists only in this object.
  ASSERT_TRUE(row->update());
  // Makes the service report status 2 as well, so the button opens the conversation instead of
  // sending an add request.
  api.model().makeFriends(kMe, kBob);
  NotificationSpy spy({VQNote::kFriendSendMessageBtnActionNotification});
  VQUserInfoViewController* c = card(userFromApi(kBob));
  c->sendBtn()->click();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.objects<VQMsgAndUserPtr>(VQNote::kFriendSendMessageBtnActionNotification)[0]->user->userId, kBobId);
  EXPECT_FALSE(c->isVisible());
  const VQUserPtr stored = VQUserObject::sharedInstance()->getUserById(kBobId);
  // The old name gives way to the one from the service, while the text, the 3 unread messages and
  // the status stay. The value_or(0) defaults make a lost value show up as 0 and fail.
  EXPECT_EQ(stored->userNickname, QStringLiteral("小红"));
  EXPECT_EQ(stored->content, QStringLiteral("最后一句"));
  EXPECT_EQ(stored->msgsNew.value_or(0), 3);
  EXPECT_EQ(stored->status.value_or(0), 2);

  // A friend not stored yet is stored.
  api.model().makeFriends(kMe, kCarol);
  card(userFromApi(kCarol))->sendBtn()->click();
  EXPECT_TRUE(VQUserObject::sharedInstance()->getUserById(kCarolId));
}

// The relation is set from Bob to kMe, the direction that yields "isBeenBlack". The other
// direction would make Bob a contact kMe had blacklisted, which is a different case.
TEST_F(ContactScreensTest, ProfileCardOfAUserWhoBlacklistedMeOnlyAlerts) {
  FakeRelation theirs;
  theirs.blacklist = true;
  api.model().setRelation(kBob, kMe, theirs);
  card(userFromApi(kBob))->sendBtn()->click();
  EXPECT_EQ(alertCount("TO_BLACKLIST"), 1);
  // Only after this round trip do the zero counts mean that nothing was sent; read at once, they
  // could miss a request still on its way.
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(api.requestCount("friends/attention/add"), 0);
  EXPECT_EQ(api.requestCount("friends/blacklist/delete"), 0);
}

// ---- contacts list, alerts and info pane ----

class ContactsListTest : public ContactScreensTest {
 protected:
  // Rows a test stores before this call are there for the first load; rows stored later appear
  // only after a reload.
  VQFriendViewController* list() {
    auto* l = new VQFriendViewController;
    show(l);
    return l;
  }
  // Section 0 holds the friends and the system accounts, section 1 the blacklisted contacts. They
  // start closed, and a closed section has no item rows, so a test opens a section before it asks
  // for an item or its menu.
  static void open(VQFriendViewController* l, int section) { l->headerAt(section)->btnAction(); }
};

// The system account counts as a friend in the header, hence 2 for it and Bob, but it sorts first
// and has no menu: it can be neither deleted nor blacklisted from here.
TEST_F(ContactsListTest, SectionsCountClosedAndSystemAccountsHaveNoMenu) {
  storeRow(QStringLiteral("10000"), 8, QStringLiteral("系统消息"));
  storeRow(kBobId, 2);
  storeRow(kCarolId, -1);
  VQFriendViewController* l = list();
  ASSERT_TRUE(l->headerAt(0) && l->headerAt(1));
  EXPECT_EQ(l->headerAt(0)->num()->text(), QStringLiteral("2"));
  EXPECT_EQ(l->headerAt(1)->num()->text(), QStringLiteral("1"));
  EXPECT_EQ(l->headerAt(0)->arrowImageName(), QStringLiteral("set_list_next"));
  EXPECT_EQ(l->rowOfItem(0, 0), -1);  // closed
  open(l, 0);
  EXPECT_EQ(l->headerAt(0)->arrowImageName(), QStringLiteral("set_list_down"));
  ASSERT_TRUE(l->itemAt(0, 0));
  EXPECT_EQ(l->itemAt(0, 0)->userObj()->user->userId, QStringLiteral("10000"));  // status 8 first
  EXPECT_EQ(l->itemAt(0, 0)->lastContent()->text(), QStringLiteral("10000"));
  EXPECT_EQ(l->menuForItem(0, 0), nullptr);
  QMenu* menu = l->menuForItem(0, 1);
  ASSERT_TRUE(menu);
  QStringList items;
  for (QAction* a : menu->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{QStringLiteral("删除好友"), QStringLiteral("加入黑名单")}));
  open(l, 1);
  QStringList black;
  for (QAction* a : l->menuForItem(1, 0)->actions()) black << a->text();
  EXPECT_EQ(black, QStringList{QStringLiteral("取消黑名单")});

  // Choosing a blacklisted tile posts the selection with "isRight" set.
  NotificationSpy spy({VQNote::kMessageCellActionNotification});
  // Goes through the row number because the list selects by row, and the row of an item depends on
  // which sections are open above it.
  l->collectionView()->selectRow(l->rowOfItem(1, 0));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(VQSelectionPayload::userObj(spy.posts()[0])->user->userId, kCarolId);
  EXPECT_TRUE(VQSelectionPayload::isRight(spy.posts()[0]));
}

// Storing a friend does not refresh a list that is already made. Showing it again has to reload
// it, and without that the count would stay at 0.
TEST_F(ContactsListTest, FriendsStoredAfterLoadShowWhenTheListIsShownAgain) {
  // The friend sync after sign-in stores the friends after the list was made at launch.
  VQFriendViewController* l = list();
  EXPECT_EQ(l->friendArr().size(), 0u);
  storeRow(kBobId, 2);
  l->hide();
  l->show();  // the contacts tab is chosen
  ASSERT_EQ(l->friendArr().size(), 1u);
  EXPECT_EQ(l->friendArr()[0]->user->userId, kBobId);
  EXPECT_EQ(l->headerAt(0)->num()->text(), QStringLiteral("1"));
}

// The friend is offline, so the receipt of the message telling them is far off: the service's
// answer already removes the contact and says so; the receipt later adds no second alert.
TEST_F(ContactsListTest, DeletingAnOfflineFriendShowsTheAnswerAtOnce) {
  api.model().makeFriends(kMe, kBob);
  storeRow(kBobId, 2);
  VQFriendViewController* l = list();
  open(l, 0);
  ASSERT_EQ(l->friendArr().size(), 1u);
  l->menuForItem(0, 0)->actions()[0]->trigger();  // 删除好友
  // Triggering the menu entry only raises the question; the deletion starts once it is answered. A
  // null result would mean that no question was open.
  ASSERT_FALSE(alerts.answerQuestion().isNull()) << "asked first";
  ASSERT_TRUE(sentCount(1));
  EXPECT_EQ(lastSent()->type(), T::kDeleteFriend);
  EXPECT_EQ(lastSent()->toUserId(), kBobId);
  EXPECT_EQ(alertCount("VQAlert_DeleteFirend"), 1);
  EXPECT_TRUE(l->friendArr().empty());
  EXPECT_EQ(l->headerAt(0)->num()->text(), QStringLiteral("0"));
  // Gone from the store too, so a later reload cannot bring the contact back.
  EXPECT_FALSE(VQUserObject::sharedInstance()->getUserById(kBobId));

  deliver(lastSent());
  EXPECT_EQ(alertCount("VQAlert_DeleteFirend"), 1);
  EXPECT_TRUE(l->friendArr().empty());
}

// Two menu actions overlap, each for its own contact. The answer to the first arrives after the
// second has started, so the target has to be kept per request and not read from the list's latest
// choice.
TEST_F(ContactsListTest, BlacklistingFromTheMenuSendsTheMessageToThatContact) {
  storeRow(kBobId, 2);
  storeRow(kCarolId, 2);
  VQFriendViewController* l = list();
  open(l, 0);
  api.script("friends/blacklist/add", FakeApiScript::modelAfter(-1));
  l->menuForItem(0, 0)->actions()[1]->trigger();  // the first tile
  // Read while the answer is held, so the contact is still in the list at index 0. Once the answer
  // is handled that place may belong to someone else.
  const QString first = l->friendArr()[0]->user->userId;
  l->menuForItem(0, 1)->actions()[0]->trigger();  // a second action before the answer
  // The deletion is asked first, with its own button and a cancel.
  ASSERT_FALSE(alerts.alerts.empty());
  EXPECT_EQ(alerts.alerts.back().kind, VQAlertService::Kind::Question);
  EXPECT_EQ(alerts.alerts.back().buttons, (QStringList{QStringLiteral("删除好友"), QStringLiteral("取消")}));
  alerts.answerQuestion();
  // Only the blacklist request is scripted to wait, so one held request is expected even though
  // the deletion went out as well.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  EXPECT_EQ(api.lastRequest("friends/blacklist/add")->field("toUserId"), first);
  api.releaseHeld();
  // The two messages may come in either order, so the wait counts them by type, and the blacklist
  // message is then searched for instead of taken by position.
  ASSERT_TRUE(waitFor([&] {
    const std::vector<int> types = sender.types();
    return std::count(types.begin(), types.end(), T::kAddBlacklist) == 1 &&
           std::count(types.begin(), types.end(), T::kDeleteFriend) == 1;
  }));
  std::shared_ptr<VQMessageObject> black;
  for (const auto& m : sender.sent)
    if (m->type() == T::kAddBlacklist) black = m;
  EXPECT_EQ(black->toUserId(), first);  // not retargeted by the second action
  deliver(black);
  // The session's blacklist is checked after the receipt has been delivered, since it is the
  // receipt that completes the blacklisting.
  EXPECT_TRUE(VQXMPP::sharedInstance().blackList().contains(first));
  EXPECT_EQ(alertCount("VQAlert_AddBlackList"), 1);
}

// All three screens hear of the same receipt. If each showed it, the counts would be 3 instead of
// 1. The message was sent by none of them, so the alert cannot depend on having sent it.
TEST_F(ContactsListTest, OneReceiptGivesOneAlertWhateverScreensAreAlive) {
  list();
  show(new VQSearchUserListVC);
  card(userFromApi(kBob));
  auto m = std::make_shared<VQMessageObject>();
  m->setType(T::kAddFriend);
  m->setToUserId(kBobId);
  m->setMessageId(QStringLiteral("m508"));
  deliver(m);
  EXPECT_EQ(alertCount("VQFriendObject_AddedFriend"), 1);
  m->setType(T::kSayHello);
  deliver(m);
  EXPECT_EQ(alertCount("VQAlert_SayHiOK"), 1);
  // Signed in as the special account: no 508 alert.
  VQServer::current().myself()->telephone = kPhone;
  // Both numbers must agree for the account to count as the special one. The count below stays at
  // 1 from the first delivery, which shows that the repeated one was silent.
  VQUserDefaults::standard().setObject(VQDefaultsKey::specialAccountTelephone, kPhone);
  m->setType(T::kAddFriend);
  deliver(m);
  EXPECT_EQ(alertCount("VQFriendObject_AddedFriend"), 1);
}

// The main window with this folder's contacts list beside the conversation list.
class ContactsListFactory : public VQStandInScreenFactory {
 public:
  VQBaseViewController* makeFriendViewController(QWidget* parent) override { return new VQFriendViewController(parent); }
};

// The main window made as the sign-in makes it, over window, its screens from factory.
std::unique_ptr<VQMainViewController> mainWindowIn(CustomWindow* window, VQScreenFactory* factory) {
  // The factory has to be current before the window is made, because the window gets its screens
  // through it. Only the raw pointer is passed on, so the caller keeps the factory alive and
  // clears the pointer when done.
  VQScreenFactory::setCurrent(factory);
  auto main = std::make_unique<VQMainViewController>();
  VQMainViewHost::setCurrent(main.get());
  window->setMainStyleMask();
  VQOverlayHost::cover(window->contentView(), main->view());
  return main;
}

// Adds the conversation list to the picture: with it and the real contacts list both listening, an
// alert shown by each would appear twice in the list of texts.
TEST_F(ContactsListTest, TheMainWindowShowsOneAlertPerReceipt) {
  ContactsListFactory factory;
  auto main = mainWindowIn(window.get(), &factory);
  ASSERT_TRUE(qobject_cast<VQFriendViewController*>(main->friendVC()));
  // Both lists react to these receipts.
  for (const int type : {T::kSayHello, T::kAddFriend}) {
    auto m = std::make_shared<VQMessageObject>();
    // Gives each message its own id, so the second receipt is not taken for a repeat of the first.
    m->setMsgId();
    m->setType(type);
    m->setFromUserId(QString::number(kMe));
    m->setToUserId(kBobId);
    deliver(m);
  }
  EXPECT_EQ(alerts.texts(), (QStringList{VQConstant::L(QStringLiteral("VQAlert_SayHiOK")),
                                         VQConstant::L(QStringLiteral("VQFriendObject_AddedFriend"))}));
  // The window goes first and the factory pointer is cleared after it, both before the local
  // factory leaves its scope.
  main.reset();
  VQScreenFactory::setCurrent(nullptr);
}

// A fresh profile's first sign-in: the main window is made, its friend sync stores the friends,
// and only then does the user open the contacts tab.
TEST_F(ContactsListTest, TheFirstSignInsFriendsShowWhenTheContactsTabIsOpened) {
  api.model().makeFriends(kMe, kBob);
  api.model().makeFriends(kMe, kCarol);
  ContactsListFactory factory;
  auto main = mainWindowIn(window.get(), &factory);
  // The friendships exist only on the service at first; the window's sync copies them to the
  // store. Opening the tab before it has finished would test a different order.
  ASSERT_TRUE(waitFor([&] { return !main->isSynchronizingFriends(); }));
  ASSERT_EQ(VQUserObject::sharedInstance()->getUserById(kCarolId)->status.value_or(0), 2);

  main->friendBtn()->click();
  auto* l = qobject_cast<VQFriendViewController*>(main->friendVC());
  ASSERT_TRUE(l && l->isVisible());
  QStringList shown;
  for (const auto& entry : l->friendArr()) shown << entry->user->userId;
  EXPECT_TRUE(shown.contains(kBobId)) << shown.join(' ').toStdString();
  EXPECT_TRUE(shown.contains(kCarolId)) << shown.join(' ').toStdString();
  // Compared with the number of entries shown instead of a fixed 2, so other contacts stored by
  // the sync do not break the test.
  EXPECT_EQ(l->headerAt(0)->num()->text(), QString::number(shown.size()));
  main.reset();
  VQScreenFactory::setCurrent(nullptr);
}

TEST_F(ContactsListTest, InfoPaneTextsAndButtons) {
  auto* pane = new VQFriendInfoViewController;
  show(pane);
  EXPECT_TRUE(pane->emptyView()->isVisible());
  // Before a contact is chosen the pane says what to do, on one line.
  auto* hint = pane->emptyView()->findChild<QLabel*>(QStringLiteral("hintLabel"));
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text(), VQConstant::L(QStringLiteral("VQEmpty_ChooseContact")));
  // The two size checks together prove the single line: the label is at least as wide as its text
  // and less than two lines high.
  EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()));
  EXPECT_LT(hint->height(), 2 * hint->fontMetrics().height());
  const std::pair<int, QString> sexes[] = {{0, VQConstant::L(QStringLiteral("VQ_Wuman"))},
                                          {1, VQConstant::L(QStringLiteral("VQ_Man"))},
                                          {2, QString()},
                                          {10000, QStringLiteral("--")}};
  // Each round posts the same contact with a different sex on the service. The requests are
  // cleared every time, so the wait below cannot be satisfied by the request of an earlier round.
  for (const auto& entry : sexes) {
    const int sex = entry.first;
    const QString& text = entry.second;  // a lambda may not capture a structured binding in C++17
    SCOPED_TRACE(sex);
    api.model().user(kBob)->profile.insert("sex", sex);
    // At noon UTC the date is the same in every time zone from UTC-12 up to just short of UTC+12,
    // so the expected text does not depend on where the test runs.
    api.model().user(kBob)->profile.insert("birthday", 946728000);  // 2000-01-01 12:00 UTC
    api.clearRequests();
    // Built by hand and without sex or birthday, so the texts checked below must come from the
    // profile the pane requests and not from the selection.
    auto row = std::make_shared<VQUserObject>();
    row->userId = kBobId;
    row->userNickname = QStringLiteral("小红");
    row->status = 2;
    VQNotificationCenter::defaultCenter().post(
        VQNote::kMessageCellActionNotification,
        VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), row), false));
    // The text alone is not enough: for 2 it is empty, which a pane could show before it had asked
    // for anything.
    ASSERT_TRUE(waitFor([&] { return pane->sex()->text() == text && !api.requests("user/get").isEmpty(); }));
    EXPECT_EQ(pane->age()->text(), QStringLiteral("出生日期: 2000-01-01"));
    EXPECT_EQ(pane->name()->text(), QStringLiteral("小红"));
    EXPECT_EQ(pane->sendBtn()->text(), QStringLiteral("发消息"));
  }

  // A blacklisted contact: the button takes it off the blacklist; the receipt makes it "发消息".
  storeRow(kCarolId, -1);
  // The stored status and the session's blacklist are separate, so both are set. The receipt has
  // to clear the second one, which the last check of this case looks at.
  VQXMPP::sharedInstance().addToBlackList(kCarolId);
  auto carol = VQUserObject::sharedInstance()->getUserById(kCarolId);
  VQNotificationCenter::defaultCenter().post(
      VQNote::kMessageCellActionNotification,
      VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), carol), true));
  EXPECT_EQ(pane->sendBtn()->text(), QStringLiteral("取消黑名单"));
  pane->sendBtn()->click();
  ASSERT_TRUE(sentCount(1)) << api.requestCount("friends/blacklist/delete");
  EXPECT_EQ(lastSent()->type(), T::kRemoveBlacklist);
  EXPECT_EQ(lastSent()->toUserId(), kCarolId);
  deliver(lastSent());
  EXPECT_EQ(pane->sendBtn()->text(), QStringLiteral("发消息"));
  EXPECT_FALSE(VQXMPP::sharedInstance().blackList().contains(kCarolId));

  // The service's own account: no profile request, the button opens the conversation.
  api.clearRequests();
  // The counts were reset just before, since the earlier cases made profile and blacklist requests
  // that would spoil the zeros expected below.
  auto system = storeRow(QStringLiteral("10000"), 8, QStringLiteral("系统消息"));
  VQNotificationCenter::defaultCenter().post(
      VQNote::kMessageCellActionNotification,
      VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), system), false));
  NotificationSpy open({VQNote::kFriendSendMessageBtnActionNotification});
  pane->sendBtn()->click();
  EXPECT_EQ(open.count(), 1);
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(api.requestCount("user/get"), 0);
  EXPECT_EQ(api.requestCount("friends/blacklist/delete"), 0);
}

// ---- verification list ----

class VerificationTest : public ContactScreensTest {
 protected:
  // A request row as the session records a friend message.
  static void request(const QString& peer, const QString& nickname, int type, bool mine, const QString& content = {}) {
    // Builds the message in either direction: with mine set it goes from kMe to the peer,
    // otherwise the other way, and the names follow the ids. The default content is empty, which
    // suits types that carry no greeting.
    VQMessageObject m;
    m.setType(type);
    m.setContent(content);
    m.setTimeSend(1700000000.0);
    const QString me = QString::number(kMe);
    m.setFromUserId(mine ? me : peer);
    m.setToUserId(mine ? peer : me);
    m.setFromUserName(mine ? QStringLiteral("小明") : nickname);
    m.setToUserName(mine ? nickname : QStringLiteral("小明"));
    VQFriendObject row;
    // Turns the message into a request row and stores it; no separate insert is needed for the
    // list to find it.
    row.loadFromMessageObj(m);
  }
  VQNewFriendViewController* list() {
    auto* l = new VQNewFriendViewController;
    show(l);
    return l;
  }
  // Returns -1 when the id has no row. The tests look rows up by id because the order of the
  // requests is not what they check.
  static int rowOf(VQNewFriendViewController* l, const QString& id) {
    for (size_t i = 0; i < l->array().size(); ++i)
      if (l->array()[i]->userId == id) return int(i);
    return -1;
  }
  // The peer must have a request row, as the result is dereferenced. A row without a status reads
  // as 0.
  static int storedStatus(const QString& id) {
    return VQFriendObject::sharedInstance()->selectUser(id)->status.value_or(0);
  }
};

TEST_F(VerificationTest, WithoutRequestsThePanelSaysSoAndARequestTakesTheHintAway) {
  VQNewFriendViewController* l = list();
  QWidget* empty = l->findChild<QWidget*>(QStringLiteral("emptyView"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->geometry(), l->rect());
  auto* hint = empty->findChild<QLabel*>(QStringLiteral("hintLabel"));
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text(), VQConstant::L(QStringLiteral("VQEmpty_NoNewFriends")));
  EXPECT_FALSE(hint->text().isEmpty());
  request(kBobId, QStringLiteral("小红"), T::kSayHello, false, QStringLiteral("我是小红"));
  auto note = std::make_shared<VQMessageObject>();
  // The posted message is empty on purpose: the notification only tells the list to look again,
  // and the row comes from the store. Without the post the open list would not learn of the new
  // request.
  VQNotificationCenter::defaultCenter().post(VQNote::xmppNewRequestNotifaction, note);
  ASSERT_EQ(l->array().size(), 1u);
  EXPECT_FALSE(empty->isVisible());
}

// The direction of the greeting decides the row. Bob's came in, so it can be passed or answered
// and is stored as -4; the one to Carol went out, so it has no buttons and is stored as -3.
TEST_F(VerificationTest, RowsShowTheirButtonsAndStoreTheGreetingStates) {
  request(kBobId, QStringLiteral("小红"), T::kSayHello, false, QStringLiteral("我是小红"));
  request(kCarolId, QStringLiteral("小刚"), T::kSayHello, true, QStringLiteral("你好"));
  VQNewFriendViewController* l = list();
  ASSERT_EQ(l->array().size(), 2u);
  VQNewFriendCell* bob = l->cellAt(rowOf(l, kBobId));
  VQNewFriendCell* carol = l->cellAt(rowOf(l, kCarolId));
  ASSERT_TRUE(bob && carol);
  EXPECT_TRUE(bob->passBtn()->isVisible());
  EXPECT_EQ(bob->passBtn()->text(), VQConstant::L(QStringLiteral("VQ_Pass")));
  EXPECT_EQ(bob->replayBtn()->text(), VQConstant::L(QStringLiteral("VQ_Talk")));
  EXPECT_EQ(bob->content()->text(), QStringLiteral("我是小红"));
  EXPECT_FALSE(carol->passBtn()->isVisible());
  EXPECT_FALSE(carol->replayBtn()->isVisible());
  EXPECT_EQ(storedStatus(kBobId), -4);
  EXPECT_EQ(storedStatus(kCarolId), -3);
}

// The same button gives two outcomes, and the service's answer decides between them. Bob's answer
// makes the friendship, so the pass message goes out; Carol asks for verification, so her row must
// send nothing.
TEST_F(VerificationTest, PassSendsPassOnlyWhenTheAnswerMakesFriends) {
  request(kBobId, QStringLiteral("小红"), T::kSayHello, false, QStringLiteral("我是小红"));
  request(kCarolId, QStringLiteral("小刚"), T::kFollow, false);
  api.model().user(kCarol)->friendsVerify = 1;  // "type" 1 for Carol
  VQNewFriendViewController* l = list();
  l->cellAt(rowOf(l, kBobId))->passBtn()->click();
  ASSERT_TRUE(sentCount(1));
  EXPECT_EQ(lastSent()->type(), T::kPass);
  EXPECT_EQ(lastSent()->toUserId(), kBobId);
  // A later answer of type 1 for another row sends nothing.
  l->cellAt(rowOf(l, kCarolId))->passBtn()->click();
  // Waits until Carol's request has its answer, not just until it was made. The round trip then
  // makes sure the list has handled it, so a size still at 1 means that it chose to send nothing.
  ASSERT_TRUE(waitFor([&] { return api.requests("friends/attention/add").size() == 2 &&
                                   api.requests("friends/attention/add")[1].status != 0; }));
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(sender.sent.size(), 1u);

  // The pass delivered: the friendship is noted in Bob's conversation.
  deliver(sender.sent[0]);
  EXPECT_EQ(storedStatus(kBobId), 2);
  const VQMessageList messages = VQMessageObject::sharedInstance()->fetchMessageListWithUser(kBobId, 0);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back()->content(), VQConstant::L(QStringLiteral("VQFriendObject_StartChat")));
}

TEST_F(VerificationTest, ReplyAndGreetingSheets) {
  request(kBobId, QStringLiteral("小红"), T::kSayHello, false, QStringLiteral("我是小红"));
  request(kCarolId, QStringLiteral("小刚"), T::kCancelFollow, false);
  // A cancelled follow alone would leave the row offering to follow. Status 1, written back to the
  // store before the list is made, turns its button into the greeting.
  auto carolRow = VQFriendObject::sharedInstance()->selectUser(kCarolId);
  carolRow->status = 1;
  carolRow->insert();
  // With verification on, the add answer leaves the friendship open, so the typed greeting is what
  // has to be sent.
  api.model().user(kCarol)->friendsVerify = 1;
  VQNewFriendViewController* l = list();

  // Reply: Cancel sends nothing, Enter sends a 502 with the text as typed (also empty).
  l->cellAt(rowOf(l, kBobId))->replayBtn()->click();
  ASSERT_TRUE(l->inputVC() && l->inputVC()->isVisible());
  // The sheet opens with a suggested question. The test clears it later to prove that the text in
  // the field is sent and not the suggestion.
  EXPECT_EQ(l->inputVC()->inputView()->text(), VQConstant::L(QStringLiteral("VQNewFriendVC_Who")));
  l->inputVC()->cancelBtn()->click();
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_TRUE(sender.sent.empty());
  l->cellAt(rowOf(l, kBobId))->replayBtn()->click();
  l->inputVC()->inputView()->clear();
  l->inputVC()->enterBtn()->click();
  ASSERT_TRUE(sentCount(1));
  EXPECT_EQ(lastSent()->type(), T::kFeedback);
  // QString compares null and empty as equal, so this accepts either form of an empty reply.
  EXPECT_EQ(lastSent()->content(), QString());
  EXPECT_EQ(lastSent()->toUserId(), kBobId);

  // Greeting: "friends/attention/add" for that row, then the typed greeting as a 500.
  VQNewFriendCell* carol = l->cellAt(rowOf(l, kCarolId));
  EXPECT_EQ(carol->passBtn()->text(), VQConstant::L(QStringLiteral("VQ_SayHi")));
  carol->passBtn()->click();
  l->inputVC()->inputView()->setText(QStringLiteral("我是小明"));
  l->inputVC()->enterBtn()->click();
  ASSERT_TRUE(sentCount(2));
  // The recipient is checked in the request and in the message separately, because Bob's reply
  // came just before and either could still point to him.
  EXPECT_EQ(api.lastRequest("friends/attention/add")->field("toUserId"), kCarolId);
  EXPECT_EQ(lastSent()->type(), T::kSayHello);
  EXPECT_EQ(lastSent()->content(), QStringLiteral("我是小明"));
  EXPECT_EQ(lastSent()->toUserId(), kCarolId);
}

// Following back needs no answer from the service, so the message is expected right after the
// click, without a wait.
TEST_F(VerificationTest, FollowBackSendsAFollowWithoutARequest) {
  request(kBobId, QStringLiteral("小红"), T::kCancelFollow, false);
  VQNewFriendViewController* l = list();
  VQNewFriendCell* bob = l->cellAt(0);
  EXPECT_EQ(bob->passBtn()->text(), VQConstant::L(QStringLiteral("VQ_Attion")));
  bob->passBtn()->click();
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(lastSent()->type(), T::kFollow);
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(api.requestCount("friends/attention/add"), 0);
}

// ---- own profile editor ----

class MyInfoTest : public ContactScreensTest {
 protected:
  // The base set-up comes first, as it provides the API and the window used here. The editor needs
  // a main window because a saved name has to show there as well.
  void SetUp() override {
    ContactScreensTest::SetUp();
    versionManage::current().setUploadUrl(api.uploadUrl());
    main = std::make_unique<VQMainViewController>();
    VQMainViewHost::setCurrent(main.get());
    window->setMainStyleMask();
    VQOverlayHost::cover(window->contentView(), main->view());
    picture = QDir(QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"))).filePath(QStringLiteral("avatar.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // Replaces the file dialog, which would block the test. The chooser is static and captures
    // this fixture, so it must be removed again before the fixture is gone.
    VQMyInfoViewController::setImageChooser([this](QWidget*) { return picture; });
  }
  // Takes things down in the reverse order: the editors lie over the main window and go before it,
  // and the base comes last because the window still relies on its parts.
  void TearDown() override {
    VQMyInfoViewController::setImageChooser({});
    screens.clear();
    main.reset();
    ContactScreensTest::TearDown();
  }
  VQMyInfoViewController* editor() {
    auto* e = new VQMyInfoViewController;
    // The fixture takes over the editor here, and TearDown deletes it by clearing the list.
    screens.emplace_back(e);
    VQOverlayHost::cover(main.get(), e->view());
    // The user arrives with an answer from the service. Until then the fields are not filled, and
    // a save would have nothing to start from.
    EXPECT_TRUE(waitFor([&] { return e->user() != nullptr; }));
    return e;
  }
  std::unique_ptr<VQMainViewController> main;
  QString picture;
};

// The order matters: the profile update goes first, the picked picture follows, and the
// notification comes when both are done. That is why the upload can be counted as soon as the spy
// has one post.
TEST_F(MyInfoTest, SaveWithAPickedAvatarUpdatesThenUploadsOnceAndTellsTheWindow) {
  api.model().user(kMe)->profile.insert("sex", 1);
  VQMyInfoViewController* e = editor();
  EXPECT_EQ(e->name()->text(), QStringLiteral("小明"));
  EXPECT_EQ(e->sex()->currentIndex(), 1);
  e->headImageViewAction();
  EXPECT_FALSE(e->image().isNull());
  EXPECT_EQ(api.requestCount("upload/UploadAvatarServlet"), 0);  // nothing sent on the pick
  NotificationSpy spy({VQNote::kUpdateUserNotifaction});
  e->name()->setText(QStringLiteral("新名字"));
  e->updateBtn()->click();
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  EXPECT_EQ(api.requestCount("user/update"), 1);
  EXPECT_EQ(api.requestCount("upload/UploadAvatarServlet"), 1);
  EXPECT_EQ(api.lastRequest("user/update")->field("nickname"), QStringLiteral("新名字"));
  EXPECT_EQ(api.lastRequest("user/update")->field("sex"), QStringLiteral("1"));  // kept untouched
  EXPECT_EQ(main->name()->text(), QStringLiteral("新名字"));
  EXPECT_EQ(alertCount("VQAlert_UpdateOK"), 1);
  // Cleared after a successful upload. This is what keeps the second save from sending the same
  // picture again.
  EXPECT_TRUE(e->image().isNull());

  // A second save uploads nothing again.
  e->updateBtn()->click();
  ASSERT_TRUE(waitFor([&] { return spy.count() == 2; }));
  EXPECT_EQ(api.requestCount("upload/UploadAvatarServlet"), 1);
}

// The session sends under the name it holds for the signed-in user, so saving must change that
// name as well and not just the one on the service.
TEST_F(MyInfoTest, WhatIsSentAfterANicknameChangeCarriesTheNewName) {
  VQMyInfoViewController* e = editor();
  NotificationSpy spy({VQNote::kUpdateUserNotifaction});
  e->name()->setText(QStringLiteral("新名字"));
  e->updateBtn()->click();
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  const VQUserPtr bob = storeRow(kBobId, 2);
  bob->doSendMsg(T::kSayHello, QStringLiteral("你好"));
  ASSERT_TRUE(sentCount(1));
  EXPECT_EQ(lastSent()->fromUserName(), QStringLiteral("新名字"));
}

TEST_F(MyInfoTest, AFailedUpdateUploadsNothing) {
  VQMyInfoViewController* e = editor();
  e->headImageViewAction();
  // The service answers but refuses. This tests the result code inside an answer, not a lost
  // connection.
  api.script("user/update", FakeApiScript::envelope(1030102, QStringLiteral("refused")));
  NotificationSpy spy({VQNote::kUpdateUserNotifaction});
  e->updateBtn()->click();
  // A status other than 0 means the refusal has been sent; the round trip after it lets the editor
  // react before the upload is counted as 0.
  ASSERT_TRUE(waitFor([&] { return api.requests("user/update").size() == 1 && api.requests("user/update")[0].status; }));
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(api.requestCount("upload/UploadAvatarServlet"), 0);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_FALSE(e->image().isNull());  // kept for the next save
  EXPECT_EQ(main->name()->text(), QStringLiteral("小明"));
}
}  // namespace

namespace {
// ---- the special account's sign-in ----

TEST_F(ContactScreensTest, SignInLoadsThePhoneListOnlyForTheSpecialAccount) {
  // Stored before any sign-in, so an empty result below comes from the rule about the account and
  // not from an empty store.
  ASSERT_TRUE(VQUserObject::sharedInstance()->insertPhone(QStringLiteral("13911112222"), 1700000000.0));
  auto signInAs = [&](const QString& telephone) {
    auto user = std::make_shared<VQUserObject>();
    user->telephone = telephone;
    user->password = kPassword;
    // Emptied before each sign-in, so the returned map holds only what this sign-in loaded.
    VQServer::current().myself()->phoneDic.clear();
    VQServer::current().doLoginOK(QJsonObject{{"userId", kMe}, {"nickname", QStringLiteral("小明")},
                                              {"telephone", telephone}, {"access_token", "t"}},
                                  user);
    return VQServer::current().myself()->phoneDic;
  };
  EXPECT_TRUE(signInAs(kPhone).isEmpty());  // no special account configured
  VQUserDefaults::standard().setObject(VQDefaultsKey::specialAccountTelephone, kPhone);
  // A special account is configured by now but the number differs, so nothing may be loaded.
  // Together with the call before it, this shows that both the setting and the match are needed.
  EXPECT_TRUE(signInAs(QStringLiteral("13800000009")).isEmpty());
  const QMap<QString, double> phones = signInAs(kPhone);
  ASSERT_EQ(phones.size(), 1);
  EXPECT_EQ(phones.firstKey(), QStringLiteral("13911112222"));
}
}  // namespace

// ---- texts chosen by peers ----

// Nicknames and greetings are the peers' own: every contact screen shows them as typed, in its
// labels and its tooltips, never as markup.
TEST_F(VerificationTest, PeerMarkupShowsAsTypedOnEveryContactScreen) {
  const QString marker = QStringLiteral("<b>PWNED</b><img src=\"http://127.0.0.1:1/x.png\">");
  // The name is put on the service as well as in the store, because the card and the info pane
  // take theirs from a service answer.
  api.model().user(kBob)->nickname = marker;
  storeRow(kBobId, 2, marker);
  storeRow(kCarolId, -1, marker);
  request(QStringLiteral("100004"), marker, T::kSayHello, false, marker);

  auto* contacts = new VQFriendViewController;
  show(contacts);
  // Both sections are opened so that the friend's and the blacklisted contact's tiles exist when
  // the texts are searched.
  contacts->headerAt(0)->btnAction();
  contacts->headerAt(1)->btnAction();
  show(new VQNewFriendViewController);
  auto* pane = new VQFriendInfoViewController;
  show(pane);
  auto bob = VQUserObject::sharedInstance()->getUserById(kBobId);
  VQNotificationCenter::defaultCenter().post(
      VQNote::kMessageCellActionNotification,
      VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), bob), false));
  // Waits until the pane shows the name character for character. A label that interpreted the
  // markup would still return this text, so the final check looks at what is actually displayed.
  ASSERT_TRUE(waitFor([&] { return pane->name()->text() == marker; }));
  card(userFromApi(kBob));
  auto* picker = new VQSelectUserViewController;
  show(picker);
  // Runs once, after the contacts list, the verification list, the pane, the card and the picker
  // have all been opened, and expects an empty result.
  EXPECT_EQ(markupShown(QStringLiteral("<b>PWNED")), QStringList());
}
