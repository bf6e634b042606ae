/*
 * Presents a row list to assistive technology as a list with one item per row, whether or not the
 * row has a widget. A factory gives each VQRowEngine its list interface; child() then makes row
 * items on demand and records their ids in the engine's items_. Items hold just a row number and
 * ask the engine for name, state and geometry at each call. The engine deletes them when its rows
 * change, so callers get fresh items afterwards.
 */
#include "VQRowEngineAccessible.h"

#include <QPointer>
#include <QWindow>

#include "VQRowEngine.h"

namespace {
// One row of the list. It holds the row's number: the list drops every item when its rows change,
// so an item never speaks for a row that moved.
class RowItem : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  RowItem(VQRowEngine* list, int row) : list_(list), row_(row) {}

  int row() const { return row_; }
  bool isValid() const override { return list_ && row_ < list_->numberOfRows(); }
  // A row has no lasting QObject, since its widget is recycled for other rows; the item is
  // therefore registered and found by id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? list_->accessibleName(row_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = list_->rectOfRow(row_);
    // Row geometry is in viewport coordinates, while accessibility expects screen coordinates.
    return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const bool selectable = list_->rowsActivate();
    s.selectable = selectable;
    s.focusable = selectable;
    s.selected = list_->isRowSelected(row_);
    // Rows never take keyboard focus themselves; the selected row stands for the list's focus.
    s.focused = s.selected && list_->hasFocus();
    const auto [first, last] = list_->visibleRange();
    // With nothing in view the range is {-1, -2}, so every row counts as offscreen.
    s.offscreen = row_ < first || row_ > last;
    s.invisible = !list_->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Qt obtains the action interface through this call; without it the press action would not be
    // found.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    return isValid() && list_->rowsActivate() ? QStringList{pressAction()} : QStringList();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) list_->activateRow(row_);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
  }

 private:
  QPointer<VQRowEngine> list_;
  int row_;
};

// Returns null for other objects, which lets Qt go on to its other factories. Subclasses of
// VQRowEngine match the cast too.
QAccessibleInterface* factory(const QString&, QObject* object) {
  if (auto* list = qobject_cast<VQRowEngine*>(object)) return new VQRowEngineAccessible(list);
  return nullptr;
}
}  // namespace

void VQRowEngineAccessible::install() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  Q_UNUSED(installed);
}

VQRowEngineAccessible::VQRowEngineAccessible(VQRowEngine* list) : QAccessibleWidget(list, QAccessible::List) {}

VQRowEngine* VQRowEngineAccessible::list() const { return static_cast<VQRowEngine*>(widget()); }

int VQRowEngineAccessible::childCount() const { return list()->numberOfRows(); }

QAccessibleInterface* VQRowEngineAccessible::child(int index) const {
  VQRowEngine* l = list();
  if (index < 0 || index >= l->numberOfRows()) return nullptr;
  auto it = l->items_.constFind(index);
  if (it != l->items_.constEnd())
    if (QAccessibleInterface* item = QAccessible::accessibleInterface(it.value())) return item;
  auto* item = new RowItem(l, index);
  // Registering hands the item to Qt's cache, which owns it from then on; the engine frees it
  // through the stored id.
  l->items_.insert(index, QAccessible::registerAccessibleInterface(item));
  return item;
}

int VQRowEngineAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // The cast below relies on these checks: a list item whose parent is this interface is taken to
  // be a RowItem.
  if (!child || child->role() != QAccessible::ListItem || child->parent() != this) return -1;
  return static_cast<const RowItem*>(child)->row();
}

QAccessibleInterface* VQRowEngineAccessible::childAt(int x, int y) const {
  VQRowEngine* l = list();
  const QPoint at = l->viewport()->mapFromGlobal(QPoint(x, y));
  if (!l->viewport()->rect().contains(at)) return nullptr;
  // Below the last row rowAt() gives -1, which child() turns into null.
  return child(l->rowAt(at.y()));
}
