/*
 * Delays the building of a screen's children: view() and the show event both go through
 * loadViewIfNeeded(), which runs viewDidLoad() once.
 */
#include "VQBaseViewController.h"

#include <QDebug>

VQBaseViewController::VQBaseViewController(QWidget* parent) : QWidget(parent) {}

VQBaseViewController::~VQBaseViewController() { VQNotificationCenter::defaultCenter().removeObserver(this); }

QWidget* VQBaseViewController::view() {
  loadViewIfNeeded();
  return this;
}

void VQBaseViewController::loadViewIfNeeded() {
  if (loaded_) return;
  // Set before viewDidLoad() runs, so a subclass that calls view() while it builds its children
  // gets the widget back instead of recursing without end.
  loaded_ = true;
  viewDidLoad();
}

void VQBaseViewController::viewDidLoad() {
  setContextMenuPolicy(Qt::PreventContextMenu);
  qInfo().noquote() << metaObject()->className();
}

VQWaitView* VQBaseViewController::wait() const { return VQWaitView::sharedInstance(); }

VQNotificationCenter::Token VQBaseViewController::observe(const QString& name, VQNotificationCenter::Handler handler) {
  return VQNotificationCenter::defaultCenter().addObserver(this, name, std::move(handler));
}

void VQBaseViewController::showEvent(QShowEvent* event) {
  loadViewIfNeeded();
  QWidget::showEvent(event);
}
