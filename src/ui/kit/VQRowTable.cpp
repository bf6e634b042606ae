/*
 * Answers the row engine's questions about count, height and content from the data source, and
 * holds one selection as a row number together with its key. Presses on the table and presses
 * passed on by a row view meet in rowPressed(), while the arrow keys call applySelection() with
 * notify off. After a reload the row number is looked up again from the key, so the key is what
 * carries the selection over.
 */
#include "VQRowTable.h"

#include <QKeyEvent>
#include <QMouseEvent>

VQRowTable::VQRowTable(QWidget* parent) : VQRowEngine(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSingleStep(rowHeight_);
}

VQRowTable::~VQRowTable() = default;

// A null source is allowed: rowCount() then gives 0 and rowOfKey() gives -1, so the reload also
// clears a selection.
void VQRowTable::setDataSource(VQRowTableDataSource* source) {
  // Views made by the previous source may not suit the new one.
  if (source_ != source) dropRowWidgets();
  source_ = source;
  reloadData();
}

void VQRowTable::setRowHeight(int height) {
  rowHeight_ = qMax(1, height);
  setSingleStep(rowHeight_);
  reloadData();
}

int VQRowTable::rowCount() const { return source_ ? source_->numberOfRows() : 0; }

// Only a negative height means the table's own row height; a height of 0 is passed on as 0.
int VQRowTable::measureRow(int row) {
  const int h = source_->heightOfRow(row);
  return h < 0 ? rowHeight_ : h;
}

QWidget* VQRowTable::makeRowWidget(int, QWidget* parent) { return source_->makeRowView(parent); }

void VQRowTable::fillRowWidget(QWidget* view, int row) {
  auto* v = static_cast<VQTableRowView*>(view);
  v->setRow(row);
  source_->fillRowView(v, row);
  v->update();
}

void VQRowTable::placeRowWidget(QWidget* view, int row) {
  static_cast<VQTableRowView*>(view)->setSelected(row == selectedRow_);
}

bool VQRowTable::recycleRowWidget(QWidget* view) {
  static_cast<VQTableRowView*>(view)->setRow(-1);
  return true;
}

QString VQRowTable::accessibleTextOfRow(int row) const {
  const QString text = source_ ? source_->accessibleTextOfRow(row) : QString();
  return text.isNull() ? VQRowEngine::accessibleTextOfRow(row) : text;
}

// The old row number is compared before it is overwritten, and the signal goes out last, when rows
// and selection agree again. An item that moves from row 1 to row 4 just changes selectedRow_ to
// 4, without a signal.
void VQRowTable::reloadData() {
  readRows(0);
  const int found = rowOfKey(selectedKey_);
  const bool lost = selectedRow_ >= 0 && found < 0;
  selectedRow_ = found;
  if (found < 0) selectedKey_ = QString();
  updateScrollBar();
  layoutRows(true);
  accessibleRowsChanged();
  if (lost) emit selectionChanged();
}

void VQRowTable::reloadRow(int row) {
  if (QWidget* v = rowWidget(row)) {
    fillRowWidget(v, row);
    placeRowWidget(v, row);
  }
}

// Walks the rows in order, so when two rows share a key the first one wins. A null key matches
// nothing.
int VQRowTable::rowOfKey(const QString& key) const {
  if (key.isNull() || !source_) return -1;
  for (int i = 0, n = numberOfRows(); i < n; ++i)
    if (source_->keyForRow(i) == key) return i;
  return -1;
}

int VQRowTable::clickedRow() const { return rowOfKey(clickedKey_); }

void VQRowTable::applySelection(int row, bool notify) {
  if (row < -1 || row >= numberOfRows()) return;
  const QString key = row >= 0 ? source_->keyForRow(row) : QString();
  // The key is compared too, because the same row number may by now stand for another item.
  const bool changed = row != selectedRow_ || key != selectedKey_;
  if (VQTableRowView* old = viewAtRow(selectedRow_)) old->setSelected(false);
  selectedRow_ = row;
  selectedKey_ = key;
  if (VQTableRowView* now = viewAtRow(row)) now->setSelected(true);
  if (changed) accessibleRowSelected(row);
  if (notify) {
    // Down from row 2 to row 3 sets unopened_; Return then asks for row 3 again, where nothing
    // changed, and the flag lets the signal out once. A second Return emits nothing.
    if (changed || unopened_) {
      unopened_ = false;
      emit selectionChanged();
    }
  } else if (changed) {
    unopened_ = true;
  }
}

void VQRowTable::selectRow(int row) { applySelection(row, true); }

bool VQRowTable::activateRow(int row) {
  if (row < 0 || row >= numberOfRows()) return false;
  applySelection(row, true);
  scrollRowToVisible(row);
  return true;
}

void VQRowTable::rowPressed(int row, QMouseEvent* event) {
  // Stored before any signal goes out, so a listener can already ask for clickedRow().
  clickedKey_ = row >= 0 ? source_->keyForRow(row) : QString();
  if (event->button() == Qt::LeftButton) {
    if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
    if (row >= 0) selectRow(row);
  } else if (event->button() == Qt::RightButton) {
    emit rowMenuRequested(row, event->globalPos());
  }
  event->accept();
}

void VQRowTable::mousePressEvent(QMouseEvent* event) { rowPressed(rowAt(event->pos().y()), event); }

void VQRowTable::keyPressEvent(QKeyEvent* event) {
  const int n = numberOfRows();
  int row = selectedRow_;
  switch (event->key()) {
    case Qt::Key_Up: row = row < 0 ? n - 1 : qMax(0, row - 1); break;
    case Qt::Key_Down: row = row < 0 ? 0 : qMin(n - 1, row + 1); break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = n - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (selectedRow_ >= 0) activateRow(selectedRow_);
      event->accept();
      return;
    default: VQRowEngine::keyPressEvent(event); return;
  }
  event->accept();
  // Without rows, Home would have chosen row 0, which does not exist; the key still counts as
  // handled.
  if (n == 0) return;
  applySelection(row, false);
  scrollRowToVisible(row);
}
