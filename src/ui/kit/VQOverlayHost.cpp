/*
 * Ties an overlay to its host through a follower object that filters the host's events. cover()
 * makes or replaces the follower, remove() deletes it and hostOf() reads it, so its presence is
 * the only record of what is covered.
 */
#include "VQOverlayHost.h"

#include <QEvent>

// The follower is a child of the overlay, so it dies with it; it watches the host's resizes.
VQOverlayHost::VQOverlayHost(QWidget* host, QWidget* overlay) : QObject(overlay), host_(host), overlay_(overlay) {
  setObjectName(QStringLiteral("VQOverlayHost"));
  host->installEventFilter(this);
}

VQOverlayHost* VQOverlayHost::followerOf(const QWidget* overlay) {
  return overlay ? overlay->findChild<VQOverlayHost*>(QStringLiteral("VQOverlayHost"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

void VQOverlayHost::cover(QWidget* host, QWidget* overlay) {
  if (!overlay) return;
  VQOverlayHost* follower = followerOf(overlay);
  // A follower watches a single host, so another host needs a new one; deleting the old one also
  // ends its event filter.
  if (follower && follower->host_ != host) {
    delete follower;
    follower = nullptr;
  }
  if (!host) {
    remove(overlay);
    return;
  }
  // setParent() hides the widget, which is why show() has to follow below.
  if (overlay->parentWidget() != host) overlay->setParent(host);
  if (!follower) new VQOverlayHost(host, overlay);
  overlay->setGeometry(host->rect());
  overlay->raise();
  overlay->show();
}

void VQOverlayHost::remove(QWidget* overlay) {
  if (!overlay) return;
  delete followerOf(overlay);
  overlay->hide();
  if (overlay->parentWidget()) overlay->setParent(nullptr);
}

QWidget* VQOverlayHost::hostOf(const QWidget* overlay) {
  VQOverlayHost* follower = followerOf(overlay);
  return follower ? follower->host_.data() : nullptr;
}

bool VQOverlayHost::eventFilter(QObject* watched, QEvent* event) {
  // An overlay since moved to another parent is left alone.
  if (watched == host_ && event->type() == QEvent::Resize && overlay_->parentWidget() == host_)
    overlay_->setGeometry(host_->rect());
  return false;
}
