/*
 * Checks how an image view reports presses to a method of its delegate, dims under a touch and
 * blends from one image to the next. A mouse press reports at once to the target fixed when the
 * method was set, while a touch looks the delegate up later, reports through the event loop and
 * then blocks further touch reports for a second. That second runs on a manual scheduler, so the
 * tests advance it instead of waiting.
 */
#include <QTest>
#include <QTouchDevice>

#include <gtest/gtest.h>

#include <memory>

#include "VQClock.h"
#include "VQImageView.h"
#include "VQScheduler.h"

namespace {
class Receiver : public QObject {
 public:
  void headClicked(VQImageView* sender) {
    ++clicks;
    last = sender;
  }
  int clicks = 0;
  VQImageView* last = nullptr;
};

class Stranger : public QObject {};  // has no click method

QTouchDevice* touchScreen() {
  // Created at first use and shared by every test in the process, since the device is registered
  // with Qt and not owned by a test.
  static QTouchDevice* device = QTest::createTouchDevice(QTouchDevice::TouchScreen);
  return device;
}

class ImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VQScheduler::setCurrent(&scheduler);
    window.resize(200, 200);
    view = new VQImageView(&window);
    view->setGeometry(20, 20, 60, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The touch sequence is a temporary that sends its event when it is destroyed at the end of the
  // statement. The point is relative to the view, so 30, 30 lies inside its 60 by 60 area.
  void touchDown() { QTest::touchEvent(&window, touchScreen()).press(0, QPoint(30, 30), view); }
  void touchUp() { QTest::touchEvent(&window, touchScreen()).release(0, QPoint(30, 30), view); }
  void touch() {
    touchDown();
    touchUp();
    QApplication::processEvents();  // the touch method is performed queued
  }
  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  QWidget window;
  // Owned by the window as its child; a test may delete it early, which also takes it off the
  // window.
  VQImageView* view = nullptr;
  Receiver receiver;
};

TEST_F(ImageViewTest, StartsWithEveryFlagOff) {
  VQImageView fresh;
  EXPECT_FALSE(fresh.canChange());
  EXPECT_FALSE(fresh.changeAlpha());
  EXPECT_FALSE(fresh.selected());
  EXPECT_FALSE(fresh.enabled());
  EXPECT_FALSE(fresh.isAction());
  EXPECT_EQ(fresh.animationType(), 0);
}

TEST_F(ImageViewTest, EveryMouseDownReportsAtOnce) {
  view->setDelegate(&receiver);
  view->setDidTouch(&Receiver::headClicked);
  // Setting a method turns both flags on, although nothing has set them directly.
  EXPECT_TRUE(view->canChange());
  EXPECT_TRUE(view->changeAlpha());
  for (int i = 0; i < 3; ++i) QTest::mousePress(view, Qt::LeftButton);
  EXPECT_EQ(receiver.clicks, 3);
  EXPECT_EQ(receiver.last, view);
  QTest::mousePress(view, Qt::RightButton);
  EXPECT_EQ(receiver.clicks, 3);
  view->setEnabled(false);  // the owner's flag: clicks still come
  QTest::mousePress(view, Qt::LeftButton);
  EXPECT_EQ(receiver.clicks, 4);
}

TEST_F(ImageViewTest, TheMouseTargetIsTheDelegateAsItWasWhenTheMethodWasSet) {
  // Method first, delegate after: mouse clicks have no target, touches find the delegate.
  view->setDidTouch(&Receiver::headClicked);
  view->setDelegate(&receiver);
  QTest::mousePress(view, Qt::LeftButton);
  EXPECT_EQ(receiver.clicks, 0);
  touch();
  EXPECT_EQ(receiver.clicks, 1);
}

TEST_F(ImageViewTest, ADelegateWithoutTheMethodHearsNothing) {
  Stranger stranger;
  view->setDelegate(&stranger);
  view->setDidTouch(&Receiver::headClicked);
  QTest::mousePress(view, Qt::LeftButton);
  touch();
  EXPECT_EQ(receiver.clicks, 0);
  EXPECT_TRUE(view->isAction());  // the touch still opened the one-second window
}

TEST_F(ImageViewTest, AnEmptyMethodIsIgnored) {
  view->setDelegate(&receiver);
  view->setDidTouch(VQImageView::Method());
  EXPECT_FALSE(view->canChange());
  QTest::mousePress(view, Qt::LeftButton);
  EXPECT_EQ(receiver.clicks, 0);
}

TEST_F(ImageViewTest, TouchesReportAtMostOncePerSecond) {
  struct Case {
    int gapMs;
    int reports;
  };
  // The first touch opens the blocked second. At 999 ms the next touch still falls inside it and
  // is dropped, giving 1 report; at 1000 ms it has ended, giving 2.
  for (const Case c : {Case{500, 1}, Case{999, 1}, Case{1000, 2}, Case{1500, 2}}) {
    SCOPED_TRACE(c.gapMs);
    Receiver r;
    view->setDelegate(&r);
    view->setDidTouch(&Receiver::headClicked);
    touch();
    scheduler.advance(c.gapMs);
    touch();
    EXPECT_EQ(r.clicks, c.reports);
    // This runs out the second opened by the last touch, so the next case starts unblocked.
    scheduler.advance(2000);
    EXPECT_FALSE(view->isAction());
  }
}

TEST_F(ImageViewTest, DimsWhileATouchIsDown) {
  view->setDelegate(&receiver);
  view->setDidTouch(&Receiver::headClicked);
  touchDown();
  EXPECT_DOUBLE_EQ(view->alphaValue(), 0.5);
  touchUp();
  EXPECT_DOUBLE_EQ(view->alphaValue(), 1.0);

  VQImageView plain(&window);  // no click method: no feedback
  plain.setGeometry(100, 100, 40, 40);
  plain.show();
  QTest::touchEvent(&window, touchScreen()).press(1, QPoint(110, 110), &plain);
  EXPECT_DOUBLE_EQ(plain.alphaValue(), 1.0);
  QTest::touchEvent(&window, touchScreen()).release(1, QPoint(110, 110), &plain);
}

TEST_F(ImageViewTest, AViewDestroyedInsideTheSecondLeavesNothingBehind) {
  view->setDelegate(&receiver);
  view->setDidTouch(&Receiver::headClicked);
  touch();
  ASSERT_EQ(scheduler.pendingCount(), 1);
  delete view;  // before the one-second reset
  // The one-second reset falls due after the view is gone, so it must not touch the deleted view,
  // and nothing may stay scheduled.
  scheduler.advance(2000);
  EXPECT_EQ(scheduler.pendingCount(), 0);
  EXPECT_EQ(receiver.clicks, 1);
}

TEST_F(ImageViewTest, AnimatedImageChangesTransitionForTwoSeconds) {
  QImage a(4, 4, QImage::Format_ARGB32), b(4, 4, QImage::Format_ARGB32);
  a.fill(Qt::red);
  b.fill(Qt::blue);
  // The animation type is still 0 here, so the image is swapped without a transition.
  view->setImage(a);
  EXPECT_FALSE(view->isTransitioning());
  for (int type : {1, 2}) {
    view->setAnimationType(type);
    // Alternating b and a makes each call a real change of image.
    view->setImage(type == 1 ? b : a);
    EXPECT_TRUE(view->isTransitioning());
    view->grab();  // paints mid-transition
  }
  // image() gives the newly set image even if the blend towards it is still running.
  EXPECT_EQ(view->image(), a);
}
}  // namespace
