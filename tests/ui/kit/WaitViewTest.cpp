/*
 * Checks the busy overlay shared by all screens, which lies over the content of the active window
 * and takes its clicks. A real main window with one counting button stands below it, and clicks
 * are sent to the native window so that they land on whatever is in front. Starts are not counted,
 * so one stop ends them all. The overlay becomes a child of the window's content and dies with it,
 * after which a new shared instance must be handed out.
 */
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "VQBaseViewController.h"
#include "VQWaitView.h"

namespace {
class WaitViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QMainWindow>();
    // The window takes over the content with setCentralWidget, and the button is the content's
    // child, so the window frees both.
    auto* content = new QWidget;
    button = new QPushButton(QStringLiteral("登录"), content);
    button->setGeometry(10, 10, 120, 40);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    window->setCentralWidget(content);
    window->resize(830, 630);
    window->show();
    QApplication::setActiveWindow(window.get());
    // The overlay goes to the active window, so a start before the activation would find none or
    // the wrong one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // A click sent to the button itself would reach it even under the overlay. Sent to the window,
  // it is given to the widget in front at that point.
  void clickButtonThroughTheWindow() {
    const QPoint at = button->mapTo(window.get(), button->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  }
  // Asked for anew on each use, because the instance may have been deleted with a window.
  VQWaitView* wait() { return VQWaitView::sharedInstance(); }
  std::unique_ptr<QMainWindow> window;
  QPushButton* button = nullptr;
  int clicks = 0;
};

TEST_F(WaitViewTest, CoversTheActiveWindowsContentWithTheTipOnlyWhenGiven) {
  wait()->start(QStringLiteral("VQ_Logining"));
  EXPECT_TRUE(wait()->isShown());
  EXPECT_EQ(wait()->parentWidget(), window->centralWidget());
  EXPECT_EQ(wait()->geometry(), window->centralWidget()->rect());
  EXPECT_FALSE(wait()->tipLabel()->isHidden());
  EXPECT_EQ(wait()->tipLabel()->text(), QStringLiteral("VQ_Logining"));
  EXPECT_TRUE(wait()->progress()->isAnimating());

  wait()->start();
  // A start without a tip must hide the one left by the start before.
  EXPECT_TRUE(wait()->tipLabel()->isHidden());
  wait()->start(QStringLiteral("again"));
  EXPECT_FALSE(wait()->tipLabel()->isHidden());
}

TEST_F(WaitViewTest, OneStopEndsAnyNumberOfStarts) {
  VQBaseViewController a, b;  // two screens share the one overlay
  EXPECT_EQ(a.wait(), b.wait());
  a.wait()->start();
  b.wait()->start(QStringLiteral("x"));
  // Two starts from two screens, one stop from either: the overlay is gone, as no count is kept.
  a.wait()->stop();
  EXPECT_FALSE(wait()->isShown());
  EXPECT_FALSE(wait()->progress()->isAnimating());
  wait()->stop();  // harmless
  EXPECT_FALSE(wait()->isShown());
}

TEST_F(WaitViewTest, SwallowsClicksMeantForTheWindowUntilStopped) {
  clickButtonThroughTheWindow();
  EXPECT_EQ(clicks, 1);
  wait()->start();
  clickButtonThroughTheWindow();
  // Still 1: the overlay took the second click.
  EXPECT_EQ(clicks, 1);
  wait()->stop();
  clickButtonThroughTheWindow();
  EXPECT_EQ(clicks, 2);
}

TEST_F(WaitViewTest, FollowsResizesOfTheWindowAndStaysInFront) {
  wait()->start();
  auto* later = new QWidget(window->centralWidget());  // a pane added while busy
  later->show();
  // The pane added later lies in front of the overlay until this second start raises it again.
  wait()->start();
  window->resize(1000, 700);
  QApplication::processEvents();
  EXPECT_EQ(wait()->geometry(), window->centralWidget()->rect());
  EXPECT_EQ(window->centralWidget()->children().last(), wait());
  const QRect box = wait()->contentView()->geometry();
  // One pixel of slack for whole-number rounding: a box 100 wide at 450 has its centre at 499,
  // while half of 1000 is 500.
  EXPECT_NEAR(box.center().x(), wait()->width() / 2, 1);
  EXPECT_NEAR(box.center().y(), wait()->height() / 2, 1);
}

TEST_F(WaitViewTest, WithoutAnActiveWindowNothingIsShown) {
  // With the only window gone, start() has nothing to cover and must leave the overlay hidden.
  window.reset();
  QApplication::setActiveWindow(nullptr);
  wait()->start(QStringLiteral("x"));
  EXPECT_FALSE(wait()->isShown());
  wait()->stop();
}

TEST_F(WaitViewTest, SurvivesTheWindowItWasShownOn) {
  wait()->start();
  window.reset();  // takes the overlay with it
  // The old instance was deleted as a child of the window's content. Asking again must give a live
  // one that can be started and stopped.
  VQWaitView* fresh = wait();
  ASSERT_NE(fresh, nullptr);
  fresh->start();
  fresh->stop();
}
}  // namespace
