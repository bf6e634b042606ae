/*
 * Routes the Esc key to the registered widget shown last in the window that received it. Each
 * install function attaches a VQEscapeClose child to a widget; it notes when the widget is shown
 * and holds the function that closes it. One filter on the application catches the key and calls
 * escapePressed(), which asks the visible widgets in turn, newest first, until one reports that it
 * closed something.
 */
#include "VQEscapeClose.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

namespace {
// Entries do not own their objects: each is a child of its widget and is deleted with it, which
// leaves a null pointer here until the next registration clears it out.
std::vector<QPointer<VQEscapeClose>>& registry() {
  static std::vector<QPointer<VQEscapeClose>> all;
  return all;
}
quint64 nextOrder = 1;

// Sees every Esc before the focus widget does: the focus is often in a pane below the overlay.
class EscapeFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

EscapeFilter* filter = nullptr;
}  // namespace

VQEscapeClose::VQEscapeClose(QWidget* widget, std::function<bool()> close)
    : QObject(widget), widget_(widget), close_(std::move(close)) {
  setObjectName(QStringLiteral("VQEscapeClose"));
  widget->installEventFilter(this);
  // A widget that is already visible gets no Show event for it, so it takes its place in the order
  // now.
  if (widget->isVisible()) shownOrder_ = nextOrder++;
  auto& all = registry();
  all.erase(std::remove_if(all.begin(), all.end(), [](const QPointer<VQEscapeClose>& p) { return !p; }), all.end());
  all.push_back(this);
  // Created with the first registration made while an application object exists; one made earlier
  // leaves it to a later one.
  if (!filter && qApp) {
    filter = new EscapeFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
  }
}

void VQEscapeClose::install(QWidget* widget, std::function<void()> close) {
  if (!widget || !close) return;
  // A widget keeps one registration, the latest. Only direct children are searched, so a
  // registered widget nested inside this one keeps its own.
  delete widget->findChild<VQEscapeClose*>(QStringLiteral("VQEscapeClose"), Qt::FindDirectChildrenOnly);
  new VQEscapeClose(widget, [close = std::move(close)] {
    close();
    return true;
  });
}

void VQEscapeClose::install(QWidget* widget, QAbstractButton* button) {
  if (!widget || !button) return;
  QPointer<QAbstractButton> guarded(button);
  delete widget->findChild<VQEscapeClose*>(QStringLiteral("VQEscapeClose"), Qt::FindDirectChildrenOnly);
  new VQEscapeClose(widget, [guarded] {
    // A button that is gone or disabled gives up the key, and the next widget below is asked.
    if (!guarded || !guarded->isEnabled()) return false;
    guarded->click();
    return true;
  });
}

void VQEscapeClose::installByName(QWidget* widget, const QStringList& names) {
  if (!widget) return;
  delete widget->findChild<VQEscapeClose*>(QStringLiteral("VQEscapeClose"), Qt::FindDirectChildrenOnly);
  new VQEscapeClose(widget, [widget, names] {
    // The order of names decides first: a usable button with the first name wins over one with the
    // second, wherever they stand among the children.
    for (const QString& name : names)
      for (QAbstractButton* b : widget->findChildren<QAbstractButton*>(name))
        if (b->isVisibleTo(widget) && b->isEnabled()) {
          b->click();
          return true;
        }
    return false;
  });
}

bool VQEscapeClose::eventFilter(QObject* watched, QEvent* event) {
  // Showing a widget again gives it a new, higher number, so it moves to the top. The event itself
  // is never consumed.
  if (watched == widget_ && event->type() == QEvent::Show) shownOrder_ = nextOrder++;
  return false;
}

bool VQEscapeClose::escapePressed(QWidget* receiver) {
  QWidget* window = receiver->window();
  // Newest first; one that finds nothing to press lets the next one below have the key.
  std::vector<VQEscapeClose*> open;
  for (const QPointer<VQEscapeClose>& p : registry())
    if (p && p->widget_->isVisible() && p->widget_->window() == window) open.push_back(p);
  std::sort(open.begin(), open.end(),
            [](const VQEscapeClose* a, const VQEscapeClose* b) { return a->shownOrder_ > b->shownOrder_; });
  // A close function may delete other registered widgets or add to the registry, so the loop runs
  // over a separate list of guarded pointers.
  std::vector<QPointer<VQEscapeClose>> guarded(open.begin(), open.end());
  for (const QPointer<VQEscapeClose>& p : guarded)
    if (p && p->close_()) return true;
  return false;
}

namespace {
bool EscapeFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
  // A key propagated to a parent is seen again: only its first receiver counts.
  auto* widget = static_cast<QWidget*>(watched);
  // Qt offers an unaccepted key to the parent next, and this filter sees it each time. Without
  // this test, one press could close a second widget.
  if (QApplication::focusWidget() && widget != QApplication::focusWidget() && widget->isAncestorOf(QApplication::focusWidget()))
    return false;
  return VQEscapeClose::escapePressed(widget);
}
}  // namespace
