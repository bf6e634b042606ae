// The capture window with an injected screenshot: dragging out an area, marking it and finishing
// puts exactly that area with its marks on the clipboard; cancelling leaves the clipboard alone.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QtMath>

#include <cmath>

#include <gtest/gtest.h>

#include "CaptureView.h"
#include "CaptureWindow.h"
#include "NotificationSpy.h"
#include "RecordingDoubles.h"
#include "VQNotificationNames.h"
#include "VQScreenCapture.h"

namespace {
const QColor kGrey(120, 120, 120);
const QColor kGreen(0, 160, 0);

// The screen as the test paints it: grey with a green square at (100, 100), 40 x 40.
QImage fakeScreen() {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  QImage image(size, QImage::Format_RGB32);
  image.fill(kGrey);
  QPainter(&image).fillRect(QRect(100, 100, 40, 40), kGreen);
  return image;
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void dragWith(QWidget* w, QPoint from, QPoint to) {
  mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QToolButton* button(QWidget* w, const char* name) {
  QToolButton* b = w->findChild<QToolButton*>(QLatin1String(name));
  return b && b->isVisible() ? b : nullptr;
}

bool near(QColor a, QColor b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

bool red(QColor c) { return c.red() > 230 && c.green() < 40 && c.blue() < 40; }

// The reddest pixel within one pixel of p.
bool redNear(const QImage& image, QPointF p) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const QPoint q = p.toPoint() + QPoint(dx, dy);
      if (image.rect().contains(q) && red(image.pixelColor(q))) return true;
    }
  return false;
}

class CaptureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = CaptureWindow::shareInsatnce();
    window->setScreenGrabber(fakeScreen);
    window->setWindowLister([] { return std::vector<VQCaptureLogic::WindowInfo>(); });
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    ASSERT_TRUE(VQScreenCapture::start());
    ASSERT_TRUE(window->isVisible());
  }
  void TearDown() override { window->hide(); }
  CaptureWindow* window = nullptr;
};
}  // namespace

TEST_F(CaptureWindowTest, OkPutsTheMarkedAreaWithoutFrameOrHandlesOnTheClipboard) {
  NotificationSpy spy({VQNote::Notification_screen_capture_ok});
  EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

  dragWith(window, {100, 100}, {300, 250});
  ASSERT_TRUE(button(window, "okButton"));
  // The toolbar sits under the lower-right corner, OK rightmost.
  EXPECT_EQ(button(window, "okButton")->geometry(), QRect(268, 250, 32, 32));
  EXPECT_EQ(button(window, "rectButton")->geometry(), QRect(172, 250, 32, 32));

  button(window, "ellipseButton")->click();
  dragWith(window, {150, 150}, {250, 200});
  ASSERT_EQ(window->logic().ellipseRects().size(), 1u);
  button(window, "okButton")->click();

  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(spy.count(), 1);
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(200, 150));
  EXPECT_TRUE(near(copied.pixelColor(20, 20), kGreen)) << "the area is the screen at (100, 100), undimmed";
  EXPECT_TRUE(near(copied.pixelColor(60, 20), kGrey));
  // The ellipse spans (150, 150)-(250, 200) on the screen: (50, 50)-(150, 100) in the copy.
  const QPointF centre(100, 75);
  for (int degrees = 0; degrees < 360; degrees += 15) {
    const qreal a = qDegreesToRadians(qreal(degrees));
    EXPECT_TRUE(redNear(copied, centre + QPointF(50 * std::cos(a), 25 * std::sin(a)))) << degrees << " degrees";
  }
  EXPECT_TRUE(near(copied.pixelColor(100, 75), kGrey)) << "an ellipse is stroked, not filled";
  // Where the frame and the handles were drawn, the copy shows the screen.
  for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(100, 0), QPoint(199, 149), QPoint(2, 147), QPoint(199, 75),
                   QPoint(100, 149)})
    EXPECT_TRUE(near(copied.pixelColor(p), p.x() < 40 && p.y() < 40 ? kGreen : kGrey)) << p.x() << "," << p.y();
}

TEST_F(CaptureWindowTest, EscapeAndCancelHideAndLeaveTheClipboardAlone) {
  dragWith(window, {100, 100}, {300, 250});
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(window, &release);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

  ASSERT_TRUE(VQScreenCapture::start());
  EXPECT_FALSE(button(window, "okButton")) << "a new capture starts without a toolbar";
  dragWith(window, {10, 10}, {50, 50});
  button(window, "cancelButton")->click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(CaptureWindowTest, DoubleClickFinishesAndASelectionWithNoAreaStaysOpen) {
  // A left handle dragged onto the right edge leaves no area: OK does nothing.
  dragWith(window, {100, 100}, {300, 250});
  dragWith(window, {100, 175}, {300, 175});
  button(window, "okButton")->click();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

  // Pulled out again to the right, the area is there, and a double click copies it.
  dragWith(window, {300, 175}, {340, 175});
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(320, 175));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(40, 150));
}

TEST(ScreenCaptureEntry, UnderWaylandTellsTheUserInsteadOfCapturing) {
  RecordingAlertService alerts;
  VQAlertService::setCurrent(&alerts);
  qputenv("XDG_SESSION_TYPE", "wayland");
  CaptureWindow::shareInsatnce()->hide();
  EXPECT_FALSE(VQScreenCapture::start());
  qunsetenv("XDG_SESSION_TYPE");
  EXPECT_FALSE(CaptureWindow::shareInsatnce()->isVisible());
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_TRUE(alerts.texts().at(0).contains(QStringLiteral("Wayland")));
}

// Not a check: saves the overlay with a selection and marks for a person to look at, when asked.
TEST_F(CaptureWindowTest, OverlayPicture) {
  const QString dir = qEnvironmentVariable("VQ_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "set VQ_SCREENSHOT_DIR to save the overlay";
  dragWith(window, {80, 80}, {420, 330});
  button(window, "ellipseButton")->click();
  dragWith(window, {120, 120}, {260, 200});
  button(window, "rectButton")->click();
  dragWith(window, {280, 220}, {400, 300});
  ASSERT_TRUE(window->grab().save(dir + QStringLiteral("/capture-overlay.png")));
}
