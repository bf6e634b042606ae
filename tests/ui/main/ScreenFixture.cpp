/*
 * Builds and takes down what the screen tests share: service doubles made current, a fake API with
 * one user, and an active main window. The doubles go in before the window is made, and the window
 * and session go before the scheduler and clock are withdrawn.
 */
#include "ScreenFixture.h"

#include <QApplication>

#include "VQAlertService.h"
#include "VQResetHooks.h"
#include "VQServer.h"
#include "VQStandInScreenFactory.h"
#include "VQUserDefaults.h"
#include "versionManage.h"

void ScreenFixture::SetUp() {
  VQClock::setCurrent(&clock);
  VQScheduler::setCurrent(&scheduler);
  VQCredentialStore::setCurrent(&credentials);
  VQAlertService::setCurrent(&alerts);
  // The panes the screens under test make are recording stand-ins unless a test installs others.
  VQStandInScreenFactory::installAsDefault();
  ASSERT_TRUE(api.listen());
  api.model().addUser({kMe, kPhone, kPassword, QStringLiteral("小明")});
  versionManage::current().setApiUrl(api.apiUrl());
  window = std::make_unique<CustomWindow>();
  window->show();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void ScreenFixture::TearDown() {
  window.reset();
  // Whatever the test made (the session, the API client) goes while its scheduler is current.
  VQResetHooks::runAll();
  VQScheduler::setCurrent(nullptr);
  VQClock::setCurrent(nullptr);
}

void ScreenFixture::addUser(qint64 id, const QString& nickname) {
  // Pads the id with zeros to eight digits to form an eleven-digit phone number: 100002 gives
  // 13900100002.
  api.model().addUser({id, QStringLiteral("139%1").arg(id, 8, 10, QLatin1Char('0')), kPassword, nickname});
}

// The user must already be in the fake, since its record is dereferenced for the nickname and
// password.
void ScreenFixture::signIn(qint64 userId) {
  VQServer& server = VQServer::current();
  const QString id = QString::number(userId);
  server.setAccess_token(api.model().issueToken(userId));
  server.setIsLogin(true);
  server.myself()->userId = id;
  server.myself()->userNickname = api.model().user(userId)->nickname;
  server.myself()->password = api.model().user(userId)->password;
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, id);
}

// A failed assertion returns from click() alone; the calling test runs on.
void ScreenFixture::click(QWidget* widget) {
  ASSERT_TRUE(widget);
  ASSERT_TRUE(widget->isVisible());
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
