#include "VQStoreWarningMark.h"

#include <QEvent>

#include "VQConstant.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQStoreHealth.h"

namespace {
constexpr int kHeight = 22;
constexpr int kMargin = 6;
}  // namespace

VQStoreWarningMark::VQStoreWarningMark(QWidget* window) : QLabel(window) {
  setObjectName(QStringLiteral("storeWarningMark"));
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setStyleSheet(QStringLiteral("#storeWarningMark{background:#D93025;color:#FFFFFF;border-radius:3px;padding:0 8px;}"));
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  window->installEventFilter(this);
  VQNotificationCenter::defaultCenter().addObserver(this, VQNote::kStoreWriteStateNotification,
                                                    [this](const VQNotification&) { refresh(); });
  refresh();
}

void VQStoreWarningMark::refresh() {
  const VQStoreHealth& health = VQStoreHealth::sharedInstance();
  if (!health.isFailing()) {
    hide();
    return;
  }
  setText(VQConstant::L(QStringLiteral("VQStore_Mark")));
  setToolTip(health.problem());
  setAccessibleName(text());
  setAccessibleDescription(health.problem());
  place();
  show();
  raise();
}

void VQStoreWarningMark::place() {
  const QWidget* window = parentWidget();
  if (!window) return;
  const int width = qMin(sizeHint().width(), window->width() - 2 * kMargin);
  setGeometry((window->width() - width) / 2, kMargin, width, kHeight);
}

bool VQStoreWarningMark::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && isVisible()) {
    // A screen put into the window later would otherwise cover the mark.
    if (event->type() == QEvent::Resize) place();
    if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) raise();
  }
  return QLabel::eventFilter(watched, event);
}
