/*
 * Drives a table that shows rows from a data source through a small set of reused views. The
 * source counts the views made and filled, so the tests can tell reuse and partial reloads from
 * full rebuilds. Selection is tied to a row's key, not to its index, and is checked across
 * reloads, clicks, keys and the accessibility interface. The fixture hands the source over on the
 * first load and reloads on later ones, which lets the selection live through a change of rows.
 */
#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <QScrollBar>

#include "VQRowTable.h"

namespace {
class Row : public VQTableRowView {
 public:
  // The label is a child of the row and is deleted with it.
  explicit Row(QWidget* parent) : VQTableRowView(parent), label(new QLabel(this)) {}
  QLabel* label;
};

// Rows are described by the key list alone; the two counters record how often the table asks for a
// new view or for new contents.
class Source : public VQRowTableDataSource {
 public:
  int numberOfRows() const override { return keys.size(); }
  QString keyForRow(int row) const override { return keys.at(row); }
  VQTableRowView* makeRowView(QWidget* parent) override {
    ++made;
    return new Row(parent);
  }
  void fillRowView(VQTableRowView* view, int row) override {
    ++fills;
    // The cast holds because makeRowView builds nothing but Row objects.
    static_cast<Row*>(view)->label->setText(keys.at(row));
  }
  // Without heights the answer is -1 and the table's own row height applies, 70 in these tests.
  // Once heights are given, there must be one for each key, as at() does not accept an index past
  // the end.
  int heightOfRow(int row) const override { return heights.isEmpty() ? -1 : heights.at(row); }
  QString accessibleTextOfRow(int row) const override { return QStringLiteral("名字 ") + keys.at(row); }
  QStringList keys;
  QList<int> heights;
  int made = 0;
  int fills = 0;
};

// keys(3) gives u0, u1, u2, so a key tells the row it started on, also after rows have moved.
QStringList keys(int n, const QString& prefix = QStringLiteral("u")) {
  QStringList k;
  for (int i = 0; i < n; ++i) k << prefix + QString::number(i);
  return k;
}

class RowTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.setRowHeight(70);
    table.resize(250, 700);  // ten rows in view
    table.show();
    // The viewport has its final size only once the window is up, and the tests count rows by that
    // size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  }
  void load(const QStringList& k) {
    source.keys = k;
    // Only the first load sets the source. Later ones go through reloadData(), the path on which
    // the selection has to be kept.
    if (table.dataSource() != &source)
      table.setDataSource(&source);
    else
      table.reloadData();
  }
  // A row out of view has no view; the null string then fails the comparison instead of crashing
  // the test.
  QString textAt(int row) const {
    auto* v = static_cast<Row*>(table.viewAtRow(row));
    return v ? v->label->text() : QString();
  }
  // Declared before the table, the source outlives it, so the table never holds a dangling pointer
  // to it.
  Source source;
  VQRowTable table;
};

TEST_F(RowTableTest, BuildsViewsOnlyForTheRowsInView) {
  load(keys(10000));
  EXPECT_EQ(table.numberOfRows(), 10000);
  // For a viewport 700 high this is 11: ten whole rows and one that may be cut at the edge.
  const int inView = table.viewport()->height() / 70 + 1;
  EXPECT_LE(source.made, inView);
  EXPECT_LE(source.fills, inView);
  EXPECT_EQ(textAt(0), QStringLiteral("u0"));

  // Scrolling to the end hands the same few views to the last rows.
  source.fills = 0;
  table.scrollRowToVisible(9999);
  EXPECT_EQ(textAt(9999), QStringLiteral("u9999"));
  EXPECT_EQ(table.viewAtRow(0), nullptr);
  // Of 10000 rows about a dozen have views, also after the jump to the end; row 0 has given its
  // view up.
  EXPECT_LE(table.rowViewCount(), inView + 1);
  EXPECT_LE(source.fills, inView + 1);
  // rectOfRow and rowAt must agree after scrolling too: the centre of a row leads back to that
  // row.
  EXPECT_EQ(table.rowAt(table.rectOfRow(9999).center().y()), 9999);
}

TEST_F(RowTableTest, TheSelectionFollowsItsKeyAcrossReloads) {
  load(keys(50));
  QSignalSpy changed(&table, &VQRowTable::selectionChanged);
  table.selectRow(3);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(table.selectedKey(), QStringLiteral("u3"));
  EXPECT_TRUE(table.viewAtRow(3)->isSelected());

  // A new conversation comes in at the top and another moves: u3 is now row 5.
  QStringList moved = keys(50);
  // The move puts u10 in front and u3 from row 3 to row 4; the new key prepended next makes it row
  // 5.
  moved.move(10, 0);
  moved.prepend(QStringLiteral("new"));
  load(moved);
  EXPECT_EQ(table.selectedRow(), 5);
  EXPECT_EQ(table.selectedKey(), QStringLiteral("u3"));
  EXPECT_TRUE(table.viewAtRow(5)->isSelected());
  // Views are reused, so the one now at row 3 must have dropped the mark it may have carried for
  // u3.
  EXPECT_FALSE(table.viewAtRow(3)->isSelected());
  EXPECT_EQ(changed.count(), 1);  // still the same item

  // Its conversation was deleted: no selection any more, and the owner hears of it.
  moved.removeAll(QStringLiteral("u3"));
  load(moved);
  EXPECT_EQ(table.selectedRow(), -1);
  EXPECT_TRUE(table.selectedKey().isNull());
  EXPECT_EQ(changed.count(), 2);
  // The mark must be gone from all ten rows at the top, whichever view u3 had.
  for (int r = 0; r < 10; ++r) EXPECT_FALSE(table.viewAtRow(r)->isSelected()) << r;
}

TEST_F(RowTableTest, ClicksSelectAndRightClicksAskForTheRowMenu) {
  load(keys(5));
  QSignalSpy changed(&table, &VQRowTable::selectionChanged);
  QSignalSpy menu(&table, &VQRowTable::rowMenuRequested);
  QTest::mouseClick(table.viewAtRow(2), Qt::LeftButton);
  EXPECT_EQ(table.selectedRow(), 2);
  // clickedRow records the last press, also one that selects nothing, while selectedRow changes on
  // a left click only.
  EXPECT_EQ(table.clickedRow(), 2);
  QTest::mouseClick(table.viewAtRow(2), Qt::LeftButton);
  EXPECT_EQ(changed.count(), 1);  // the same row again changes nothing

  QTest::mouseClick(table.viewAtRow(4), Qt::RightButton);
  ASSERT_EQ(menu.count(), 1);
  EXPECT_EQ(menu.at(0).at(0).toInt(), 4);
  EXPECT_EQ(table.selectedRow(), 2);  // a right click does not select
  // Five rows of 70 end at 350, so 600 lies below them. The menu is still asked for, with -1 as
  // the row.
  QTest::mouseClick(table.viewport(), Qt::RightButton, {}, QPoint(10, 600));  // below the rows
  ASSERT_EQ(menu.count(), 2);
  EXPECT_EQ(menu.at(1).at(0).toInt(), -1);
  EXPECT_EQ(table.clickedRow(), -1);
}

TEST_F(RowTableTest, ReloadingOneRowRefillsOnlyThatRow) {
  load(keys(20));
  source.fills = 0;
  source.keys[1] = QStringLiteral("renamed");
  table.reloadRow(1);
  // Row 15 begins at 1050, beyond the 700 in view, so it has no view to refill and the source is
  // not asked.
  table.reloadRow(15);  // out of view: nothing to fill
  EXPECT_EQ(source.fills, 1);
  EXPECT_EQ(textAt(1), QStringLiteral("renamed"));
}

TEST_F(RowTableTest, RowsOfTheirOwnHeightAreLaidOutInOrder) {
  source.heights = {30, 100, 50, 70};
  load(keys(4));
  // The tops are the running sums of the heights: 0, 30, 130 and 180, with the end at 250.
  EXPECT_EQ(table.rectOfRow(1), QRect(0, 30, table.viewport()->width(), 100));
  // A row's bottom edge belongs to the next one: 129 is the last pixel of row 1, 130 the first of
  // row 2, and 250 is past the last row.
  EXPECT_EQ(table.rowAt(129), 1);
  EXPECT_EQ(table.rowAt(130), 2);
  EXPECT_EQ(table.rowAt(250), -1);
  EXPECT_EQ(table.viewAtRow(3)->geometry().top(), 180);
}

TEST_F(RowTableTest, ArrowKeysMoveTheSelectionAndReturnOpensIt) {
  load(keys(30));
  QSignalSpy opened(&table, &VQRowTable::selectionChanged);
  table.setFocus();
  QTest::keyClick(&table, Qt::Key_Down);
  // With nothing selected yet, Down starts at the first row.
  EXPECT_EQ(table.selectedRow(), 0);
  QTest::keyClick(&table, Qt::Key_End);
  EXPECT_EQ(table.selectedRow(), 29);
  // The key also scrolls: row 29 has a view only because End brought it into sight.
  EXPECT_NE(table.viewAtRow(29), nullptr);
  QTest::keyClick(&table, Qt::Key_Up);
  EXPECT_EQ(table.selectedRow(), 28);
  // Moving through the rows opens none of them; Return opens the one reached, once.
  EXPECT_EQ(opened.count(), 0);
  QTest::keyClick(&table, Qt::Key_Return);
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(table.selectedKey(), QStringLiteral("u28"));
  QTest::keyClick(&table, Qt::Key_Return);
  // Return on the row that is already open announces nothing.
  EXPECT_EQ(opened.count(), 1);
  // Page Down scrolls by a view.
  QTest::keyClick(&table, Qt::Key_Home);
  QTest::keyClick(&table, Qt::Key_PageDown);
  // The 30 rows are 2100 high, so the bar has room for a whole page from the top and is not
  // stopped at its maximum.
  EXPECT_EQ(table.verticalScrollBar()->value(), table.viewport()->height());
}

TEST_F(RowTableTest, AssistiveTechnologySeesAListOfNamedItemsThatSaySelectedAndOpenWhenPressed) {
  QStringList k = keys(300);
  // The key has 502 characters and the spoken text 505 with its prefix, enough to run into the
  // limit.
  k[2] = QStringLiteral("很长") + QString(500, QChar(0x5B57));
  load(k);
  QSignalSpy opened(&table, &VQRowTable::selectionChanged);
  // Qt keeps the interface in its own cache; the test must not delete it.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&table);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  // Every row is an item, also those out of view.
  ASSERT_EQ(list->childCount(), 300);
  QAccessibleInterface* far = list->child(250);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->role(), QAccessible::ListItem);
  EXPECT_EQ(far->text(QAccessible::Name), QStringLiteral("名字 u250"));
  // Row 250 starts at 17500, far below the view. It is an item with a name all the same, marked as
  // offscreen.
  EXPECT_TRUE(far->state().offscreen);
  EXPECT_EQ(far->parent(), list);
  EXPECT_EQ(list->indexOfChild(far), 250);
  // A long row's name is bounded.
  EXPECT_EQ(list->child(2)->text(QAccessible::Name).size(), VQRowEngine::kAccessibleTextLimit);

  QAccessibleInterface* item = list->child(4);
  EXPECT_TRUE(item->state().selectable);
  EXPECT_FALSE(item->state().selected);
  ASSERT_TRUE(item->actionInterface());
  EXPECT_EQ(item->actionInterface()->actionNames(), QStringList({QAccessibleActionInterface::pressAction()}));
  // Pressing through the interface does what a click does: it selects the row and announces it
  // once.
  item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(table.selectedRow(), 4);
  EXPECT_TRUE(list->child(4)->state().selected);
  EXPECT_FALSE(list->child(5)->state().selected);
  // The item under a point is the row drawn there.
  const QPoint at = table.viewport()->mapToGlobal(table.rectOfRow(3).center());
  // childAt takes screen coordinates, hence the mapping from the viewport.
  QAccessibleInterface* hit = list->childAt(at.x(), at.y());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->text(QAccessible::Name), QStringLiteral("名字 u3"));

  // New rows: the list speaks of them, not of the old ones.
  load(keys(3, QStringLiteral("n")));
  // The same interface is asked again after the reload, so it has to read the rows afresh and must
  // not answer from the 300 old ones.
  EXPECT_EQ(list->childCount(), 3);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("名字 n0"));
  EXPECT_EQ(list->child(250), nullptr);
}

TEST_F(RowTableTest, AnEmptyListHasNoRowsAndNoSelection) {
  load({});
  EXPECT_EQ(table.numberOfRows(), 0);
  EXPECT_EQ(table.rowViewCount(), 0);
  // A row that does not exist is ignored, and the selection stays at -1.
  table.selectRow(0);
  EXPECT_EQ(table.selectedRow(), -1);
}
}  // namespace
