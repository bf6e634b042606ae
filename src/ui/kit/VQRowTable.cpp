#include "VQRowTable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

VQRowTable::VQRowTable(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
}

VQRowTable::~VQRowTable() = default;

void VQRowTable::setDataSource(VQRowTableDataSource* source) {
  if (source_ != source) {
    // Views made by the previous source may not suit the new one.
    for (VQTableRowView* v : shown_) delete v;
    for (VQTableRowView* v : pool_) delete v;
    shown_.clear();
    pool_.clear();
  }
  source_ = source;
  reloadData();
}

void VQRowTable::setRowHeight(int height) {
  rowHeight_ = qMax(1, height);
  reloadData();
}

void VQRowTable::readRows() {
  const int n = source_ ? qMax(0, source_->numberOfRows()) : 0;
  offsets_.assign(size_t(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    int h = source_->heightOfRow(i);
    if (h < 0) h = rowHeight_;
    offsets_[size_t(i) + 1] = offsets_[size_t(i)] + h;
  }
}

void VQRowTable::reloadData() {
  readRows();
  const int found = rowOfKey(selectedKey_);
  const bool lost = selectedRow_ >= 0 && found < 0;
  selectedRow_ = found;
  if (found < 0) selectedKey_ = QString();
  updateScrollBar();
  layoutRows(true);
  if (lost) emit selectionChanged();
}

void VQRowTable::reloadRow(int row) {
  if (VQTableRowView* v = shown_.value(row)) {
    source_->fillRowView(v, row);
    v->setSelected(row == selectedRow_);
    v->update();
  }
}

int VQRowTable::rowOfKey(const QString& key) const {
  if (key.isNull() || !source_) return -1;
  for (int i = 0, n = numberOfRows(); i < n; ++i)
    if (source_->keyForRow(i) == key) return i;
  return -1;
}

int VQRowTable::clickedRow() const { return rowOfKey(clickedKey_); }

void VQRowTable::updateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, qMax(0, offsets_.back() - viewport()->height()));
  bar->setPageStep(viewport()->height());
  bar->setSingleStep(rowHeight_);
}

int VQRowTable::top() const { return verticalScrollBar()->value(); }

int VQRowTable::rowAt(int y) const {
  const int content = y + top();
  if (content < 0 || content >= offsets_.back()) return -1;
  auto it = std::upper_bound(offsets_.begin(), offsets_.end(), content);
  return int(it - offsets_.begin()) - 1;
}

QRect VQRowTable::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return QRect();
  const int y = offsets_[size_t(row)] - top();
  return QRect(0, y, viewport()->width(), offsets_[size_t(row) + 1] - offsets_[size_t(row)]);
}

VQTableRowView* VQRowTable::viewAtRow(int row) const { return shown_.value(row); }

int VQRowTable::rowViewCount() const { return shown_.size() + int(pool_.size()); }

void VQRowTable::layoutRows(bool refillAll) {
  int first = -1, last = -2;
  if (numberOfRows() > 0 && viewport()->height() > 0) {
    first = rowAt(0);
    if (first < 0) first = 0;
    last = rowAt(viewport()->height() - 1);
    if (last < 0) last = numberOfRows() - 1;
  }
  // Views of rows that left the view go back to the pool; on a full reload every view is refilled.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (refillAll || it.key() < first || it.key() > last) {
      it.value()->hide();
      it.value()->setRow(-1);
      pool_.push_back(it.value());
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int row = first; row <= last; ++row) {
    VQTableRowView* v = shown_.value(row);
    if (!v) {
      if (!pool_.empty()) {
        v = pool_.back();
        pool_.pop_back();
      } else {
        v = source_->makeRowView(viewport());
        v->setParent(viewport());
      }
      v->setRow(row);
      shown_.insert(row, v);
      source_->fillRowView(v, row);
    }
    v->setSelected(row == selectedRow_);
    v->setGeometry(rectOfRow(row));
    v->show();
  }
}

void VQRowTable::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBar();
  layoutRows(false);
}

void VQRowTable::scrollContentsBy(int, int) { layoutRows(false); }

void VQRowTable::applySelection(int row, bool notify) {
  if (row < -1 || row >= numberOfRows()) return;
  const QString key = row >= 0 ? source_->keyForRow(row) : QString();
  const bool changed = row != selectedRow_ || key != selectedKey_;
  if (VQTableRowView* old = shown_.value(selectedRow_)) old->setSelected(false);
  selectedRow_ = row;
  selectedKey_ = key;
  if (VQTableRowView* now = shown_.value(row)) now->setSelected(true);
  if (changed && notify) emit selectionChanged();
}

void VQRowTable::selectRow(int row) { applySelection(row, true); }

void VQRowTable::scrollRowToVisible(int row) {
  const QRect r = rectOfRow(row);
  if (r.isNull()) return;
  QScrollBar* bar = verticalScrollBar();
  if (r.top() < 0)
    bar->setValue(bar->value() + r.top());
  else if (r.bottom() >= viewport()->height())
    bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
}

void VQRowTable::rowPressed(int row, QMouseEvent* event) {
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
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  if (n == 0) return;
  selectRow(row);
  scrollRowToVisible(row);
}
