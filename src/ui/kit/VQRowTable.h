#pragma once
// A scrolling table of rows that stays fast at any length: only the rows in view have a view,
// taken from a small pool that is handed to other rows as the list scrolls. The selection (one
// row) is held by the row's key, so a reload keeps the same item selected wherever it moved.

#include <QAbstractScrollArea>
#include <QHash>
#include <QPoint>
#include <QString>

#include <vector>

#include "VQRowTableDataSource.h"
#include "VQTableRowView.h"

class VQRowTable : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit VQRowTable(QWidget* parent = nullptr);
  ~VQRowTable() override;

  void setDataSource(VQRowTableDataSource* source);  // not owned; reloads
  VQRowTableDataSource* dataSource() const { return source_; }
  void setRowHeight(int height);
  int rowHeight() const { return rowHeight_; }

  // Reads the rows anew and refills every visible row. The selected item stays selected when its
  // key is still there (at whatever row); when it is gone the selection is cleared and
  // selectionChanged() follows.
  void reloadData();
  // Refills one row's view when it is in view (its height is not read again).
  void reloadRow(int row);
  int numberOfRows() const { return int(offsets_.size()) - 1; }

  int selectedRow() const { return selectedRow_; }
  QString selectedKey() const { return selectedKey_; }
  // Selects row (-1 clears); selectionChanged() follows when the selected item changes.
  void selectRow(int row);
  // The row of the last mouse press on the table, wherever that item stands now: -1 for empty
  // space, none yet, or an item that is gone. The press keeps the item's key, not its position.
  int clickedRow() const;
  QString clickedKey() const { return clickedKey_; }
  // The row of the item with key, -1 when none.
  int rowOfKey(const QString& key) const;

  void scrollRowToVisible(int row);
  int rowAt(int y) const;  // y in viewport coordinates; -1 below the last row
  QRect rectOfRow(int row) const;  // in viewport coordinates
  VQTableRowView* viewAtRow(int row) const;  // null when the row is not in view
  int rowViewCount() const;  // row views made so far (in view and pooled)

 signals:
  void selectionChanged();
  // A right press on a row (row -1: on empty space); the owner may pop up a menu there.
  void rowMenuRequested(int row, const QPoint& globalPos);
  void rowDoubleClicked(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class VQTableRowView;
  void rowPressed(int row, QMouseEvent* event);
  void readRows();
  void layoutRows(bool refillAll);
  void updateScrollBar();
  int top() const;
  void applySelection(int row, bool notify);

  VQRowTableDataSource* source_ = nullptr;
  int rowHeight_ = 44;
  std::vector<int> offsets_{0};  // top of each row in content coordinates, plus the end
  QHash<int, VQTableRowView*> shown_;
  std::vector<VQTableRowView*> pool_;
  int selectedRow_ = -1;
  QString selectedKey_;
  QString clickedKey_;
};
