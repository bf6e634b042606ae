// The friend handshake between two signed-in users over a private Prosody and the fake API: this
// process's client (the real session, store and screens) on one side, and on the other an XMPP
// peer that does what the other user's client does.

#include <QJsonDocument>
#include <QLineEdit>

#include "NotificationSpy.h"
#include "SessionScreensFixture.h"
#include "VQButton.h"
#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQFriendViewController.h"
#include "VQMessageObject.h"
#include "VQNewFriendViewController.h"
#include "VQNotificationNames.h"
#include "VQSearchUserListVC.h"
#include "VQUserObject.h"
#include "VQXMPP.h"

namespace {
namespace T = VQAddFriendMsgType;

class FriendHandshakeEndToEndTest : public SessionScreensFixture {
 protected:
  bool storedText(const QString& text) { return SessionScreensFixture::storedText(kOtherId, text); }
};

TEST_F(FriendHandshakeEndToEndTest, GreetPassedThenBlacklistDropsTextsUntilRemoved) {
  stack.model().user(kOther)->friendsVerify = 1;  // the other user verifies requests

  // I search the other user and press the tile: "user/get", "friends/attention/add", a greeting.
  auto* search = overlay<VQSearchUserListVC>();
  search->searchField()->setText(QStringLiteral("小红"));
  search->searchBtn()->click();
  ASSERT_TRUE(waitFor([&] { return search->items().size() == 1; }));
  search->items()[0]->addFriendBtn()->click();
  const auto hello = otherGets(T::kSayHello);
  ASSERT_TRUE(hello);
  EXPECT_EQ(stack.api().requestCount("user/get"), 1);
  EXPECT_EQ(stack.api().lastRequest("friends/attention/add")->field("toUserId"), kOtherId);
  EXPECT_EQ(QJsonDocument::fromJson(hello->body().toUtf8()).object().value("content").toString(),
            VQConstant::L(QStringLiteral("VQUserInfoVC_Hello")));
  ASSERT_TRUE(waitFor([&] { return alertCount("VQAlert_SayHiOK") == 1; }));
  EXPECT_EQ(contactStatus(kOtherId), 1);  // my request is out

  // The other user passes: its client's "friends/attention/add" (they follow: friends), then 501.
  ASSERT_EQ(stack.model().relation(kMe, kOther).status, 1);
  stack.model().makeFriends(kOther, kMe);
  otherSends(T::kPass);
  ASSERT_TRUE(waitFor([&] { return contactStatus(kOtherId) == 2; }));
  contacts->getArrayData();
  ASSERT_EQ(contacts->friendArr().size(), 3u);  // the two system rows and the new friend
  EXPECT_EQ(contacts->friendArr().back()->user->userId, kOtherId);
  EXPECT_EQ(alertCount("VQAlert_SayHiOK"), 1);

  // I blacklist the other user from the menu: 507 delivered.
  ASSERT_TRUE(contacts->headerAt(0));
  contacts->headerAt(0)->btnAction();
  const int row = int(contacts->friendArr().size()) - 1;
  contacts->menuForItem(0, row)->actions()[1]->trigger();
  ASSERT_TRUE(otherGets(T::kAddBlacklist));
  ASSERT_TRUE(waitFor([&] { return VQXMPP::sharedInstance().blackList().contains(kOtherId); }));
  EXPECT_EQ(contactStatus(kOtherId), -1);
  EXPECT_TRUE(stack.model().relation(kMe, kOther).blacklist);
  EXPECT_EQ(alertCount("VQAlert_AddBlackList"), 1);
  ASSERT_EQ(contacts->blackArr().size(), 1u);

  // Their next text is dropped.
  NotificationSpy spy({VQNote::xmppNewMsgNotifaction});
  otherSends(VQMessageType::kText, QStringLiteral("在吗"));

  // I take them off the blacklist: 509 delivered, and their text arrives.
  for (auto& s : screens) VQOverlayHost::remove(s.get());
  ASSERT_TRUE(contacts->headerAt(1));
  contacts->headerAt(1)->btnAction();
  contacts->menuForItem(1, 0)->actions()[0]->trigger();
  ASSERT_TRUE(otherGets(T::kRemoveBlacklist));
  ASSERT_TRUE(waitFor([&] { return !VQXMPP::sharedInstance().blackList().contains(kOtherId); }));
  EXPECT_EQ(alertCount("VQAlert_MoveBlackList"), 1);
  EXPECT_EQ(contactStatus(kOtherId), 2);
  otherSends(VQMessageType::kText, QStringLiteral("你好呀"));
  // Stored, and announced once committed.
  const auto announced = [&] {
    QStringList texts;
    for (const auto& m : spy.objects<std::shared_ptr<VQMessageObject>>(VQNote::xmppNewMsgNotifaction))
      if (m && m->fromUserId() == kOtherId) texts << m->content();
    return texts;
  };
  ASSERT_TRUE(waitFor([&] { return storedText(QStringLiteral("你好呀")) && !announced().isEmpty(); }));
  EXPECT_FALSE(storedText(QStringLiteral("在吗")));
  EXPECT_EQ(announced(), QStringList{QStringLiteral("你好呀")});
}

TEST_F(FriendHandshakeEndToEndTest, AGreetingReceivedIsPassedFromTheVerificationList) {
  auto* verification = overlay<VQNewFriendViewController>();
  // The other user's client: "friends/attention/add" (a request out, I verify), then the greeting.
  stack.model().user(kMe)->friendsVerify = 1;
  FakeRelation request;
  request.status = 1;
  stack.model().setRelation(kOther, kMe, request);
  otherSends(T::kSayHello, QStringLiteral("我是小红"));
  ASSERT_TRUE(waitFor([&] { return verification->array().size() == 1 && verification->cellAt(0); }));
  VQNewFriendCell* cell = verification->cellAt(0);
  EXPECT_EQ(cell->content()->text(), QStringLiteral("我是小红"));
  ASSERT_TRUE(cell->passBtn()->isVisible());
  EXPECT_EQ(cell->passBtn()->text(), VQConstant::L(QStringLiteral("VQ_Pass")));

  cell->passBtn()->click();
  ASSERT_TRUE(otherGets(T::kPass));
  ASSERT_TRUE(waitFor([&] { return contactStatus(kOtherId) == 2; }));
  EXPECT_EQ(stack.model().relation(kMe, kOther).status, 2);
  EXPECT_EQ(stack.model().relation(kOther, kMe).status, 2);
  EXPECT_EQ(VQFriendObject::sharedInstance()->selectUser(kOtherId)->status.value_or(0), 2);
  ASSERT_TRUE(waitFor([&] { return storedText(VQConstant::L(QStringLiteral("VQFriendObject_StartChat"))); }));
  // The contacts list shows the new friend at its next reading.
  contacts->getArrayData();
  bool listed = false;
  for (const auto& entry : contacts->friendArr()) listed = listed || entry->user->userId == kOtherId;
  EXPECT_TRUE(listed);
}
}  // namespace
