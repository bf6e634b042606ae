/*
 * Lays out a long list with widgets for the rows in view only. readRows() turns row heights into
 * running offsets, and the geometry queries, the scroll bar range and layoutRows() all work from
 * these. Scrolling and resizing both end in layoutRows(), which returns widgets that left the view
 * to a pool per kind and takes widgets for new rows from it. After the rows change, the offsets
 * must be read before the scroll bar is updated and the rows are laid out. Row interfaces given to
 * assistive technology are tracked by id and dropped separately.
 */
#include "VQRowEngine.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

#include "VQMessageTexts.h"
#include "VQRowEngineAccessible.h"

VQRowEngine::VQRowEngine(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // Reached with Tab for the keys; a click leaves the keyboard where it was (in the composer).
  setFocusPolicy(Qt::TabFocus);
  VQRowEngineAccessible::install();
}

VQRowEngine::~VQRowEngine() {
  // The row interfaces belong to no QObject, so Qt does not drop them along with this widget; they
  // are released by id here.
  for (unsigned id : qAsConst(items_)) QAccessible::deleteAccessibleInterface(id);
}

int VQRowEngine::kindOfRow(int) const { return 0; }
void VQRowEngine::placeRowWidget(QWidget*, int) {}
bool VQRowEngine::recycleRowWidget(QWidget*) { return true; }
QString VQRowEngine::accessibleTextOfRow(int row) const {
  QWidget* view = rowWidget(row);
  return view ? view->accessibleName() : QString();
}
bool VQRowEngine::isRowSelected(int) const { return false; }
bool VQRowEngine::rowsActivate() const { return false; }
bool VQRowEngine::activateRow(int) { return false; }

QString VQRowEngine::bounded(const QString& text, int limit) {
  const QString flat = text.simplified();
  // The model's cut: never inside a surrogate pair, the ellipsis making the limit.
  return flat.size() <= limit ? flat : VQMessageTexts::bounded(flat, limit - 1);
}

QString VQRowEngine::accessibleName(int row) const {
  if (row < 0 || row >= numberOfRows()) return QString();
  return bounded(accessibleTextOfRow(row));
}

QWidget* VQRowEngine::rowWidget(int row) const { return shown_.value(row).view; }

int VQRowEngine::rowViewCount() const {
  int n = shown_.size();
  for (const auto& [kind, views] : pool_) n += int(views.size());
  return n;
}

void VQRowEngine::setSingleStep(int step) {
  singleStep_ = qMax(1, step);
  verticalScrollBar()->setSingleStep(singleStep_);
}

// Builds running sums: heights 40, 60 and 50 give offsets 0, 40, 100, 150. With from = 1 the
// offsets 0 and 40 stay and only the later rows are measured. The offsets up to from must
// therefore be valid already.
void VQRowEngine::readRows(int from) {
  const int n = qMax(0, rowCount());
  from = qBound(0, from, n);
  offsets_.resize(size_t(n) + 1);
  offsets_[0] = 0;
  // A height of at least 1 keeps the offsets strictly rising, so each content position belongs to
  // exactly one row.
  for (int i = from; i < n; ++i) offsets_[size_t(i) + 1] = offsets_[size_t(i)] + qMax(1, measureRow(i));
}

void VQRowEngine::updateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  // Narrowing the range can move the value, which runs layoutRows() through scrollContentsBy();
  // offsets_ and shown_ must agree before this call.
  bar->setRange(0, qMax(0, offsets_.back() - viewport()->height()));
  bar->setPageStep(viewport()->height());
  bar->setSingleStep(singleStep_);
}

bool VQRowEngine::isAtTop() const { return verticalScrollBar()->value() == 0; }

int VQRowEngine::rowAt(int y) const {
  const int content = y + verticalScrollBar()->value();
  if (content < 0 || content >= offsets_.back()) return -1;
  // Finds the first offset beyond the position; the row is the one before it. With offsets 0, 40,
  // 100, 150, position 40 finds 100 at index 2 and gives row 1.
  auto it = std::upper_bound(offsets_.begin(), offsets_.end(), content);
  return int(it - offsets_.begin()) - 1;
}

QRect VQRowEngine::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return QRect();
  const int y = offsets_[size_t(row)] - verticalScrollBar()->value();
  return QRect(0, y, viewport()->width(), offsets_[size_t(row) + 1] - offsets_[size_t(row)]);
}

std::pair<int, int> VQRowEngine::visibleRange() const {
  // An empty range with last below first makes layoutRows() recycle every shown widget and fill
  // none.
  if (numberOfRows() == 0 || viewport()->height() <= 0) return {-1, -2};
  int first = rowAt(0);
  if (first < 0) first = 0;
  int last = rowAt(viewport()->height() - 1);
  // The rows end above the bottom of the viewport, so the last row is the last one in view.
  if (last < 0) last = numberOfRows() - 1;
  return {first, last};
}

void VQRowEngine::scrollRowToVisible(int row) {
  const QRect r = rectOfRow(row);
  if (r.isNull()) return;
  QScrollBar* bar = verticalScrollBar();
  if (r.top() < 0)
    bar->setValue(bar->value() + r.top());
  else if (r.bottom() >= viewport()->height())
    bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
}

void VQRowEngine::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

// Leaves shown_ untouched; the caller must take the entry out, or a pooled widget would still
// count as shown.
void VQRowEngine::recycle(const Shown& shown) {
  shown.view->hide();
  if (recycleRowWidget(shown.view))
    pool_[shown.kind].push_back(shown.view);
  else
    shown.view->deleteLater();
}

// Frees widgets before it asks for new ones, so scrolling by a row can reuse the widget that just
// left. Rows that stay in view are only moved, unless refillAll asks for their contents again.
void VQRowEngine::layoutRows(bool refillAll) {
  const auto [first, last] = visibleRange();
  // Widgets of rows that left the view, or whose row is now of another kind, go back to the pool.
  for (auto it = shown_.begin(); it != shown_.end();) {
    const int row = it.key();
    if (row < first || row > last || it->kind != kindOfRow(row)) {
      recycle(it.value());
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int row = first; row <= last; ++row) {
    auto it = shown_.find(row);
    bool fill = refillAll;
    if (it == shown_.end()) {
      const int kind = kindOfRow(row);
      std::vector<QWidget*>& pool = pool_[kind];
      QWidget* view = nullptr;
      if (!pool.empty()) {
        view = pool.back();
        pool.pop_back();
      } else {
        view = makeRowWidget(kind, viewport());
        view->setParent(viewport());
      }
      it = shown_.insert(row, Shown{view, kind});
      // A pooled widget still carries the contents of its former row, so it is filled whatever
      // refillAll says.
      fill = true;
    }
    QWidget* view = it->view;
    view->setGeometry(rectOfRow(row));
    if (fill) fillRowWidget(view, row);
    placeRowWidget(view, row);
    view->show();
  }
}

void VQRowEngine::shiftShownRows(int count) {
  // Built in a second hash because a new number may equal an old one not yet moved: with count 1,
  // row 3 becomes 4 while 4 is still in use.
  QHash<int, Shown> moved;
  for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) moved.insert(it.key() + count, it.value());
  shown_ = moved;
}

void VQRowEngine::dropRowWidgets() {
  // Deleted at once and not through deleteLater(), so this must not run from inside a row widget's
  // own event handler.
  for (const Shown& shown : qAsConst(shown_)) delete shown.view;
  for (auto& [kind, views] : pool_)
    for (QWidget* view : views) delete view;
  shown_.clear();
  pool_.clear();
}

void VQRowEngine::clearRows() {
  for (const Shown& shown : qAsConst(shown_)) recycle(shown);
  shown_.clear();
  // The single 0 is the end of an empty list: numberOfRows() gives 0 and offsets_.back() stays
  // valid.
  offsets_.assign(1, 0);
  updateScrollBar();
  accessibleRowsChanged();
}

void VQRowEngine::forEachShownRow(const std::function<void(QWidget*, int)>& fn) const {
  for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) fn(it->view, it.key());
}

void VQRowEngine::accessibleRowsChanged() {
  // With no interface handed out, there is nothing to drop and no event is sent.
  if (items_.isEmpty()) return;
  for (unsigned id : qAsConst(items_)) QAccessible::deleteAccessibleInterface(id);
  items_.clear();
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  }
}

void VQRowEngine::accessibleRowSelected(int row) {
  if (!QAccessible::isActive() || row < 0) return;
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
  // child() makes the row's interface if there is none yet, so a row can be announced before
  // anyone asked for it.
  QAccessibleInterface* item = list ? list->child(row) : nullptr;
  if (!item) return;
  QAccessibleEvent selection(item, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
  // Focus is reported on the row only while the list has the keyboard; otherwise a selection
  // change would seem to pull focus away from another widget.
  if (hasFocus()) {
    QAccessibleEvent focus(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

void VQRowEngine::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The range comes first because it may clamp the scroll position that the layout reads. Heights
  // are not measured again here.
  updateScrollBar();
  layoutRows(false);
}

void VQRowEngine::scrollContentsBy(int, int) { layoutRows(false); }

void VQRowEngine::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  switch (event->key()) {
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Home: bar->setValue(0); break;
    case Qt::Key_End: bar->setValue(bar->maximum()); break;
    // Returns before accept(), leaving the base class to decide whether the key was handled.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}
