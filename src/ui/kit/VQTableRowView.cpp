/*
 * Paints the highlight of a selected row and hands mouse presses to the enclosing table, which
 * decides what becomes selected.
 */
#include "VQTableRowView.h"

#include <QMouseEvent>
#include <QPainter>

#include "VQRowTable.h"

VQTableRowView::VQTableRowView(QWidget* parent) : QWidget(parent) {}

void VQTableRowView::setDrawsSelection(bool draws) {
  if (drawsSelection_ == draws) return;
  drawsSelection_ = draws;
  selectionShown();
  update();
}

void VQTableRowView::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  // Runs after the flag is set, so an override that asks showsSelection() gets the new state.
  selectionShown();
  update();
}

void VQTableRowView::drawSelection(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, QColor(0xDC, 0xEB, 0xFB));
}

void VQTableRowView::paintEvent(QPaintEvent*) {
  if (!selected_ || !drawsSelection_) return;
  QPainter p(this);
  drawSelection(p, rect());
}

// Climbs the parents because the view need not be a direct child of the table; null outside one.
VQRowTable* VQTableRowView::table() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* t = qobject_cast<VQRowTable*>(w)) return t;
  return nullptr;
}

void VQTableRowView::mousePressEvent(QMouseEvent* event) {
  if (VQRowTable* t = table()) t->rowPressed(row_, event);
}

void VQTableRowView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (VQRowTable* t = table()) {
    // Qt delivers the second press of a double click as this event instead of a press, so it is
    // passed on here.
    t->rowPressed(row_, event);
    if (event->button() == Qt::LeftButton && row_ >= 0) emit t->rowDoubleClicked(row_);
  }
}
