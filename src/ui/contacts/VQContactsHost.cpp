#include "VQContactsHost.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "VQAlertService.h"
#include "VQBaseViewController.h"
#include "VQButton.h"
#include "VQConstant.h"
#include "VQOverlayHost.h"

namespace VQContactsHost {

void present(QWidget* host, VQBaseViewController* overlay) {
  if (!overlay) return;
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

void styleBackdrop(QWidget* overlay) {
  overlay->setAttribute(Qt::WA_StyledBackground);
  overlay->setStyleSheet(QStringLiteral("#%1{background:rgba(0,0,0,128);}").arg(overlay->objectName()));
}

QWidget* makePanel(QWidget* parent, const QString& objectName) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(objectName);
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(QStringLiteral("#%1{background:#FFFFFF;border-radius:3px;}").arg(objectName));
  return panel;
}

QWidget* makeCentredPanel(QWidget* overlay, QSize size) {
  styleBackdrop(overlay);
  auto* outer = new QGridLayout(overlay);
  QWidget* panel = makePanel(overlay, QStringLiteral("contentView"));
  panel->setFixedSize(size);
  outer->addWidget(panel, 0, 0, Qt::AlignCenter);
  return panel;
}

void styleActionButton(QWidget* button, int radius) {
  button->setStyleSheet(
      QStringLiteral("QPushButton{background:rgb(83,154,245);border:none;border-radius:%1px;padding:0px;}"
                     "QPushButton:disabled{background:rgb(170,196,230);}")
          .arg(radius));
  if (auto* b = qobject_cast<VQButton*>(button)) b->setTextColor(Qt::white);
  button->setCursor(Qt::PointingHandCursor);
}

QPushButton* makeCloseButton(QWidget* panel) {
  auto* close = new QPushButton(QStringLiteral("✕"), panel);
  close->setObjectName(QStringLiteral("closeBtn"));
  close->setToolTip(QStringLiteral("关闭"));
  close->setAccessibleName(QStringLiteral("关闭"));
  close->setFlat(true);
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
    if (event->type() == QEvent::MouseButtonPress && action_) action_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> action_;
};
}  // namespace

void onBackgroundPress(QWidget* panel, std::function<void()> action) { new BackgroundPress(panel, std::move(action)); }

QWidget* makePlaceholder(QWidget* pane) {
  auto* empty = new QWidget(pane);
  empty->setObjectName(QStringLiteral("emptyView"));
  empty->setAttribute(Qt::WA_StyledBackground);
  empty->setStyleSheet(QStringLiteral("#emptyView{background:#FFFFFF;}"));
  empty->setGeometry(pane->rect());
  empty->raise();
  return empty;
}

QLabel* makeLabel(QWidget* parent, const QString& objectName, int pixelSize, const QString& color) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);  // names and texts come from other users
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  if (!color.isEmpty()) label->setStyleSheet(QStringLiteral("color:%1;").arg(color));
  return label;
}

}  // namespace VQContactsHost
