// The capture window with an injected screenshot (offscreen), and under a real X server (Xvfb)
// with a real window to pick.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "CaptureWindow.h"
#include "NotificationSpy.h"
#include "RecordingDoubles.h"

namespace {
// Delivers a hand-built mouse event synchronously, so a test can check the window's state on the
// next line. A move carries Qt::NoButton as its own button, while a press or release carries the
// left one. The buttons argument is the set still held after the event, which is why a release has
// to pass Qt::NoButton.
void send(QWidget* w, QEvent::Type type, const QPointF& p, Qt::MouseButtons buttons) {
  QMouseEvent e(type, p, w->mapToGlobal(p.toPoint()), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// Presses, moves through the midpoint, moves to the end and releases there. From (100, 80) to
// (400, 280) the first move lands on (250, 180), so the window sees a drag that grows in steps and
// not a single jump.
void drag(QWidget* w, const QPointF& from, const QPointF& to) {
  send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  send(w, QEvent::MouseMove, to, Qt::LeftButton);
  send(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}
// Red must lead both green and blue by more than 80. No background from screenshot() passes: the
// gradient holds more blue than red, and the block's white and dark grey have nearly equal
// channels.
bool reddish(const QColor& c) { return c.red() > 140 && c.red() - c.green() > 80 && c.red() - c.blue() > 80; }
// Compares each channel on its own and counts a difference equal to the tolerance as near.
bool near(const QColor& a, const QColor& b, int tolerance = 12) {
  return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
         qAbs(a.blue() - b.blue()) <= tolerance;
}
// A screen with something to look at: a soft gradient and a window-like block.
QImage screenshot(const QSize& size) {
  // RGB32 has no alpha, so a pixel read back from a crop can be compared directly with the one
  // painted here.
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, QColor(120, 170, 220));
  g.setColorAt(1, QColor(200, 220, 240));
  p.fillRect(image.rect(), g);
  p.fillRect(QRect(60, 60, 360, 260), QColor(250, 250, 250));
  p.fillRect(QRect(60, 60, 360, 28), QColor(60, 60, 70));
  p.setPen(Qt::black);
  p.drawText(QRect(80, 100, 320, 40), QStringLiteral("Hello from the conversation"));
  return image;
}

// The capture window is a single shared instance that outlives each test, so TearDown hides it
// even when a test stopped at a failed assertion. The picture handed to it stays in shot, where a
// test can look up what a pasted pixel should be.
class CaptureWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { CaptureWindow::shareInsatnce().hide(); }
  CaptureWindow& start() {
    CaptureWindow& w = CaptureWindow::shareInsatnce();
    // Sized like the primary screen, because the window covers that screen and the tests use one
    // set of coordinates for the mouse, the selection and the picture's pixels.
    shot = screenshot(QGuiApplication::primaryScreen()->geometry().size());
    // The one window offered for picking is the light block that screenshot() paints at the same
    // place.
    w.captureScreen(shot, {QRect(60, 60, 360, 260)});
    return w;
  }
  QImage shot;
};
}  // namespace

TEST_F(CaptureWindowTest, ADraggedRectangleWithAnEllipseGoesToTheClipboardWithRedMarksAndNoFrame) {
  NotificationSpy spy({CaptureWindow::kScreenCaptureOk});
  CaptureWindow& w = start();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->geometry());
  // Spans 300 by 200, the size the pasted picture must have later.
  drag(&w, QPointF(100, 80), QPointF(400, 280));
  ASSERT_EQ(w.logic().state(), CaptureLogic::kSelected);
  ASSERT_NE(w.okButton(), nullptr);
  // The toolbar hangs from the selection's bottom edge at y 280 and ends at its right edge: OK
  // starts at 400 - 32 = 368, and the rectangle button, 128 left of that edge, at 272.
  EXPECT_EQ(w.okButton()->pos(), QPoint(368, 280));
  EXPECT_EQ(w.rectButton()->pos(), QPoint(272, 280));

  w.ellipseButton()->click();
  drag(&w, QPointF(150, 120), QPointF(350, 240));
  // Saves a picture of the window only when the variable names a directory; an ordinary run writes
  // nothing.
  const QByteArray dir = qgetenv("VQ_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/capture.png"));
  RecordingAlertService alerts;
  // The recorder is a local object, so it is unregistered right after the click and before it goes
  // out of scope. What it recorded can still be read below.
  VQAlertService::setCurrent(&alerts);
  w.okButton()->click();
  VQAlertService::setCurrent(nullptr);

  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(spy.count(CaptureWindow::kScreenCaptureOk), 1);
  ASSERT_EQ(alerts.alerts.size(), 1u) << "the user is told the picture was copied";
  EXPECT_EQ(alerts.alerts[0].text, QString::fromUtf8(CaptureWindow::kCopiedTip));
  const QImage pasted = QApplication::clipboard()->image();
  ASSERT_EQ(pasted.size(), QSize(300, 200));
  // The ellipse's leftmost point lies at (150, 180) on the screen: (50, 100) in the crop.
  bool red = false;
  // The outline may fall on a pixel column next to the computed one, so one reddish pixel among
  // the three neighbours is enough.
  for (int dx = -1; dx <= 1; ++dx) red = red || reddish(pasted.pixelColor(50 + dx, 100));
  EXPECT_TRUE(red) << pasted.pixelColor(50, 100).name().toStdString();
  // Its inside and the crop's edges are the screen as it was: no outline, no handles.
  EXPECT_TRUE(near(pasted.pixelColor(150, 100), shot.pixelColor(250, 180)));
  // These points lie where the selection's handles and frame would be drawn. In a crop of 300 by
  // 200 the last pixel is (299, 199), and adding (100, 80) leads back to the same spot in the
  // screenshot.
  for (const QPoint& edge : {QPoint(0, 0), QPoint(150, 0), QPoint(299, 199), QPoint(0, 100), QPoint(299, 100)})
    EXPECT_TRUE(near(pasted.pixelColor(edge), shot.pixelColor(edge + QPoint(100, 80))))
        << edge.x() << "," << edge.y() << " " << pasted.pixelColor(edge).name().toStdString();
}

TEST_F(CaptureWindowTest, EscapeHidesAndLeavesTheClipboardAsItWas) {
  QApplication::clipboard()->setText(QStringLiteral("keep me"));
  CaptureWindow& w = start();
  drag(&w, QPointF(100, 80), QPointF(400, 280));
  // Only the release of the key is sent, so it must be enough to close the capture without a press
  // before it.
  QTest::keyRelease(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep me"));
  // Cancel likewise; and OK on a selection without area keeps the capture open.
  start();
  // start() hands out the same shared instance again, so w still refers to the window that was
  // just reopened.
  drag(&w, QPointF(100, 80), QPointF(400, 280));
  w.cancelButton()->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("keep me"));
}

TEST_F(CaptureWindowTest, OkWithoutAreaKeepsTheCaptureOpen) {
  CaptureWindow& w = start();
  drag(&w, QPointF(100, 80), QPointF(400, 280));
  // The right handle dragged onto the left edge.
  drag(&w, QPointF(400, 180), QPointF(100, 180));
  // The handle at (400, 180) went to x 100, where the left edge is, so the width is 0. Without
  // this check onOK() might run on a selection that has an area and the test would prove nothing.
  ASSERT_FALSE(w.logic().canFinish());
  // Set after the drags and just before onOK(), so the text can only survive if onOK() itself
  // writes nothing.
  QApplication::clipboard()->setText(QStringLiteral("unchanged"));
  w.onOK();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("unchanged"));
}

// Under Xvfb: run by the test below in a process of its own on a real X server.
TEST(CaptureX11, AWindowUnderThePointerIsHighlightedPickedAndPasted) {
  // An ordinary run skips here; the child process started by UnderXvfb has the variable set and
  // goes on.
  if (qgetenv("VQ_CAPTURE_X11") != "1") GTEST_SKIP() << "runs under Xvfb, started by CaptureX11.UnderXvfb";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  ASSERT_TRUE(CaptureWindow::isAvailable());
  // Without a frame the window's outer rectangle equals its geometry, so the highlight can be
  // compared with exactly (200, 150, 300, 200).
  QWidget target(nullptr, Qt::Window | Qt::FramelessWindowHint);
  QImage pattern(300, 200, QImage::Format_RGB32);
  // Squares of 20 pixels alternate by the parity of column plus row: (30, 10) gives 1 + 0, odd, so
  // magenta, and (150, 110) gives 7 + 5, even, so green.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) pattern.setPixelColor(x, y, ((x / 20 + y / 20) % 2) ? QColor(230, 30, 180) : QColor(30, 200, 90));
  QPalette palette;
  palette.setBrush(QPalette::Window, QBrush(pattern));
  target.setPalette(palette);
  target.setAutoFillBackground(true);
  target.setGeometry(200, 150, 300, 200);
  target.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
  QTest::qWait(200);  // the X server draws it
  QCursor::setPos(250, 200);

  CaptureWindow& w = CaptureWindow::shareInsatnce();
  // Called without a picture or window list, so both have to come from the running X server.
  w.captureScreen();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  send(&w, QEvent::MouseMove, QPointF(260, 210), Qt::NoButton);
  EXPECT_EQ(w.logic().shownRect(), QRectF(200, 150, 300, 200));
  // Press and release at one point make a drag without size, which keeps the highlighted window as
  // the selection.
  send(&w, QEvent::MouseButtonPress, QPointF(260, 210), Qt::LeftButton);
  send(&w, QEvent::MouseButtonRelease, QPointF(260, 210), Qt::NoButton);
  EXPECT_EQ(w.logic().selection(), QRectF(200, 150, 300, 200));
  w.okButton()->click();
  const QImage pasted = QApplication::clipboard()->image();
  ASSERT_EQ(pasted.size(), QSize(300, 200));
  // Each point is the middle of a square, 10 pixels from its edges, and the two colours differ by
  // far more than the wider tolerance of 24, so a shifted crop or a wrong window would show.
  for (const QPoint& p : {QPoint(10, 10), QPoint(30, 10), QPoint(150, 110), QPoint(290, 190)})
    EXPECT_TRUE(near(pasted.pixelColor(p), pattern.pixelColor(p), 24))
        << p.x() << "," << p.y() << " " << pasted.pixelColor(p).name().toStdString();
}

// Starts this same test binary again under xvfb-run, limited to the test above, and judges it by
// exit code and output. It skips itself inside the child and on machines without xvfb-run.
TEST(CaptureX11, UnderXvfb) {
  if (qgetenv("VQ_CAPTURE_X11") == "1") GTEST_SKIP();
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
  QProcess run;
  // Extends the inherited environment, so the child keeps settings such as PATH and gains just the
  // one variable.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VQ_CAPTURE_X11"), QStringLiteral("1"));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  // With -a xvfb-run looks for a free display number, so parallel runs don't collide. The
  // -platform argument makes the child use xcb whatever platform this process runs on.
  run.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("-platform"), QStringLiteral("xcb"),
                   QStringLiteral("--gtest_filter=CaptureX11.AWindowUnderThePointerIsHighlightedPickedAndPasted")});
  ASSERT_TRUE(run.waitForFinished(60000));
  const QString out = QString::fromUtf8(run.readAll());
  EXPECT_EQ(run.exitCode(), 0) << out.right(3000).toStdString();
  // The exit code alone isn't enough: googletest also returns 0 when the test was skipped or the
  // filter matched nothing, but then it doesn't report one passed test.
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.right(3000).toStdString();
}
