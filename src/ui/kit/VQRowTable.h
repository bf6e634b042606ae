#pragma once
// A scrolling table of rows with one selected row, on the kit's row engine: only the rows in view
// have a view, taken from a small pool that is handed to other rows as the list scrolls. The
// selection is held by the row's key, so a reload keeps the same item selected wherever it moved.
//
// A click selects a row and selectionChanged() opens it. From the keyboard, Up/Down/Home/End move
// the selection without opening, and Return (or the list item's press action) opens the selected
// row through the same selectionChanged().

#include <QPoint>
#include <QString>

#include "VQRowEngine.h"
#include "VQRowTableDataSource.h"
#include "VQTableRowView.h"

class VQRowTable : public VQRowEngine {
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

  VQTableRowView* viewAtRow(int row) const { return static_cast<VQTableRowView*>(rowWidget(row)); }

  bool isRowSelected(int row) const override { return row >= 0 && row == selectedRow_; }
  bool rowsActivate() const override { return true; }
  // Selects row and opens it (selectionChanged()), also when it was selected from the keyboard only.
  bool activateRow(int row) override;

 signals:
  void selectionChanged();
  // A right press on a row (row -1: on empty space); the owner may pop up a menu there.
  void rowMenuRequested(int row, const QPoint& globalPos);
  void rowDoubleClicked(int row);

 protected:
  int rowCount() const override;
  int measureRow(int row) override;
  QWidget* makeRowWidget(int kind, QWidget* parent) override;
  void fillRowWidget(QWidget* view, int row) override;
  void placeRowWidget(QWidget* view, int row) override;
  bool recycleRowWidget(QWidget* view) override;
  QString accessibleTextOfRow(int row) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class VQTableRowView;
  void rowPressed(int row, QMouseEvent* event);
  // notify false: the highlight moves, nothing opens (until Return).
  void applySelection(int row, bool notify);

  VQRowTableDataSource* source_ = nullptr;
  int rowHeight_ = 44;
  int selectedRow_ = -1;
  QString selectedKey_;
  // The selection moved from the keyboard and was not opened yet.
  bool unopened_ = false;
  QString clickedKey_;
};
