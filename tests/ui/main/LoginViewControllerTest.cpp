#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

#include "ScreenFixture.h"
#include "VQConstant.h"
#include "VQLoginViewController.h"
#include "VQMainViewController.h"
#include "VQOverlayHost.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQWaitView.h"
#include "md5.h"
#include "versionManage.h"

namespace {
class LoginViewControllerTest : public ScreenFixture {
 protected:
  void TearDown() override {
    login.reset();
    main.reset();
    ScreenFixture::TearDown();
  }
  // The window as the launch leaves it: the form pinned to the content, the main view made.
  VQLoginViewController& open() {
    main = std::make_unique<VQMainViewController>();
    VQMainViewHost::setCurrent(main.get());
    login = std::make_unique<VQLoginViewController>(main.get());
    VQOverlayHost::cover(window->contentView(), login->view());
    return *login;
  }
  void type(const QString& phone, const QString& password) {
    login->telePhone()->setText(phone);
    login->passworld()->setText(password);
  }
  bool formShown() const { return login->parentWidget() == window->contentView() && login->isVisible(); }
  static VQWaitView* overlay() { return VQWaitView::sharedInstance(); }
  std::unique_ptr<VQMainViewController> main;
  std::unique_ptr<VQLoginViewController> login;
};

TEST_F(LoginViewControllerTest, AFirstLaunchShowsAnEmptyFormWithTheBlueButton) {
  VQLoginViewController& l = open();
  EXPECT_TRUE(l.telePhone()->text().isEmpty());
  EXPECT_TRUE(l.passworld()->text().isEmpty());
  EXPECT_EQ(l.passworld()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(l.loginBtn()->textColor(), QColor(Qt::white));
  EXPECT_EQ(l.geometry(), window->contentView()->rect());
}

TEST_F(LoginViewControllerTest, TheSavedSessionIsPrefilled) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserLoginName, kPhone);
  credentials.writeItem(VQServer::kMyUserPassword, kPassword);
  VQLoginViewController& l = open();
  EXPECT_EQ(l.telePhone()->text(), kPhone);
  EXPECT_EQ(l.passworld()->text(), kPassword);
}

TEST_F(LoginViewControllerTest, SignsInThroughConfigThenLoginUnderTheBusyOverlayAndPutsTheMainViewInPlace) {
  VQLoginViewController& l = open();
  type(kPhone, kPassword);
  api.script("config", FakeApiScript::modelAfter(-1));
  api.script("user/login", FakeApiScript::modelAfter(-1));
  click(l.loginBtn());

  const QString tip = VQConstant::L(QStringLiteral("VQ_Logining"));
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  EXPECT_EQ(api.requestCount("user/login"), 0);
  EXPECT_TRUE(overlay()->isShown());
  EXPECT_EQ(overlay()->tipLabel()->text(), tip);
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1 && api.requestCount("user/login") == 1; }));
  EXPECT_TRUE(overlay()->isShown());
  EXPECT_EQ(overlay()->tipLabel()->text(), tip);
  EXPECT_EQ(api.lastRequest("user/login")->field("telephone"), md5(kPhone));
  EXPECT_EQ(api.lastRequest("user/login")->field("password"), md5(kPassword));
  EXPECT_FALSE(main->isViewLoaded());
  api.releaseHeld();

  ASSERT_TRUE(waitFor([&] { return main->isViewLoaded(); }));
  EXPECT_FALSE(overlay()->isShown());
  EXPECT_FALSE(l.isSigningIn());
  EXPECT_EQ(window->contentView()->size(), QSize(830, 630));
  EXPECT_EQ(window->minimumSize(), QSize(830, 520));
  EXPECT_TRUE(window->isResizable());
  EXPECT_TRUE(window->isTitleHidden());
  EXPECT_TRUE(window->windowTitle().isEmpty());
  EXPECT_EQ(main->parentWidget(), window->contentView());
  EXPECT_EQ(main->geometry(), window->contentView()->rect());
  EXPECT_EQ(main->showType(), VQShowTypeMessage);
  EXPECT_EQ(l.parentWidget(), nullptr);
  EXPECT_FALSE(l.isVisible());
  // The session is kept for the next launch; the XMPP login waits for its second.
  EXPECT_EQ(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserLoginName), kPhone);
  EXPECT_EQ(credentials.readItem(VQServer::kMyUserPassword).value_or(QString()), kPassword);
  EXPECT_TRUE(VQServer::current().isLogin());
  EXPECT_EQ(VQServer::current().myself()->userId, QString::number(kMe));
  EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(LoginViewControllerTest, OneSignInAtATimeWhateverIsPressed) {
  VQLoginViewController& l = open();
  type(kPhone, kPassword);
  api.script("config", FakeApiScript::modelAfter(-1));
  click(l.loginBtn());
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  // The overlay swallows clicks, but keys still reach the fields and a click can come by code.
  QTest::keyClick(l.passworld(), Qt::Key_Return);
  QTest::keyClick(l.telePhone(), Qt::Key_Enter);
  l.loginBtn()->click();
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return main->isViewLoaded(); }));
  EXPECT_EQ(api.requestCount("config"), 1);
  EXPECT_EQ(api.requestCount("user/login"), 1);
}

TEST_F(LoginViewControllerTest, ReturnInAFieldSignsIn) {
  VQLoginViewController& l = open();
  type(kPhone, kPassword);
  QTest::keyClick(l.passworld(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return main->isViewLoaded(); }));
}

TEST_F(LoginViewControllerTest, AFailureKeepsTheFormAsTypedWithTheAlertAndASecondPressSignsIn) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/api/").arg(closed.serverPort());
  closed.close();

  struct Case {
    const char* name;
    QString phone, password;
    QString path;                 // the path scripted; empty: none
    FakeApiScript script;
    bool closedPort;
    QString alert;                // the whole text, or its start for the network alert
    int loginRequests;            // "user/login" requests of the failed chain
  };
  const Case cases[] = {
      {"server message", kPhone, QStringLiteral("wrong"), {}, {}, false, QStringLiteral("wrong telephone or password"), 1},
      {"empty fields", {}, {}, {}, {}, false, QStringLiteral("wrong telephone or password"), 1},
      {"no message", kPhone, kPassword, QStringLiteral("config"), FakeApiScript::envelope(0), false,
       VQConstant::L(QStringLiteral("VQServer_Error")), 0},
      {"html", kPhone, kPassword, QStringLiteral("user/login"), FakeApiScript::raw("<html>busy</html>", "text/html"), false,
       VQConstant::L(QStringLiteral("VQServer_ErrorSever")), 1},
      {"closed port", kPhone, kPassword, {}, {}, true, VQConstant::L(QStringLiteral("VQServer_ErrorNetwork")), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.alerts.clear();
    api.clearRequests();
    api.clearScripts();
    VQLoginViewController& l = open();
    type(c.phone, c.password);
    if (!c.path.isEmpty()) api.script(c.path, c.script);
    versionManage::current().setApiUrl(c.closedPort ? closedUrl : api.apiUrl());
    click(l.loginBtn());
    ASSERT_TRUE(waitFor([&] { return !l.isSigningIn(); }));

    ASSERT_EQ(alerts.alerts.size(), 1u);
    if (c.closedPort) {
      EXPECT_TRUE(alerts.alerts[0].text.startsWith(c.alert)) << alerts.alerts[0].text.toStdString();
    } else {
      EXPECT_EQ(alerts.alerts[0].text, c.alert);
    }
    EXPECT_EQ(api.requestCount("config"), c.closedPort ? 0 : 1);
    EXPECT_EQ(api.requestCount("user/login"), c.loginRequests);
    EXPECT_FALSE(overlay()->isShown());
    EXPECT_TRUE(formShown());
    EXPECT_EQ(l.telePhone()->text(), c.phone);
    EXPECT_EQ(l.passworld()->text(), c.password);
    EXPECT_FALSE(main->isViewLoaded());

    api.clearScripts();
    versionManage::current().setApiUrl(api.apiUrl());
    type(kPhone, kPassword);
    click(l.loginBtn());
    ASSERT_TRUE(waitFor([&] { return main->isViewLoaded(); }));
    EXPECT_FALSE(formShown());
    EXPECT_EQ(alerts.alerts.size(), 1u);
  }
}
}  // namespace
