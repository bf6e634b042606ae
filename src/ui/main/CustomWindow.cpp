#include "CustomWindow.h"

#include <QApplication>
#include <QMouseEvent>

#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

namespace {
constexpr Qt::WindowFlags kLoginFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
constexpr Qt::WindowFlags kMainFlags = kLoginFlags | Qt::WindowMaximizeButtonHint;
}  // namespace

CustomWindow::CustomWindow(QWidget* parent) : QMainWindow(parent, kLoginFlags) {
  setObjectName(QStringLiteral("window"));
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("contentView"));
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, Qt::white);
  content->setPalette(palette);
  setCentralWidget(content);
  setFixedSize(kLoginWidth, kLoginHeight);
  // Mouse-downs go to the widget under the pointer, not to the window, so the window listens to
  // all of them and keeps those that land inside itself.
  qApp->installEventFilter(this);
}

CustomWindow::~CustomWindow() { qApp->removeEventFilter(this); }

void CustomWindow::styleTitleBar() {
  setWindowTitle(QString());
  titleHidden_ = true;
}

void CustomWindow::setMainStyleMask() {
  resizable_ = true;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (windowFlags() == kMainFlags) return;
  // Changing the flags of a shown window hides it.
  const bool shown = isVisible();
  setWindowFlags(kMainFlags);
  if (shown) show();
}

bool CustomWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A press that one widget ignores travels on to its parents: it is announced once.
    // (Qt hands each parent a copy with the same time and place.)
    const bool again = mouse->timestamp() == lastPressTime_ && mouse->globalPos() == lastPressAt_;
    if (mouse->button() == Qt::LeftButton && widget->window() == this && !again) {
      lastPressTime_ = mouse->timestamp();
      lastPressAt_ = mouse->globalPos();
      const QPoint at = widget->mapTo(this, mouse->pos());
      VQNotificationCenter::defaultCenter().post(VQNote::nScreenTouch, {},
                                                 {{QStringLiteral("data"), QVariantMap{{QStringLiteral("x"), at.x()},
                                                                                       {QStringLiteral("y"), at.y()}}}});
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
