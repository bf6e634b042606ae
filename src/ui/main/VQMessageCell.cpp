#include "VQMessageCell.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>

#include "TimeUtil.h"
#include "VQBadge.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQMainViewController.h"
#include "VQMessageCellDelegate.h"
#include "VQPlainText.h"
#include "VQServer.h"

namespace {
constexpr int kMargin = 12;
constexpr int kTextLeft = kMargin + VQMessageCell::kAvatarSize + 10;
constexpr int kTimeWidth = 76;
const QString kNameColor = QStringLiteral("#1F2329");
const QString kDetailColor = QStringLiteral("#A0A6AD");
const QString kOnSelectionColor = QStringLiteral("#FFFFFF");  // readable on the red fill

void setColor(QLabel* label, const QString& color) {
  label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(color));
}

QLabel* makeLabel(QWidget* parent, const QString& name, int pixels, const QString& color) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Peers choose their names and texts: never rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont f = label->font();
  f.setPixelSize(pixels);
  label->setFont(f);
  setColor(label, color);
  return label;
}

// One line: what does not fit ends in an ellipsis.
void setElided(QLabel* label, const QString& text) {
  const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
  label->setText(label->fontMetrics().elidedText(line, Qt::ElideRight, qMax(0, label->width())));
  VQPlainText::setToolTip(label, line);
}
}  // namespace

VQMessageCell::VQMessageCell(VQMainViewController* owner, QWidget* parent) : VQTableRowView(parent), owner_(owner) {
  setObjectName(QStringLiteral("VQMessageCell"));
  headImageView_ = new VQImageView(this);
  headImageView_->setObjectName(QStringLiteral("headImageView"));
  headImageView_->setGeometry(kMargin, (kRowHeight - kAvatarSize) / 2, kAvatarSize, kAvatarSize);
  headImageView_->setCornerRadius(kAvatarSize / 2.0);
  headImageView_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
  headImageView_->setCursor(Qt::PointingHandCursor);
  headImageView_->setTarget(this);
  headImageView_->setAction(VQImageView::handler([this](VQImageView*) { headImageAction(); }));

  name_ = makeLabel(this, QStringLiteral("name"), 14, kNameColor);
  lastContet_ = makeLabel(this, QStringLiteral("lastContet"), 12, kDetailColor);
  time_ = makeLabel(this, QStringLiteral("time"), 11, kDetailColor);
  time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  lineView_ = new QWidget(this);
  lineView_->setObjectName(QStringLiteral("lineView"));
  lineView_->setAttribute(Qt::WA_StyledBackground);
  lineView_->setStyleSheet(QStringLiteral("background:%1;").arg(kLineColor.name()));

  msgNum_ = new VQBadge(this);
  msgNum_->setObjectName(QStringLiteral("msgNum"));
  msgNum_->setDiameter(kBadgeSize);
}

void VQMessageCell::resizeEvent(QResizeEvent* event) {
  VQTableRowView::resizeEvent(event);
  layoutTexts();
}

void VQMessageCell::layoutTexts() {
  const int w = width();
  // The time text is shown whole ("About 25 min ago" is wider than a clock time); the name gives way.
  const int timeWidth = qMin(qMax(kTimeWidth, time_->fontMetrics().horizontalAdvance(time_->text()) + 2),
                             qMax(0, w - kTextLeft - kMargin));
  name_->setGeometry(kTextLeft, 14, qMax(0, w - kTextLeft - timeWidth - kMargin), 20);
  time_->setGeometry(w - kMargin - timeWidth, 14, timeWidth, 18);
  lastContet_->setGeometry(kTextLeft, 38, qMax(0, w - kTextLeft - kMargin), 18);
  lineView_->setGeometry(kTextLeft, height() - 1, qMax(0, w - kTextLeft), 1);
  setElided(name_, nameText_);
  setElided(lastContet_, lastText_);
}

bool VQMessageCell::isRoom() const { return userObj_ && userObj_->user && !userObj_->user->roomId.isNull(); }

void VQMessageCell::showAvatar() {
  if (isRoom()) {
    headImageView_->setImage(VQImages::named(QStringLiteral("groupImage"), QSize(kAvatarSize, kAvatarSize)));
    return;
  }
  if (userObj_ && userObj_->user) VQServer::current().getHeadImageSmall(userObj_->user->userId, headImageView_);
}

void VQMessageCell::setCellData(const VQMsgAndUserPtr& pair) {
  userObj_ = pair;
  if (!pair || !pair->user) return;
  const VQUserObject& user = *pair->user;
  showAvatar();
  nameText_ = user.userNickname;
  setElided(name_, nameText_);
  setAccessibleName(user.userNickname);
  headImageView_->setAccessibleName(user.userNickname);

  const bool newFriend = user.userId == VQSystemAccount::kNewFriend;
  const int size = newFriend ? kDotSize : kBadgeSize;
  msgNum_->setDiameter(size);
  msgNum_->setDot(newFriend);
  msgNum_->move(kMargin + kAvatarSize - size + 2, (kRowHeight - kAvatarSize) / 2 - 2);
  msgNum_->raise();
  setMsgNewNum(QString::number(user.msgsNew.value_or(0)));

  lastText_ = pair->message ? pair->message->getLastContent() : QString();
  setElided(lastContet_, lastText_);
  if (pair->message && pair->message->timeSend())
    time_->setText(TimeUtil::getTimeStrStyle1(qint64(*pair->message->timeSend())));
  else if (user.timeCreate)
    time_->setText(TimeUtil::formatDate(QDateTime::fromSecsSinceEpoch(qint64(*user.timeCreate)), QStringLiteral("MM-dd HH:mm")));
  else
    time_->clear();
  layoutTexts();
}

void VQMessageCell::setMsgNewNum(const QString& count) {
  msgNewNum_ = count;
  msgNum_->setCount(count);
  // Counts belong to the conversations tab only.
  if (owner_ && owner_->showType() != VQShowTypeMessage) msgNum_->hide();
}

void VQMessageCell::headImageAction() {
  if (!isRoom() && userObj_ && userObj_->user) VQServer::current().delHeadImage(userObj_->user->userId);
  showAvatar();
  if (isHeadAction_) return;
  if (!delegate_) return;
  isHeadAction_ = true;
  VQScheduler::current().schedule(VQTimers::kDebounceMs, [this] { isHeadAction_ = false; }, this);
  delegate_->messageCell(this, index_);
}

void VQMessageCell::selectionShown() {
  const bool onRed = showsSelection();
  setColor(name_, onRed ? kOnSelectionColor : kNameColor);
  setColor(lastContet_, onRed ? kOnSelectionColor : kDetailColor);
  setColor(time_, onRed ? kOnSelectionColor : kDetailColor);
}

void VQMessageCell::drawSelection(QPainter& painter, const QRect& rect) {
  const QRectF box = QRectF(rect).adjusted(1, 1, -1, -1);
  painter.fillRect(box, Qt::red);
  painter.setPen(QColor::fromRgbF(0.9, 0.9, 0.9, 1));
  painter.drawRect(box);
}
