// The conversation and group lists as a screen reader and a keyboard reach them in the main
// window: list items named by their conversation, the selected one saying so, pressing or Return
// opening the chat.

#include <QAccessible>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "ListFixture.h"
#include "NotificationSpy.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQStandInScreen.h"

namespace {
class ListAccessTest : public ListFixture {
 protected:
  QAccessibleInterface* listInterface() { return QAccessible::queryAccessibleInterface(list().tableView()); }
  QAccessibleInterface* item(const QString& id) { return listInterface()->child(rowOf(id)); }
  QString openedId(const NotificationSpy& spy, int i) {
    return VQSelectionPayload::userObj(spy.posts()[size_t(i)])->user->userId;
  }
};

TEST_F(ListAccessTest, ConversationsAreNamedListItemsAndPressingOneOpensItsChat) {
  const QString carol = QStringLiteral("100003");
  storeRow({kBobId, QStringLiteral("你好"), 2, 1700000400});
  storeRow({carol, QStringLiteral("早"), 0, 1700000100});
  VQMainViewController& m = load();
  QAccessibleInterface* l = listInterface();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->role(), QAccessible::List);
  EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("消息"));
  EXPECT_EQ(l->childCount(), int(list().array().size()));
  EXPECT_EQ(item(kBobId)->role(), QAccessible::ListItem);
  EXPECT_EQ(item(kBobId)->text(QAccessible::Name), QStringLiteral("用户100002, 你好, 2条未读"));
  EXPECT_EQ(item(carol)->text(QAccessible::Name), QStringLiteral("用户100003, 早"));
  EXPECT_FALSE(item(kBobId)->state().selected);

  NotificationSpy spy({VQNote::kMessageCellActionNotification});
  item(kBobId)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(openedId(spy, 0), kBobId);
  auto* chat = qobject_cast<VQStandInScreen*>(m.chatVC());
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->count(QStringLiteral("note:kMessageCellActionNotification")), 1);
  EXPECT_TRUE(item(kBobId)->state().selected);
  EXPECT_FALSE(item(carol)->state().selected);
  // Opened: the count is gone from its name too.
  EXPECT_EQ(item(kBobId)->text(QAccessible::Name), QStringLiteral("用户100002, 你好"));
}

TEST_F(ListAccessTest, TabReachesTheListArrowsMoveThroughItAndReturnOpensTheConversationReached) {
  const QString carol = QStringLiteral("100003");
  storeRow({kBobId, QStringLiteral("你好"), 0, 1700000400});
  storeRow({carol, QStringLiteral("早"), 3, 1700000100});
  load();
  NotificationSpy spy({VQNote::kMessageCellActionNotification});
  EXPECT_TRUE(list().tableView()->focusPolicy() & Qt::TabFocus);
  pressRow(kBobId);
  ASSERT_EQ(spy.count(), 1);
  // A click leaves the keyboard where it was.
  EXPECT_FALSE(list().tableView()->hasFocus());
  list().tableView()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list().tableView(), Qt::Key_Down);
  EXPECT_EQ(list().tableView()->selectedKey(), carol);
  EXPECT_TRUE(item(carol)->state().selected);
  // Passing over a conversation opens nothing and leaves its count.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(stored(carol)->msgsNew.value_or(0), 3);
  QTest::keyClick(list().tableView(), Qt::Key_Return);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(openedId(spy, 1), carol);
  EXPECT_EQ(stored(carol)->msgsNew.value_or(0), 0);
  QTest::keyClick(list().tableView(), Qt::Key_Up);
  EXPECT_EQ(list().tableView()->selectedKey(), kBobId);
  EXPECT_EQ(spy.count(), 2);
}
}  // namespace
