/*
 * Turns key presses in the viewer's window into notifications and hands close and resize events to
 * optional handlers. A key press goes through notificationForKey; a name found there is posted
 * with this window in userInfo, so that an observer can ask concerns whether the key was meant for
 * its own window. Close and resize run QWidget's handling first, then the handler.
 */
#include "ZRQuickLookWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

ZRQuickLookWindow::ZRQuickLookWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setFocusPolicy(Qt::StrongFocus);
}

QString ZRQuickLookWindow::notificationForKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool command = modifiers.testFlag(Qt::ControlModifier);
  if (key == Qt::Key_Space) return VQNote::kZRQuickLookClose;
  // The Ctrl tests come before the plain arrow tests, which ignore modifiers: placed after them,
  // Ctrl+Left would page instead of zooming.
  if (key == Qt::Key_Left && command) return VQNote::kZRQuickLookZoomOut;
  if (key == Qt::Key_Right && command) return VQNote::kZRQuickLookZoomIn;
  if (key == Qt::Key_Escape) return VQNote::kZRQuickLookClose;
  if (key == Qt::Key_Up || key == Qt::Key_Left) return VQNote::kZRQuickLookLastPage;
  if (key == Qt::Key_Down || key == Qt::Key_Right) return VQNote::kZRQuickLookNextPage;
  return QString();
}

void ZRQuickLookWindow::keyPressEvent(QKeyEvent* event) {
  // Every key stops here, handled or not.
  event->accept();
  const QString name = notificationForKey(event->key(), event->modifiers());
  if (!name.isNull())
    VQNotificationCenter::defaultCenter().post(name, static_cast<const QKeyEvent*>(event),
                                               {{kWindowKey, QVariant::fromValue<QObject*>(this)}});
}

bool ZRQuickLookWindow::concerns(const VQNotification& note, const QWidget* window) {
  const auto it = note.userInfo.constFind(kWindowKey);
  return it == note.userInfo.constEnd() || it->value<QObject*>() == window;
}

void ZRQuickLookWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // An ignored close leaves the window open, so the handler must not run then.
  if (event->isAccepted() && willClose_) willClose_();
}

void ZRQuickLookWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (didResize_) didResize_();
}
