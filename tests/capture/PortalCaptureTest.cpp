// The capture in a Wayland session: the screenshot comes from the desktop portal, asked over a
// private session bus of the test's own (dbus-daemon) where a small fake portal answers the way
// the desktop's does: a request object whose Response signal names a PNG file.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "CaptureWindow.h"
#include "FakeScreenshotPortal.h"
#include "RecordingDoubles.h"
#include "VQScreenCapture.h"
#include "VQScreenshotPortal.h"

namespace {

// Stands in for a Wayland session: a dbus-daemon child process is the bus, and two named
// connections join it, one handed to VQScreenCapture as the client and one on which offerPortal
// registers the fake portal. A test first decides whether a portal is there, then calls
// VQScreenCapture::start() and lets the event loop run until the portal's call count, the alerts
// or the window's visibility shows the outcome. The capture window, the portal bus and
// XDG_SESSION_TYPE are shared by the whole process, so SetUp and TearDown bring them back to a
// known state around each test.
class PortalCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps installs dbus)";
    // --nofork keeps the daemon as this QProcess's direct child, so that the kill in TearDown
    // reaches it.
    bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus_.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus_.canReadLine(); }, 10000));
    address_ = QString::fromLocal8Bit(bus_.readLine()).trimmed();
    oldSession_ = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    VQAlertService::setCurrent(&alerts);
    VQScreenCapture::setPortalBus(QDBusConnection::connectToBus(address_, QStringLiteral("vq-capture-client")));
    CaptureWindow::shareInsatnce().hide();
  }
  void TearDown() override {
    CaptureWindow::shareInsatnce().hide();
    VQScreenCapture::setPortalBus(QDBusConnection(QString()));
    // An empty address means SetUp ended before it connected anything. Otherwise both names must
    // be dropped: connectToBus hands back an existing connection of the same name, and the next
    // test would get the old daemon's instead of its own.
    if (!address_.isEmpty()) {
      QDBusConnection::disconnectFromBus(QStringLiteral("vq-capture-portal"));
      QDBusConnection::disconnectFromBus(QStringLiteral("vq-capture-client"));
    }
    if (oldSession_.isNull())
      qunsetenv("XDG_SESSION_TYPE");
    else
      qputenv("XDG_SESSION_TYPE", oldSession_);
    bus_.kill();
    bus_.waitForFinished();
  }
  // The desktop's portal on the private bus, answering with picture (written as a PNG).
  FakeScreenshotPortal* offerPortal(const QImage& picture) {
    const QString file = dir_.filePath(QStringLiteral("Screenshot.png"));
    EXPECT_TRUE(picture.save(file));
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("vq-capture-portal"));
    portal_ = std::make_unique<FakeScreenshotPortal>(bus, file);
    // The object goes on the bus before the service name is claimed, so a client that sees the
    // name can already call Screenshot().
    EXPECT_TRUE(bus.registerObject(VQScreenshotPortal::kPath, portal_.get(), QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(bus.registerService(VQScreenshotPortal::kService));
    return portal_.get();
  }

  RecordingAlertService alerts;
  QTemporaryDir dir_;

 private:
  QProcess bus_;
  QString address_;
  QByteArray oldSession_;
  std::unique_ptr<FakeScreenshotPortal> portal_;
};

TEST_F(PortalCaptureTest, TheDesktopsScreenshotOpensTheCaptureWithoutAWindowList) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  QImage picture(screen, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  FakeScreenshotPortal* portal = offerPortal(picture);
  ASSERT_TRUE(VQScreenCapture::available());
  ASSERT_TRUE(VQScreenCapture::start());
  // The portal sends its Response from a timer, so the window can open only once the event loop
  // has run.
  ASSERT_TRUE(QTest::qWaitFor([] { return CaptureWindow::shareInsatnce().isVisible(); }, 10000));
  EXPECT_EQ(portal->calls, 1);
  EXPECT_EQ(portal->lastOptions.value(QStringLiteral("interactive")).toBool(), false);
  const QImage& shown = CaptureWindow::shareInsatnce().originImage();
  EXPECT_EQ(shown.size(), screen);
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(10, 200, 30));
  EXPECT_TRUE(CaptureWindow::shareInsatnce().logic().windows().isEmpty()) << "no window to highlight";
  EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(PortalCaptureTest, ACancelByTheUserOpensNothingAndSaysNothingAFailureTellsTheUser) {
  FakeScreenshotPortal* portal = offerPortal(QImage(8, 8, QImage::Format_RGB32));
  portal->code = 1;
  ASSERT_TRUE(VQScreenCapture::start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return portal->calls == 1; }, 10000));
  // A second press asks again only once the first request is answered; its failure is the only
  // alert, so the cancel before it said nothing.
  portal->code = 2;
  // Every poll calls start() again. While the first request is open the count stays at 1; the
  // first call after its answer makes it 2 and ends the loop.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        VQScreenCapture::start();
        return portal->calls == 2;
      },
      10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.alerts.empty(); }, 10000));
  EXPECT_EQ(portal->calls, 2);
  EXPECT_EQ(alerts.texts(), QStringList{CaptureWindow::unavailableText()});
  EXPECT_FALSE(CaptureWindow::shareInsatnce().isVisible());
}

TEST_F(PortalCaptureTest, AWaylandDesktopWithoutThePortalTellsTheUser) {
  // Without offerPortal the bus is running but nobody owns the portal's name. The alert is there
  // as soon as start() returns, so nothing is waited for.
  EXPECT_FALSE(VQScreenCapture::available());
  EXPECT_FALSE(VQScreenCapture::start());
  EXPECT_EQ(alerts.texts(), QStringList{CaptureWindow::unavailableText()});
}

}  // namespace
