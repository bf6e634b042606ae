// The friend handshake between two signed-in users over a private Prosody and the fake API: this
// process's client (the real session, store and screens) on one side, and on the other an XMPP
// peer that does what the other user's client does: the other client's service calls go to the
// same fake API model, and its friend-protocol messages are the bodies that client sends.

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "CustomWindow.h"
#include "NotificationSpy.h"
#include "RecordingDoubles.h"
#include "ServiceStack.h"
#include "VQAlertService.h"
#include "VQButton.h"
#include "VQClock.h"
#include "VQConstant.h"
#include "VQCredentialStore.h"
#include "VQFriendObject.h"
#include "VQFriendViewController.h"
#include "VQNewFriendViewController.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQResetHooks.h"
#include "VQScheduler.h"
#include "VQSearchUserListVC.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
constexpr qint64 kMe = 100001;
constexpr qint64 kOther = 100002;
const QString kMeId = QStringLiteral("100001");
const QString kOtherId = QStringLiteral("100002");
const QString kPassword = QStringLiteral("secret");
namespace T = VQAddFriendMsgType;

QString json(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

class FriendHandshakeEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VQClock::setCurrent(&clock);
    VQScheduler::setCurrent(&scheduler);
    VQCredentialStore::setCurrent(&credentials);
    VQAlertService::setCurrent(&alerts);
    ASSERT_TRUE(stack.start()) << stack.errorString().toStdString();
    ASSERT_TRUE(stack.addUser({kMe, QStringLiteral("13800000001"), kPassword, QStringLiteral("小明")}));
    ASSERT_TRUE(stack.addUser({kOther, QStringLiteral("13800000002"), kPassword, QStringLiteral("小红")}));

    versionManage& config = versionManage::current();
    config.setApiUrl(stack.api().apiUrl());
    config.setXMPPDomain(stack.prosody().domain());
    config.setXMPPHost(QStringLiteral("localhost"));
    VQUserDefaults& defaults = VQUserDefaults::standard();
    defaults.setObject(VQDefaultsKey::myUserId, kMeId);
    defaults.setObject(VQDefaultsKey::myUserNickname, QStringLiteral("小明"));
    defaults.setObject(VQXmppSettingsKey::port, stack.prosody().port());
    defaults.setObject(VQXmppSettingsKey::caCertificates, stack.prosody().caCertificateFile());
    credentials.writeItem(VQServer::kMyUserPassword, kPassword);
    VQServer& server = VQServer::current();
    server.setAccess_token(stack.model().issueToken(kMe));
    server.setIsLogin(true);
    server.myself()->userId = kMeId;
    server.myself()->userNickname = QStringLiteral("小明");

    window = std::make_unique<CustomWindow>();
    window->resize(900, 640);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    VQXMPP& session = VQXMPP::sharedInstance();
    session.login();
    ASSERT_TRUE(waitFor([&] { return session.isLogined() == VQLoginStateOnline; }))
        << stack.prosody().logText().right(2000).toStdString();
    VQUserObject::sharedInstance()->createSystemFriend();  // as the main window does
    other = stack.signedInPeer(kOther);
    ASSERT_TRUE(other) << stack.errorString().toStdString();

    // The contacts list lives as long as the main window.
    contacts = std::make_unique<VQFriendViewController>();
    VQOverlayHost::cover(window->contentView(), contacts->view());
  }
  void TearDown() override {
    screens.clear();
    contacts.reset();
    other.reset();
    window.reset();
    VQResetHooks::runAll();
    VQScheduler::setCurrent(nullptr);
    VQClock::setCurrent(nullptr);
  }
  static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 15000); }
  template <class Screen>
  Screen* overlay() {
    auto* s = new Screen;
    screens.emplace_back(s);
    VQOverlayHost::cover(window->contentView(), s->view());
    return s;
  }
  int alertCount(const QString& key) const { return int(alerts.texts().count(VQConstant::L(key))); }
  static int contactStatus(const QString& id) {
    const VQUserPtr row = VQUserObject::sharedInstance()->getUserById(id);
    return row ? row->status.value_or(0) : -99;
  }
  // A message of the given type from the other user, as its client builds one.
  QString otherSends(int type, const QString& content = QString()) {
    QJsonObject body{{"type", type}, {"fromUserId", kOtherId}, {"fromUserName", QStringLiteral("小红")},
                     {"toUserId", kMeId},  {"toUserName", QStringLiteral("小明")}, {"timeSend", 1700000000.5}};
    if (!content.isNull()) body.insert("content", content);
    return other->sendChat(stack.jidOf(kMe), json(body));
  }
  std::optional<QXmppMessage> otherGets(int type) {
    return other->waitForMessage([type](const QXmppMessage& m) {
      return QJsonDocument::fromJson(m.body().toUtf8()).object().value("type").toInt() == type;
    });
  }
  bool storedText(const QString& text) {
    for (const auto& m : VQMessageObject::sharedInstance()->fetchMessageListWithUser(kOtherId, 0))
      if (m->content() == text) return true;
    return false;
  }

  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  VQMemoryCredentialStore credentials;
  RecordingAlertService alerts;
  ServiceStack stack;
  std::unique_ptr<CustomWindow> window;
  std::unique_ptr<XmppPeer> other;
  std::unique_ptr<VQFriendViewController> contacts;
  std::vector<std::unique_ptr<VQBaseViewController>> screens;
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
  ASSERT_TRUE(waitFor([&] { return storedText(QStringLiteral("你好呀")); }));
  EXPECT_FALSE(storedText(QStringLiteral("在吗")));
  QStringList announced;
  for (const auto& m : spy.objects<std::shared_ptr<VQMessageObject>>(VQNote::xmppNewMsgNotifaction))
    if (m && m->fromUserId() == kOtherId) announced << m->content();
  EXPECT_EQ(announced, QStringList{QStringLiteral("你好呀")});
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
