// The transcript as a screen reader and a keyboard reach it: a list of its messages, each named
// by its sender and text, scrolled with Page Up/Down.
#include <QAccessible>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest/QTest>

#include "PaneFixture.h"
#include "VQChatTranscript.h"
#include "VQChatViewController.h"

TEST_F(Pane, TheTranscriptIsAListOfMessagesNamedBySenderAndTextAndPagesWithTheKeyboard) {
  seed(30);
  open(person(kBob, "Bob"));
  VQChatTranscript* t = pane->tableView();
  ASSERT_EQ(pane->array().size(), 20u);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 20);
  EXPECT_EQ(list->child(19)->role(), QAccessible::ListItem);
  EXPECT_EQ(list->child(19)->text(QAccessible::Name), QStringLiteral("Bob: message 29"));
  EXPECT_EQ(list->child(17)->text(QAccessible::Name), QStringLiteral("小明: message 27"));
  // A message is read, not opened.
  EXPECT_TRUE(list->child(19)->actionInterface()->actionNames().isEmpty());
  EXPECT_FALSE(list->child(19)->state().selectable);

  QScrollBar* bar = t->verticalScrollBar();
  ASSERT_GT(bar->maximum(), bar->pageStep()) << "the rows fill more than two views";
  EXPECT_EQ(t->focusPolicy(), Qt::TabFocus);
  t->setFocus(Qt::TabFocusReason);
  const int end = bar->value();
  QTest::keyClick(t, Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), end - bar->pageStep());
  QTest::keyClick(t, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), end);
  // From the composer too, and the keyboard stays there; other keys still type.
  QTextEdit* composer = pane->textView();
  composer->setFocus(Qt::TabFocusReason);
  QTest::keyClick(composer, Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), end - bar->pageStep());
  QTest::keyClick(composer, Qt::Key_PageDown);
  EXPECT_EQ(bar->value(), end);
  QTest::keyClick(composer, Qt::Key_A);
  EXPECT_EQ(composer->toPlainText(), QStringLiteral("a"));
  composer->clear();
  // Older messages put above: the items speak of the rows as they are now.
  scrollToTop();
  ASSERT_EQ(pane->array().size(), 30u);
  EXPECT_EQ(list->childCount(), 30);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("小明: message 0"));
}
