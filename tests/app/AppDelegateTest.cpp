#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <SQLiteCpp/Database.h>
#include <QRegularExpression>

#include "AppDelegate.h"
#include "ManualReachability.h"
#include "RecordingDoubles.h"
#include "VQConstant.h"
#include "VQMainViewHost.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQReachability.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "roomData.h"
#include "versionManage.h"

namespace {
class RecordingSession : public VQSessionControl {
 public:
  void login() override { ++logins; }
  void cancelReconnect() override { ++cancels; }
  int logins = 0;
  int cancels = 0;
};

class AppDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VQReachability::setCurrent(&reachability);
    VQAlertService::setCurrent(&alerts);
    VQSessionControl::setProvider([this] {
      ++sessionAsks;
      return &session;
    });
  }
  ManualReachability reachability;
  RecordingAlertService alerts;
  RecordingSession session;
  int sessionAsks = 0;
};
}  // namespace

TEST_F(AppDelegateTest, LaunchMakesAndInstallsTheSharedObjectsAndStartsMonitoringOnceFromTheEventLoop) {
  AppDelegate app;
  EXPECT_EQ(AppDelegate::shared(), &app);
  app.applicationDidFinishLaunching();
  ASSERT_NE(app.vqServer(), nullptr);
  ASSERT_NE(app.config(), nullptr);
  EXPECT_EQ(app.vqConstant(), &VQConstant::sharedInstance());
  EXPECT_EQ(&VQServer::current(), app.vqServer());
  EXPECT_EQ(&versionManage::current(), app.config());
  EXPECT_FALSE(app.vqServer()->isLogin());
  EXPECT_EQ(reachability.starts, 0);  // behind the window, from the event loop
  QCoreApplication::processEvents();
  EXPECT_EQ(reachability.starts, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(reachability.starts, 1);
  EXPECT_EQ(sessionAsks, 0);  // the session is not made at launch
}

TEST_F(AppDelegateTest, LaunchGivesTheModelTheShippedPicturesForGroupAvatars) {
  AppDelegate app;
  app.applicationDidFinishLaunching();
  for (const QString& name : {QString("groupImage"), QString("userhead")})
    EXPECT_FALSE(roomData::namedImage(name).isNull()) << name.toStdString();
}

TEST_F(AppDelegateTest, LaunchFillsTheWindowWithTheSignInFormAndMakesTheScreensOfTheRun) {
  AppDelegate app;
  ASSERT_NE(app.window(), nullptr);
  EXPECT_EQ(app.mainVC(), nullptr);
  app.window()->show();
  app.applicationDidFinishLaunching();
  EXPECT_TRUE(app.window()->isTitleHidden());
  ASSERT_NE(app.loginVC(), nullptr);
  EXPECT_TRUE(app.loginVC()->isViewLoaded());
  EXPECT_EQ(VQOverlayHost::hostOf(app.loginVC()), app.window()->contentView());
  EXPECT_EQ(app.loginVC()->geometry(), app.window()->contentView()->rect());
  // The main view waits for the first sign-in.
  ASSERT_NE(app.mainVC(), nullptr);
  EXPECT_FALSE(app.mainVC()->isViewLoaded());
  // It is where every screen finds the main view and the chosen tab.
  EXPECT_EQ(VQMainViewHost::current(), static_cast<VQMainViewHost*>(app.mainVC()));
  ASSERT_NE(app.faceVC(), nullptr);
  EXPECT_EQ(app.faceVC()->objectName(), QStringLiteral("FaceViewController"));
  // The call coordinator hears every announced message from launch on.
  ASSERT_NE(app.vqMeeting(), nullptr);
  EXPECT_EQ(VQNotificationCenter::defaultCenter().observerCount(VQNote::xmppNewMsgNotifaction), 1);
  EXPECT_EQ(VQNotificationCenter::defaultCenter().observerCount(VQNote::kCallAnswerNotification), 1);
}

TEST_F(AppDelegateTest, ReopeningBringsBackAHiddenWindowOnly) {
  AppDelegate app;
  app.applicationDidFinishLaunching();
  EXPECT_TRUE(app.applicationShouldHandleReopen(false));
  EXPECT_TRUE(app.window()->isVisible());
  EXPECT_FALSE(app.applicationShouldHandleReopen(true));
  EXPECT_TRUE(app.window()->isVisible());
}

TEST_F(AppDelegateTest, LosingTheNetworkStopsTheRetryAndShowsTheNetworkAlertEveryTime) {
  AppDelegate app;
  app.applicationDidFinishLaunching();
  QCoreApplication::processEvents();  // monitoring starts from the event loop
  reachability.report(VQReachability::Status::NotReachable);
  reachability.report(VQReachability::Status::Reachable);
  reachability.report(VQReachability::Status::NotReachable);
  EXPECT_EQ(session.cancels, 2);
  EXPECT_EQ(alerts.texts(), QStringList({VQConstant::L("VQ_NetWorkError"), VQConstant::L("VQ_NetWorkError")}));
  EXPECT_EQ(session.logins, 0);  // back before any sign-in: nothing
}

TEST_F(AppDelegateTest, NetworkBackAfterSignInAsksTheSessionToLogIn) {
  AppDelegate app;
  app.applicationDidFinishLaunching();
  QCoreApplication::processEvents();  // monitoring starts from the event loop
  app.vqServer()->setIsLogin(true);
  reachability.report(VQReachability::Status::Reachable);
  reachability.report(VQReachability::Status::Unknown);
  EXPECT_EQ(session.logins, 2);
  EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(AppDelegateTest, ReachabilityWithoutAWiredSessionOnlyAlerts) {
  VQSessionControl::setProvider(nullptr);
  AppDelegate app;
  app.applicationDidFinishLaunching();
  QCoreApplication::processEvents();  // monitoring starts from the event loop
  app.vqServer()->setIsLogin(true);
  reachability.report(VQReachability::Status::NotReachable);
  reachability.report(VQReachability::Status::Reachable);
  EXPECT_EQ(alerts.alerts.size(), 1u);
}

TEST_F(AppDelegateTest, TwoButtonAlertRunsTheChosenActionAndAMissingOneOnlyCloses) {
  AppDelegate app;
  int first = 0, second = 0;
  app.showAlert("again?", "确定", [&] { ++first; }, "取消", [&] { ++second; });
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].buttons, QStringList({"确定", "取消"}));
  alerts.press(1);
  EXPECT_EQ(second, 1);
  alerts.press(0);
  EXPECT_EQ(first, 1);
  app.showAlert("again?", "确定", nullptr, "取消", nullptr);
  alerts.press(0);
  alerts.press(1);
  EXPECT_EQ(first + second, 2);
  app.showAlert("");
  EXPECT_EQ(alerts.alerts.back().text, "");
  EXPECT_TRUE(alerts.alerts.back().buttons.isEmpty());
}

TEST_F(AppDelegateTest, LaunchLoadsNeitherTheVideoNorTheCipherNorTheSecretServiceNorTheMultimediaLibraries) {
  // They are modules loaded on first use; a launch to the sign-in window uses none of them.
  const QStringList heavy = {"vqffmpeg.so",   "libavformat",      "vqcrypto.so",       "libcrypto.so",
                             "vqkeychain.so", "libsecret",        "vqmultimedia.so",   "libQt5Multimedia",
                             "libopencore-amrnb"};
  auto mapped = [&] {
    QFile maps(QStringLiteral("/proc/self/maps"));
    const QString text = maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
    QStringList found;
    for (const QString& name : heavy)
      if (text.contains(name)) found << name;
    return found;
  };
  // Only a module of ours brings them in at run time; without one loaded, any of them already
  // mapped is linked into the program.
  if (!mapped().filter(QRegularExpression(QStringLiteral("^vq.*\\.so$"))).isEmpty()) GTEST_SKIP() << "an earlier test of this process loaded a module";
  ASSERT_EQ(mapped(), QStringList()) << "linked into the program";
  AppDelegate app;
  app.installPlatformServices();
  app.applicationDidFinishLaunching();
  QCoreApplication::processEvents();
  EXPECT_EQ(mapped(), QStringList());
}

TEST_F(AppDelegateTest, TheRealMonitorReportsAStatusFromTheEventLoop) {
  VQReachability::setCurrent(nullptr);
  VQNetworkReachability real;
  int reports = 0;
  real.startMonitoring([&](VQReachability::Status) { ++reports; });
  EXPECT_EQ(reports, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(reports, 1);
  real.stopMonitoring();
}

TEST_F(AppDelegateTest, TheEndOfTheRunClosesTheUsersDatabaseSoTheFileAloneHoldsEveryRow) {
  AppDelegate app;
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("30000003"));
  SQLite::Database* db = VQUserDb::currentDb();
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(VQSql::exec(db, "CREATE TABLE t (x)"));
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(VQSql::exec(db, "INSERT INTO t VALUES (?)", {i}));
  app.applicationWillTerminate();
  // Only the file, copied away as a backup or a later check takes it: every row is in it.
  const QString path = VQUserDb::databasePath(QStringLiteral("30000003"));
  EXPECT_EQ(QFileInfo(path + "-wal").size(), 0);
  const QString copy = qEnvironmentVariable("XDG_CACHE_HOME") + "/alone.db";
  ASSERT_TRUE(QFile::copy(path, copy));
  SQLite::Database alone(copy.toStdString(), SQLite::OPEN_READONLY);
  SQLite::Statement count(alone, "SELECT count(*) FROM t");
  ASSERT_TRUE(count.executeStep());
  EXPECT_EQ(count.getColumn(0).getInt(), 50);
}

TEST_F(AppDelegateTest, TheMainWindowMarksAStoreThatTakesNoWritesUntilAWriteIsCommittedAgain) {
  AppDelegate app;
  app.window()->resize(900, 600);
  app.window()->show();
  auto* mark = app.window()->findChild<QLabel*>(QStringLiteral("storeWarningMark"));
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->isVisible());

  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("30000004"));
  SQLite::Database* db = VQUserDb::currentDb();
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(VQSql::exec(db, "CREATE TABLE t (x)"));
  // The file may not grow: a row that needs a page of its own fails as on a full disk.
  const qint64 pages = VQSql::scalar(db, "PRAGMA page_count").toLongLong();
  ASSERT_TRUE(VQSql::exec(db, QStringLiteral("PRAGMA max_page_count=%1").arg(pages)));
  const QString row(8000, 'x');
  EXPECT_FALSE(VQSql::exec(db, "INSERT INTO t VALUES (?)", {row}));
  EXPECT_FALSE(VQSql::exec(db, "INSERT INTO t VALUES (?)", {row}));
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->text(), VQConstant::L("VQStore_Mark"));
  EXPECT_EQ(mark->toolTip(), VQConstant::L("VQStore_DiskFull"));
  EXPECT_EQ(mark->accessibleName(), mark->text());
  EXPECT_TRUE(app.window()->rect().contains(mark->geometry()));
  // One alert for the whole failure, however many writes fail.
  EXPECT_EQ(alerts.texts(), QStringList{VQConstant::L("VQStore_DiskFull")});

  ASSERT_TRUE(VQSql::exec(db, "PRAGMA max_page_count=1073741823"));
  ASSERT_TRUE(VQSql::exec(db, "INSERT INTO t VALUES (?)", {row}));
  EXPECT_FALSE(mark->isVisible());
  app.applicationWillTerminate();
}
