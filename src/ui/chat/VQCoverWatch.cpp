/*
 * Filters the events of a widget, of its parent and of the parent's other child widgets, and turns
 * those that can alter what lies over the widget into changed(). isCovered() stores no answer: it
 * works it out from the parent's child list on each call, so a listener asks again after the
 * signal.
 */
#include "VQCoverWatch.h"

#include <QEvent>

VQCoverWatch::VQCoverWatch(QWidget* watched) : QObject(watched), watched_(watched) {
  watched_->installEventFilter(this);
  watchParent();
}

void VQCoverWatch::watchParent() {
  if (parent_ == watched_->parentWidget()) return;
  if (parent_) parent_->removeEventFilter(this);
  parent_ = watched_->parentWidget();
  if (!parent_) return;
  parent_->installEventFilter(this);
  for (QObject* child : parent_->children()) watchSibling(child);
}

void VQCoverWatch::watchSibling(QObject* child) {
  if (child != watched_ && child->isWidgetType()) child->installEventFilter(this);
}

bool VQCoverWatch::isCovered() const {
  QWidget* parent = watched_->parentWidget();
  if (!parent) return false;
  const QObjectList& children = parent->children();
  const int at = children.indexOf(watched_);
  // Later children stand above earlier ones.
  for (int i = at + 1; i < children.size(); ++i) {
    auto* above = qobject_cast<QWidget*>(children[i]);
    // Both rects are in the parent's coordinates: a sibling at x = 0 and 800 wide covers a widget
    // at x = 200 and 600 wide of the same height, one starting at x = 201 does not. Windows are
    // skipped because their geometry is in screen coordinates.
    if (above && !above->isHidden() && !above->isWindow() && above->geometry().contains(watched_->geometry()))
      return true;
  }
  return false;
}

bool VQCoverWatch::eventFilter(QObject* object, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
      if (object == parent_) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded)
          watchSibling(child);
        else if (child != watched_)
          child->removeEventFilter(this);
        emit changed();
      }
      break;
    case QEvent::ParentChange:
      if (object == watched_) {
        watchParent();
        emit changed();
      } else if (object != parent_ && static_cast<QWidget*>(object)->parentWidget() != parent_) {
        object->removeEventFilter(this);
        emit changed();
      }
      break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
    case QEvent::Move:
    case QEvent::Resize:
      // Child positions are relative to the parent, so its own moves and resizes cannot alter the
      // answer.
      if (object != parent_) emit changed();
      break;
    default:
      break;
  }
  // False lets the event go on to its receiver; the watch only observes.
  return false;
}
