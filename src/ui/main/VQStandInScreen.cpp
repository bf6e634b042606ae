#include "VQStandInScreen.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "VQOverlayHost.h"

VQStandInScreen::VQStandInScreen(Spec spec, QWidget* parent) : VQBaseViewController(parent), spec_(std::move(spec)) {
  setObjectName(spec_.className);
}

VQStandInScreen* VQStandInScreen::fillOverlay(VQBaseViewController* host, const QString& className,
                                              const QString& title) {
  host->setObjectName(className);
  Spec spec;
  spec.className = className;
  spec.title = title;
  spec.overlay = true;
  spec.closing = [host] { VQOverlayHost::remove(host); };
  auto* standIn = new VQStandInScreen(std::move(spec));
  VQOverlayHost::cover(host, standIn);
  return standIn;
}

std::any VQStandInScreen::lastObject(const QString& name) const {
  for (auto it = last_.rbegin(); it != last_.rend(); ++it)
    if (it->first == name) return it->second;
  return {};
}

void VQStandInScreen::closeOverlay() {
  if (spec_.closing)
    spec_.closing();
  else
    VQOverlayHost::remove(this);
}

void VQStandInScreen::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(8);
  auto* title = new QLabel(spec_.title, this);
  title->setObjectName(QStringLiteral("titleLabel"));
  QFont f = title->font();
  f.setPixelSize(16);
  f.setBold(true);
  title->setFont(f);
  layout->addWidget(title);
  for (const QString& line : spec_.lines) {
    auto* l = new QLabel(line, this);
    l->setStyleSheet(QStringLiteral("color:#8A96A3"));
    layout->addWidget(l);
  }
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  if (!spec_.actionTitle.isEmpty()) {
    auto* b = new QPushButton(spec_.actionTitle, this);
    b->setObjectName(QStringLiteral("actionBtn"));
    connect(b, &QPushButton::clicked, this, [this] {
      if (spec_.action) spec_.action(this);
    });
    buttons->addWidget(b);
  }
  if (spec_.overlay) {
    auto* b = new QPushButton(QStringLiteral("关闭"), this);
    b->setObjectName(QStringLiteral("closeBtn"));
    connect(b, &QPushButton::clicked, this, &VQStandInScreen::closeOverlay);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  for (const QString& name : spec_.observes)
    observe(name, [this, name](const VQNotification& n) {
      calls_ << QStringLiteral("note:") + name;
      last_.emplace_back(name, n.object);
    });
}

void VQStandInScreen::paintEvent(QPaintEvent*) {
  // Overlays are opaque: they cover the main view.
  QPainter(this).fillRect(rect(), QColor(0xF9, 0xFD, 0xFF));
}
