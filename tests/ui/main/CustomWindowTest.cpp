/*
 * Checks the application's main window in two roles. It announces left presses anywhere inside it
 * by a notification with the position, also where a child widget handles the press itself. It also
 * starts with a fixed size for signing in and is switched once to a resizable window for the main
 * view.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "CustomWindow.h"
#include "NotificationSpy.h"
#include "VQNotificationNames.h"

namespace {
TEST(CustomWindow, AnnouncesEachLeftPressInsideItOnceWithWhereItLanded) {
  CustomWindow window;
  auto* label = new QLabel(QStringLiteral("标签"), window.contentView());  // ignores presses: they travel up
  label->setGeometry(20, 30, 80, 20);
  auto* button = new QPushButton(QStringLiteral("按钮"), window.contentView());
  button->setGeometry(120, 30, 80, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget elsewhere;
  elsewhere.show();

  // The spy records only this notification, so its count is the number of presses announced.
  NotificationSpy spy({VQNote::nScreenTouch});
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(spy.count(), 1);
  const QVariantMap data = spy.posts()[0].userInfo.value(QStringLiteral("data")).toMap();
  // The position is measured in the window, not in the label: (5, 5) in the label is (25, 35) in
  // the content view, plus where that view lies in the window.
  const QPoint expected = label->mapTo(&window, QPoint(5, 5));
  EXPECT_EQ(data.value(QStringLiteral("x")).toInt(), expected.x());
  EXPECT_EQ(data.value(QStringLiteral("y")).toInt(), expected.y());
  EXPECT_FALSE(spy.posts()[0].hasObject());

  // A button accepts the press, so it does not travel up to the window as the label's does. It has
  // to be announced all the same.
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::RightButton);
  QTest::mouseClick(&elsewhere, Qt::LeftButton);
  // One from the label and one from the button; the right click and the press in the other window
  // add nothing.
  EXPECT_EQ(spy.count(), 2);
}

TEST(CustomWindow, StartsAsAFixedSignInWindowAndBecomesResizableForTheMainView) {
  CustomWindow window;
  window.show();
  EXPECT_EQ(window.size(), QSize(CustomWindow::kLoginWidth, CustomWindow::kLoginHeight));
  // Equal limits are what keeps the user from resizing the window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  window.setMainStyleMask();
  // Qt hides a window when its flags change, so the switch has to show it again.
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  window.resize(900, 700);
  // The size is reached only if the fixed limits of the sign-in window were lifted.
  EXPECT_EQ(window.size(), QSize(900, 700));
}
}  // namespace
