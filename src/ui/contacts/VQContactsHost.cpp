/*
 * Puts the overlay, alert and panel chores of the contact screens behind free functions that keep
 * no state of their own. Overlays go through VQOverlayHost and messages through the current
 * VQAlertService.
 */
#include "VQContactsHost.h"

#include <QEvent>
#include <QPushButton>

#include "VQAlertService.h"
#include "VQBaseViewController.h"
#include "VQConstant.h"
#include "VQOverlayHost.h"

namespace VQContactsHost {

void present(QWidget* host, VQBaseViewController* overlay) {
  if (!overlay) return;
  // The overlay is laid over the host before it is shown, then raised above its siblings.
  VQOverlayHost::cover(host, overlay->view());
  overlay->show();
  overlay->raise();
}

void close(VQBaseViewController* overlay) {
  if (overlay) VQOverlayHost::remove(overlay);
}

void alertKey(const QString& key) {
  if (!key.isEmpty()) VQAlertService::current().showAlert(VQConstant::L(key));
}

void alert(const QString& text) { VQAlertService::current().showAlert(text); }

void inform(const QString& text) { VQAlertService::current().showInformation(text); }

QPushButton* makeCloseButton(QWidget* panel) {
  auto* close = new QPushButton(QStringLiteral("✕"), panel);
  close->setObjectName(QStringLiteral("closeBtn"));
  close->setToolTip(QStringLiteral("关闭"));
  close->setAccessibleName(QStringLiteral("关闭"));
  close->setFlat(true);
  // On a 360 wide panel x is 326, which leaves 6 to the right edge as at the top. The place is
  // worked out once, so a later resize does not move the button.
  close->setGeometry(panel->width() - 34, 6, 28, 28);
  return close;
}

namespace {
class BackgroundPress : public QObject {
 public:
  BackgroundPress(QWidget* panel, std::function<void()> action) : QObject(panel), action_(std::move(action)) {
    panel->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only watched: the base filter returns false, so the panel still gets its press.
    if (event->type() == QEvent::MouseButtonPress && action_) action_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> action_;
};
}  // namespace

// The filter is the panel's child and is deleted with it, so no pointer is kept.
void onBackgroundPress(QWidget* panel, std::function<void()> action) { new BackgroundPress(panel, std::move(action)); }

}  // namespace VQContactsHost
