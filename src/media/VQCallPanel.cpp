/*
 * Builds the surface a call panel shows and takes it down again. The name and the avatar are read
 * from the stored peer id and name once, while the view loads, so both must be set before that; a
 * later setter call changes only the stored string. Buttons go into the box made by the same load
 * step, so they can only be added after it. The box gets its size there but its place from the
 * resize event.
 */
#include "VQCallPanel.h"

#include <QPainter>
#include <QPushButton>

#include "VQImageView.h"
#include "VQMeetingObject.h"
#include "VQOverlayHost.h"
#include "VQServer.h"

namespace {
constexpr int kContentWidth = 320;
constexpr int kContentHeight = 360;
constexpr int kHeadSide = 96;
constexpr int kButtonSide = 64;
}  // namespace

VQCallPanel::VQCallPanel(QWidget* parent) : VQBaseViewController(parent) {}

VQMeetingObject* VQCallPanel::meeting() { return VQMeetingObject::sharedInstance(); }

void VQCallPanel::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  contentView_ = new QWidget(this);
  contentView_->setObjectName(QStringLiteral("contentView"));
  contentView_->setAttribute(Qt::WA_StyledBackground, true);
  // The selector names the object, so the background and the rounded corners stay off the labels
  // and buttons inside the box.
  contentView_->setStyleSheet(QStringLiteral("#contentView { background: %1; border-radius: 3px; }").arg(kContentColor.name()));
  contentView_->resize(kContentWidth, kContentHeight);

  headImageView_ = new VQImageView(contentView_);
  headImageView_->setObjectName(QStringLiteral("headImageView"));
  headImageView_->setGeometry((kContentWidth - kHeadSide) / 2, 40, kHeadSide, kHeadSide);
  headImageView_->setCornerRadius(kHeadSide / 2.0);
  headImageView_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
  VQServer::current().getHeadImageLarge(toUserId_, headImageView_);

  name_ = new QLabel(contentView_);
  name_->setObjectName(QStringLiteral("name"));
  name_->setTextFormat(Qt::PlainText);  // a peer's nickname is never markup
  name_->setText(toUserName_);
  name_->setAlignment(Qt::AlignCenter);
  name_->setGeometry(10, 150, kContentWidth - 20, 28);
  QFont font = name_->font();
  font.setPixelSize(20);
  name_->setFont(font);
  name_->setStyleSheet(QStringLiteral("color: white;"));

  tipLabel_ = new QLabel(contentView_);
  tipLabel_->setObjectName(QStringLiteral("tipLabel"));
  tipLabel_->setTextFormat(Qt::PlainText);
  tipLabel_->setAlignment(Qt::AlignCenter);
  tipLabel_->setWordWrap(true);
  tipLabel_->setGeometry(10, 186, kContentWidth - 20, 40);
  QFont tipFont = tipLabel_->font();
  tipFont.setPixelSize(14);
  tipLabel_->setFont(tipFont);
  tipLabel_->setStyleSheet(QStringLiteral("color: #B4B4BA;"));
}

QPushButton* VQCallPanel::addButton(const QString& objectName, const QString& title, const QColor& colour, int x) {
  auto* button = new QPushButton(title, contentView_);
  button->setObjectName(objectName);
  button->setAccessibleName(title);
  // x is the centre of the button, not its left edge: 160 puts a 64 wide button at 128, the middle
  // of the 320 wide box.
  button->setGeometry(x - kButtonSide / 2, 256, kButtonSide, kButtonSide);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px; }")
                            .arg(colour.name())
                            .arg(kButtonSide / 2));
  return button;
}

// The flag lets only the first call act, so closing twice is harmless. Deletion waits for the
// event loop, so a button handler that closes the panel can still return through a living object.
void VQCallPanel::closePanel() {
  if (!up_) return;
  up_ = false;
  VQNotificationCenter::defaultCenter().removeObserver(this);
  VQOverlayHost::remove(this);
  deleteLater();
}

void VQCallPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 128));
}

void VQCallPanel::resizeEvent(QResizeEvent* event) {
  VQBaseViewController::resizeEvent(event);
  // The box is null until the view has loaded. A panel of 1000 x 800 puts it at (340, 220); in a
  // panel smaller than the box the offsets turn negative and it is cut evenly on both sides.
  if (contentView_) contentView_->move((width() - kContentWidth) / 2, (height() - kContentHeight) / 2);
}
