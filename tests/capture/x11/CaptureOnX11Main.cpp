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
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include "CaptureView.h"
#include "CaptureWindow.h"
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

// The logic's bottom-left rectangle of a window placed at a top-left rectangle of the screen.
QRectF logicRect(const QRect& r) {
  const int h = QGuiApplication::primaryScreen()->geometry().height();
  return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height());
}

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
    capture = CaptureWindow::shareInsatnce();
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

  // The window list came from the server: both pictures, the front one first, not the capture.
  const auto& list = capture->logic().windowList();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].bounds, QRectF(front->geometry()));
  EXPECT_EQ(list[1].bounds, QRectF(back->geometry()));

  moveTo({200, 200});
  EXPECT_TRUE(waitFor([&] { return capture->logic().drawingRect() == logicRect(back->geometry()); }))
      << "the back window is highlighted under the pointer";
  moveTo({500, 400});
  EXPECT_TRUE(waitFor([&] { return capture->logic().drawingRect() == logicRect(front->geometry()); }))
      << "where they overlap, the front window wins";

  clickAt({200, 200});
  ASSERT_TRUE(waitFor([&] { return capture->logic().captureState() == VQCaptureLogic::Selected; }));
  EXPECT_EQ(capture->logic().captureWindowRect(), logicRect(back->geometry()));
  QToolButton* ok = nullptr;
  ASSERT_TRUE(waitFor([&] { return (ok = capture->findChild<QToolButton*>(QStringLiteral("okButton"))) && ok->isVisible(); }));
  clickAt(centreOf(ok));
  ASSERT_TRUE(waitFor([&] { return !capture->isVisible(); }));

  const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(copied.size(), back->size());
  EXPECT_TRUE(copied == expected) << "the clipboard holds the window's pixels as the screen showed them";
}

TEST_F(CaptureOnX11, OverlayWithSelectionAndMarksAndEscapeThroughTheServer) {
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  moveTo({1100, 800});
  ASSERT_TRUE(VQScreenCapture::start());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(capture));
  dragOnServer({150, 130}, {700, 500});
  ASSERT_TRUE(waitFor([&] { return capture->logic().captureState() == VQCaptureLogic::Selected; }));
  EXPECT_EQ(capture->logic().captureWindowRect(), QRectF(150, 400, 550, 370));
  QToolButton* ellipse = capture->findChild<QToolButton*>(QStringLiteral("ellipseButton"));
  ASSERT_TRUE(ellipse);
  clickAt(centreOf(ellipse));
  ASSERT_TRUE(waitFor([&] { return capture->logic().captureState() == VQCaptureLogic::DrawingEllipses; }));
  dragOnServer({200, 180}, {420, 300});
  clickAt(centreOf(capture->findChild<QToolButton*>(QStringLiteral("rectButton"))));
  ASSERT_TRUE(waitFor([&] { return capture->logic().captureState() == VQCaptureLogic::DrawingRectangles; }));
  dragOnServer({480, 330}, {660, 470});
  ASSERT_TRUE(waitFor([&] { return capture->logic().rectangleRects().size() == 1 && capture->logic().ellipseRects().size() == 1; }));
  QTest::qWait(200);  // the last repaint reaches the server

  const QImage onScreen = screenNow();
  // Outside the selection the screen is dimmed; inside it is not.
  EXPECT_EQ(onScreen.pixelColor(160, 140), QColor(210, 40, 40));
  EXPECT_LT(onScreen.pixelColor(110, 130).red(), 160);
  const QString dir = qEnvironmentVariable("VQ_SCREENSHOT_DIR");
  if (!dir.isEmpty()) onScreen.save(QDir(dir).filePath(QStringLiteral("capture-overlay-x11.png")));

  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitFor([&] { return !capture->isVisible(); }));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  qunsetenv("WAYLAND_DISPLAY");
  qunsetenv("XDG_SESSION_TYPE");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
