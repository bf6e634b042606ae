// The capture on a real X server (run inside xvfb-run by CaptureOnX11Test): windows with known
// pictures at known places are highlighted as the pointer moves over them, picked by a click, and
// their pixels reach the clipboard. Pointer and keys go through the server with xdotool.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

#include "CaptureWindow.h"
#include "VQAlertService.h"
#include "VQOneTimeAllocations.h"
#include "VQScreenCapture.h"

namespace {
// A frameless window that shows a fixed picture; with no window manager it sits where it is put.
class PictureWindow : public QWidget {
 public:
  PictureWindow(const QImage& picture, QPoint at) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), picture_(picture) {
    setGeometry(QRect(at, picture.size()));
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

 private:
  QImage picture_;
};

// A checkerboard of two colours in 20-pixel squares with a diagonal band, so that any shift,
// scaling or dimming of the copy shows.
QImage pattern(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      QColor c = ((x / 20 + y / 20) % 2) ? QColor(210, 40, 40) : QColor(30, 60, 200);
      if (std::abs(x - y) < 6) c = QColor(250, 220, 0);
      image.setPixelColor(x, y, c);
    }
  return image;
}

bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(20);
  }
  return true;
}

void xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // Let the server's events reach the window before the next step.
  QCoreApplication::processEvents();
}
void moveTo(QPoint p) { xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}); }
void clickAt(QPoint p) {
  moveTo(p);
  xdotool({"click", "1"});
}
void dragOnServer(QPoint from, QPoint to) {
  moveTo(from);
  xdotool({"mousedown", "1"});
  moveTo((from + to) / 2);
  moveTo(to);
  xdotool({"mouseup", "1"});
}

QImage screenNow() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }

bool near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

class RecordedAlerts : public VQAlertService {
 public:
  void showAlert(const QString& text) override { texts << text; }
  void showAlert(const QString& text, const QStringList&, std::function<void(int)>) override { texts << text; }
  QStringList texts;
};

QPoint centreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

class CaptureOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    back = std::make_unique<PictureWindow>(pattern({500, 400}), QPoint(100, 100));
    QImage plain(300, 200, QImage::Format_RGB32);
    plain.fill(QColor(20, 170, 90));
    front = std::make_unique<PictureWindow>(plain, QPoint(450, 350));
    back->show();
    front->show();
    front->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(back.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(front.get()));
    // Until both pictures are on the server's screen a capture would copy something else.
    capture = &CaptureWindow::shareInsatnce();
    ASSERT_TRUE(waitFor([] {
      const QImage s = screenNow();
      return s.pixelColor(100, 120) == QColor(210, 40, 40) && s.pixelColor(600, 450) == QColor(20, 170, 90);
    })) << "seen: " << seenPixels().toStdString();
  }
  static QString seenPixels() {
    const QImage s = screenNow();
    const QColor a = s.pixelColor(100, 120), b = s.pixelColor(600, 450);
    return QStringLiteral("%1 %2 %3 / %4 %5 %6 size %7x%8").arg(a.red()).arg(a.green()).arg(a.blue()).arg(b.red()).arg(b.green()).arg(b.blue()).arg(s.width()).arg(s.height());
  }
  void TearDown() override { capture->hide(); }

  std::unique_ptr<PictureWindow> back, front;
  CaptureWindow* capture = nullptr;
};
}  // namespace

TEST_F(CaptureOnX11, PointerHighlightsClickPicksAndOkCopiesTheWindowsPixels) {
  const QImage expected = screenNow().copy(back->geometry());
  moveTo({1100, 800});
  ASSERT_TRUE(VQScreenCapture::start());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(capture));
  EXPECT_EQ(capture->geometry(), QGuiApplication::primaryScreen()->geometry());

  // The pointer moves through the X server; the window list comes from it too, front first.
  moveTo({200, 200});
  EXPECT_TRUE(waitFor([&] { return capture->logic().shownRect() == QRectF(back->geometry()); }))
      << "the back window is highlighted under the pointer";
  moveTo({500, 400});
  EXPECT_TRUE(waitFor([&] { return capture->logic().shownRect() == QRectF(front->geometry()); }))
      << "where they overlap, the window in front wins";
  moveTo({1100, 800});
  QTest::qWait(100);
  EXPECT_EQ(capture->logic().shownRect(), QRectF(front->geometry())) << "over no window the highlight stays";

  clickAt({200, 200});
  ASSERT_TRUE(waitFor([&] { return capture->logic().state() == CaptureLogic::kSelected; }));
  EXPECT_EQ(capture->logic().selection(), QRectF(back->geometry()));
  ASSERT_TRUE(waitFor([&] { return capture->okButton() && capture->okButton()->isVisible(); }));
  clickAt(centreOf(capture->okButton()));
  ASSERT_TRUE(waitFor([&] { return !capture->isVisible(); }));

  const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(copied.size(), back->size());
  // The copy is JPEG-encoded: compare inside each square and band, away from colour edges (the
  // front window's edges run through the middle of the squares, at 350 and 250 in the copy).
  const QRect frontInCopy = front->geometry().translated(-back->geometry().topLeft());
  int compared = 0;
  for (int y = 10; y < copied.height(); y += 20)
    for (int x = 10; x < copied.width(); x += 20) {
      if (frontInCopy.adjusted(-4, -4, 4, 4).contains(x, y) && !frontInCopy.adjusted(4, 4, -4, -4).contains(x, y)) continue;
      EXPECT_TRUE(near(copied.pixelColor(x, y), expected.pixelColor(x, y), 24)) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 450);
  // The front window's corner over the back one is in the copy as the screen showed it.
  EXPECT_TRUE(near(copied.pixelColor(420, 320), QColor(20, 170, 90), 24));
}

TEST_F(CaptureOnX11, OverlayWithSelectionAndMarksAndEscapeThroughTheServer) {
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  moveTo({1100, 800});
  ASSERT_TRUE(VQScreenCapture::start());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(capture));
  dragOnServer({150, 130}, {700, 500});
  ASSERT_TRUE(waitFor([&] { return capture->logic().state() == CaptureLogic::kSelected; }));
  EXPECT_EQ(capture->logic().selection(), QRectF(150, 130, 550, 370));
  ASSERT_TRUE(waitFor([&] { return capture->ellipseButton() && capture->ellipseButton()->isVisible(); }));
  clickAt(centreOf(capture->ellipseButton()));
  ASSERT_TRUE(waitFor([&] { return capture->logic().state() == CaptureLogic::kEllipses; }));
  dragOnServer({200, 180}, {420, 300});
  clickAt(centreOf(capture->rectButton()));
  ASSERT_TRUE(waitFor([&] { return capture->logic().state() == CaptureLogic::kRectangles; }));
  dragOnServer({480, 330}, {660, 470});
  ASSERT_TRUE(waitFor([&] { return capture->logic().rectangles().size() == 1 && capture->logic().ellipses().size() == 1; }));
  QTest::qWait(200);  // the last repaint reaches the server

  const QImage onScreen = screenNow();
  // Inside the selection the screen shows as it is; outside it is dimmed.
  EXPECT_EQ(onScreen.pixelColor(160, 140), QColor(210, 40, 40));
  EXPECT_LT(onScreen.pixelColor(110, 130).red(), 160);
  const QString dir = qEnvironmentVariable("VQ_SCREENSHOT_DIR");
  if (!dir.isEmpty()) onScreen.save(QDir(dir).filePath(QStringLiteral("capture-overlay-x11.png")));

  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitFor([&] { return !capture->isVisible(); }));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(CaptureOnX11, AnX11ClientInAWaylandSessionTellsTheUserInsteadOfCapturing) {
  RecordedAlerts alerts;
  VQAlertService::setCurrent(&alerts);
  qputenv("XDG_SESSION_TYPE", "wayland");
  const bool started = VQScreenCapture::start();
  qunsetenv("XDG_SESSION_TYPE");
  VQAlertService::setCurrent(nullptr);
  EXPECT_FALSE(started);
  EXPECT_FALSE(capture->isVisible());
  EXPECT_EQ(alerts.texts, QStringList{CaptureWindow::unavailableText()});
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("WAYLAND_DISPLAY");
  qunsetenv("XDG_SESSION_TYPE");
  // The platform integration and its screens, made with the application, live until exit.
  auto platformSetUp = std::make_unique<VQOneTimeAllocations>();
  QApplication app(argc, argv);
  platformSetUp.reset();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
