// The client from launch to a live session, headless, against the fake API and a private Prosody:
// the launch reads the server list, the form is prefilled from the saved session, the sign-in
// chain runs under the busy overlay, the main view takes the window, the friend list is
// synchronised, and a second later the XMPP login turns the status dot green.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "AppDelegate.h"
#include "ManualReachability.h"
#include "RecordingDoubles.h"
#include "ServiceStack.h"
#include "VQAlertService.h"
#include "VQClock.h"
#include "VQConstant.h"
#include "VQCredentialStore.h"
#include "VQPaths.h"
#include "VQResetHooks.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQWaitView.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
constexpr qint64 kMe = 100001;
constexpr qint64 kBob = 100002;
const QString kPhone = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("secret");

class SignInScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VQClock::setCurrent(&clock);
    VQScheduler::setCurrent(&scheduler);
    VQCredentialStore::setCurrent(&credentials);
    VQAlertService::setCurrent(&alerts);
    VQReachability::setCurrent(&reachability);
    AppDelegate::wireSession();

    ASSERT_TRUE(stack.start()) << stack.errorString().toStdString();
    ASSERT_TRUE(stack.addUser({kMe, kPhone, kPassword, QStringLiteral("小明")}));
    ASSERT_TRUE(stack.addUser({kBob, QStringLiteral("13800000002"), kPassword, QStringLiteral("小红")}));
    stack.model().makeFriends(kMe, kBob);

    // What a profile pointed at this service holds: the server list, the XMPP port and CA.
    ASSERT_TRUE(QDir().mkpath(VQPaths::documents()));
    QFile list(versionManage::serverListPath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
                              "  <string>%1</string>\n</array>\n</plist>\n")
                   .arg(stack.api().apiUrl())
                   .toUtf8());
    list.close();
    VQUserDefaults& defaults = VQUserDefaults::standard();
    defaults.setObject(VQXmppSettingsKey::port, stack.prosody().port());
    defaults.setObject(VQXmppSettingsKey::caCertificates, stack.prosody().caCertificateFile());
    // A session saved by an earlier sign-in.
    defaults.setObject(VQDefaultsKey::myUserLoginName, kPhone);
    credentials.writeItem(VQServer::kMyUserPassword, kPassword);
  }
  void TearDown() override {
    app.reset();
    VQResetHooks::runAll();
    VQSessionControl::setProvider(nullptr);
    VQScheduler::setCurrent(nullptr);
    VQClock::setCurrent(nullptr);
  }
  void launch() {
    app = std::make_unique<AppDelegate>();
    app->window()->show();
    QApplication::setActiveWindow(app->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    app->applicationDidFinishLaunching();
  }
  static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 15000); }
  static VQWaitView* overlay() { return VQWaitView::sharedInstance(); }

  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  VQMemoryCredentialStore credentials;
  RecordingAlertService alerts;
  ManualReachability reachability;
  ServiceStack stack;
  std::unique_ptr<AppDelegate> app;
};

TEST_F(SignInScenarioTest, TheSavedUserSignsInAndTheSessionComesOnlineASecondLater) {
  launch();
  VQLoginViewController* login = app->loginVC();
  EXPECT_EQ(login->telePhone()->text(), kPhone);
  EXPECT_EQ(login->passworld()->text(), kPassword);

  stack.api().script("config", FakeApiScript::modelAfter(-1));
  stack.api().script("user/login", FakeApiScript::modelAfter(-1));
  QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
  const QString tip = VQConstant::L(QStringLiteral("VQ_Logining"));
  for (const char* path : {"config", "user/login"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(waitFor([&] { return stack.api().heldCount() == 1 && stack.api().requestCount(path) == 1; }));
    EXPECT_TRUE(overlay()->isShown());
    EXPECT_EQ(overlay()->parentWidget(), app->window()->contentView());
    EXPECT_EQ(overlay()->tipLabel()->text(), tip);
    stack.api().releaseHeld();
  }

  VQMainViewController* main = app->mainVC();
  ASSERT_TRUE(waitFor([&] { return main->isViewLoaded(); }));
  EXPECT_FALSE(overlay()->isShown());
  EXPECT_EQ(app->window()->contentView()->size(), QSize(830, 630));
  EXPECT_EQ(app->window()->minimumSize(), QSize(830, 520));
  EXPECT_EQ(main->geometry(), app->window()->contentView()->rect());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(login->isVisible());
  EXPECT_EQ(main->showType(), VQShowTypeMessage);
  EXPECT_EQ(main->chatVC()->objectName(), QStringLiteral("VQChatViewController"));
  EXPECT_EQ(main->name()->text(), QStringLiteral("小明"));
  // The configuration came from the service: its XMPP domain is the stack's.
  EXPECT_EQ(app->config()->XMPPDomain(), stack.prosody().domain());

  // The first sign-in on this machine has no local friends: the server's list is fetched.
  ASSERT_TRUE(waitFor([&] { return !main->isSynchronizingFriends(); }));
  EXPECT_EQ(stack.api().requestCount("friends/attention/list"), 1);
  EXPECT_TRUE(VQUserObject::sharedInstance()->getUserById(QString::number(kBob)));

  // The XMPP login waits its second.
  EXPECT_EQ(main->xmppStatusColor(), VQMainViewController::kOfflineColor);
  scheduler.advance(VQTimers::kXmppLoginDelayMs - 1);
  EXPECT_EQ(VQXMPP::sharedInstance().isLogined(), VQLoginStateOffline);
  scheduler.advance(1);
  ASSERT_TRUE(waitFor([&] { return main->xmppStatusColor() == VQMainViewController::kOnlineColor; }))
      << stack.prosody().logText().right(1500).toStdString();
  EXPECT_EQ(VQXMPP::sharedInstance().isLogined(), VQLoginStateOnline);
  EXPECT_TRUE(alerts.alerts.empty()) << alerts.texts().join('|').toStdString();
}

TEST_F(SignInScenarioTest, AFirstLaunchSignsInAndTheNextLaunchFindsTheFormFilled) {
  VQUserDefaults::standard().removeObjectForKey(VQDefaultsKey::myUserLoginName);
  credentials.removeItem(VQServer::kMyUserPassword);
  launch();
  VQLoginViewController* login = app->loginVC();
  EXPECT_TRUE(login->telePhone()->text().isEmpty());
  EXPECT_TRUE(login->passworld()->text().isEmpty());
  QTest::keyClicks(login->telePhone(), kPhone);
  QTest::keyClicks(login->passworld(), kPassword);
  QTest::keyClick(login->passworld(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return app->mainVC()->isViewLoaded(); }));

  app.reset();
  VQResetHooks::runAll();  // a new run: nothing of the old one in memory
  launch();
  EXPECT_EQ(app->loginVC()->telePhone()->text(), kPhone);
  EXPECT_EQ(app->loginVC()->passworld()->text(), kPassword);
}
}  // namespace
