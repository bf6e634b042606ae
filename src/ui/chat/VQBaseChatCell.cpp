/*
 * Builds and lays out the views that chat rows share and keeps them in step with the message. The
 * display steps record state (side, time header, bubble size, offsets) and call layoutCell(),
 * which derives the geometry from it, so a resize can simply run it again. Derived rows hook in
 * through the virtual setCellData(), layoutCell() and didTouch(), and set their bubble with
 * placeBubble(). The read mark and the time label are made on first need, so code touching them
 * has to expect null.
 */
#include "VQBaseChatCell.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>

#include "TimeUtil.h"
#include "VQChatBubble.h"
#include "VQFileLayout.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQMessageSender.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRowEngine.h"
#include "VQServer.h"

namespace {
bool stopsLayout(const VQMessageObject& m) { return m.type() == VQMessageType::kRemind || m.isPinbaMsg(); }
}  // namespace

VQBaseChatCell::VQBaseChatCell(QWidget* parent) : QWidget(parent) { creatBaseUI(); }

VQBaseChatCell::~VQBaseChatCell() = default;

// Runs in the base constructor, before the derived part exists, so a kind can already parent its
// own views to bubbleBg().
void VQBaseChatCell::creatBaseUI() {
  headImage_ = new VQImageView(this);
  headImage_->setObjectName(QStringLiteral("headImage"));
  headImage_->setCornerRadius(kAvatarSize / 2.0);
  headImage_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
  headImage_->hide();

  bubbleBg_ = new VQChatBubble(this);
  bubbleBg_->setObjectName(QStringLiteral("bubbleBg"));
  bubbleBg_->setBubbleColor(Qt::white);
  bubbleBg_->setTarget(this);
  // A pointer to a virtual member still dispatches, so a click reaches the kind's own didTouch().
  bubbleBg_->setAction(&VQBaseChatCell::didTouch);

  sendFailed_ = new VQImageView(this);
  sendFailed_->setObjectName(QStringLiteral("sendFailed"));
  sendFailed_->setImage(VQImages::named(QStringLiteral("im_send_fail_nor"), QSize(kFailedSize, kFailedSize) * 2));
  sendFailed_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
  sendFailed_->setDelegate(this);
  sendFailed_->setDidTouch(&VQBaseChatCell::showResendMenu);
  sendFailed_->setAccessibleName(QStringLiteral("重新发送"));
  sendFailed_->setToolTip(sendFailed_->accessibleName());
  sendFailed_->hide();

  nicknameLabel_ = new QLabel(QStringLiteral("userName"), this);
  nicknameLabel_->setObjectName(QStringLiteral("nicknameLabel"));
  nicknameLabel_->setTextFormat(Qt::PlainText);
  QFont f = nicknameLabel_->font();
  f.setPixelSize(12);
  nicknameLabel_->setFont(f);
  setTextColor(nicknameLabel_, Qt::gray);
  nicknameLabel_->setEnabled(false);
  nicknameLabel_->hide();
}

void VQBaseChatCell::setCellData() {
  if (msg_ && msg_->getIsGroup() && !msg_->getIsMySend()) {
    nicknameLabel_->setText(msg_->fromUserName().isNull() ? QString() : msg_->fromUserName());
    nicknameLabel_->show();
  } else {
    nicknameLabel_->hide();
  }
  // What the row says is bounded; the whole text stays in the message.
  setAccessibleName(msg_ ? VQRowEngine::bounded(msg_->getLastContent()) : QString());
  bubbleBg_->setAccessibleName(accessibleName());
}

void VQBaseChatCell::setHeaderImage() {
  if (!msg_ || stopsLayout(*msg_)) {
    // Makes layoutCell() leave the avatar, nickname and failed icon where they are.
    placed_ = false;
    headImage_->hide();
    return;
  }
  placed_ = true;
  // Copies for layoutCell(), which may also run from a resize between the display steps.
  own_ = msg_->getIsMySend();
  header_ = msg_->isShowTime();
  nicknameLabel_->setAlignment(own_ ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
  // Reset here and set to 40 for rows under a time header by setBackgroundImage(), which therefore
  // has to come later.
  failedExtraTop_ = 0;
  headImage_->show();
  layoutCell();
  VQServer::current().getHeadImageSmall(msg_->fromUserId(), headImage_);
}

void VQBaseChatCell::setBackgroundImage() {
  if (!msg_) return;
  const int type = msg_->type();
  if (type == VQMessageType::kRemind || type == VQMessageType::kImageText || type == VQMessageType::kManyImageText ||
      msg_->isPinbaMsg())
    return;
  failedExtraTop_ = msg_->isShowTime() ? kTimeHeaderExtra : 0;
  layoutCell();
  if (msg_->getIsMySend()) {
    drawSendOrReadImage();
  } else {
    // A voice row's mark may be its unplayed dot, which this step has to leave alone.
    if (type != VQMessageType::kVoice) hideReadImage();
    sendFailed_->hide();
  }
}

// Shows at most one of the failed icon and the read mark; needs msg_ set. A message without a send
// state counts as delivered, and a stuck one is treated as failed whatever its state.
void VQBaseChatCell::drawSendOrReadImage() {
  const int state = msg_->isSend().value_or(VQSendState::kDelivered);
  if (state == VQSendState::kFailed || VQMessageSender::isStuck(*msg_)) {
    hideReadImage();
    sendFailed_->show();
    sendFailed_->raise();
    return;
  }
  sendFailed_->hide();
  if (state != VQSendState::kDelivered || msg_->type() == VQMessageType::kRemind || msg_->getIsGroup() ||
      !msg_->isVisible() || msg_->isPinbaMsg()) {
    hideReadImage();
    return;
  }
  setReadImage(msg_->isRead().value_or(false) ? QStringLiteral("read") : QStringLiteral("send"), false);
}

void VQBaseChatCell::isShowSendTime() {
  if (!msg_ || !msg_->isShowTime() || msg_->type() == VQMessageType::kRemind) {
    if (timeLabel_) timeLabel_->hide();
    return;
  }
  if (!timeLabel_) {
    timeLabel_ = new QLabel(this);
    timeLabel_->setObjectName(QStringLiteral("timeLabel"));
    timeLabel_->setTextFormat(Qt::PlainText);
    timeLabel_->setAlignment(Qt::AlignCenter);
    QFont f = timeLabel_->font();
    f.setPixelSize(13);
    timeLabel_->setFont(f);
    setTextColor(timeLabel_, Qt::lightGray);
  }
  timeLabel_->setText(timeText(*msg_));
  timeLabel_->show();
  layoutCell();
}

void VQBaseChatCell::showResendMenu(VQImageView*) {
  QVariantMap info;
  if (msg_) info.insert(QStringLiteral("messageId"), msg_->messageId());
  VQNotificationCenter::defaultCenter().post(VQNote::kCellResendMsgNotifaction, indexNum_, info);
}

void VQBaseChatCell::didTouch(VQImageView*) {}

void VQBaseChatCell::drawIsRead() { hideReadImage(); }

// ---- layout ----

void VQBaseChatCell::placeBubble(const QSize& size, int top) {
  fillRow_ = false;
  bubbleSize_ = size;
  bubbleTop_ = top;
  layoutCell();
}

void VQBaseChatCell::placeBubbleFillingRow() {
  fillRow_ = true;
  layoutCell();
}

QRect VQBaseChatCell::bubbleFrame() const {
  if (fillRow_) return rect();
  const bool own = msg_ && msg_->getIsMySend();
  // 57 is 10 + 37 + 10, the avatar with a gap on both sides. In a row 600 wide an own bubble of
  // 145 starts at 398 and ends at 543, 10 before the avatar at 553.
  const int x = own ? width() - 10 - kAvatarSize - 10 - bubbleSize_.width() : 57;
  return QRect(QPoint(x, bubbleTop_), bubbleSize_);
}

void VQBaseChatCell::placeFailedIcon(int extraTop) {
  const QRect b = bubbleFrame();
  const int x = own_ ? b.left() - kFailedSize - 10 : b.left() + b.width() + 10;
  // A bubble 37 high gives (37 - 26) / 2 = 5, so y is 15, or 55 with the extra 40 of a time
  // header.
  const int y = (b.height() - kFailedSize) / 2 + 10 + extraTop;
  sendFailed_->setGeometry(x, y, kFailedSize, kFailedSize);
}

void VQBaseChatCell::layoutCell() {
  const int w = width();
  bubbleBg_->setGeometry(bubbleFrame());
  if (placed_) {
    const int top = header_ ? 50 : 10;
    headImage_->setGeometry(own_ ? w - 10 - kAvatarSize : 10, top, kAvatarSize, kAvatarSize);
    const int nickTop = header_ ? 46 : 6;
    if (own_)
      nicknameLabel_->setGeometry(w - 257, nickTop, 200, 12);
    else
      nicknameLabel_->setGeometry(62, nickTop, 200, 20);
    placeFailedIcon(failedExtraTop_);
  }
  if (readImage_) {
    const QRect b = bubbleFrame();
    // The dot sits 2 right of the bubble; the 25 wide sent or read mark ends 15 left of it.
    if (readDot_)
      readImage_->setGeometry(b.left() + b.width() + 2, b.top() + 13, 8, 8);
    else
      readImage_->setGeometry(b.left() - 15 - 25, b.top() + 2, 25, 15);
  }
  if (timeLabel_) timeLabel_->setGeometry((w - 80) / 2, 17, 80, 15);
}

VQImageView* VQBaseChatCell::ensureReadImage() {
  if (!readImage_) {
    readImage_ = new VQImageView(this);
    readImage_->setObjectName(QStringLiteral("readImage"));
    readImage_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
    readImage_->hide();
  }
  return readImage_;
}

void VQBaseChatCell::setReadImage(const QString& name, bool dot) {
  ensureReadImage();
  readDot_ = dot;
  // The picture is loaded only when the name changes; hideReadImage() clears the name, so the next
  // mark loads again.
  if (readImageName_ != name) {
    readImageName_ = name;
    readImage_->setImage(VQImages::named(name, dot ? QSize(16, 16) : QSize(50, 30)));
  }
  layoutCell();
  readImage_->show();
}

void VQBaseChatCell::hideReadImage() {
  if (readImage_) readImage_->hide();
  readImageName_.clear();
}

void VQBaseChatCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCell();
}

void VQBaseChatCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDownMenu();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// ---- shared rules ----

int VQBaseChatCell::commonBubbleTop(const VQMessageObject& msg, int roomTop) {
  // Under a time header an own room message gets 65 too, unlike below, where only other members'
  // messages move down to roomTop.
  if (msg.isShowTime()) return msg.getIsGroup() ? 65 : 40;
  return isOtherInRoom(msg) ? roomTop : 10;
}

float VQBaseChatCell::commonHeight(const VQMessageObject& msg, float base, float roomExtra) {
  // With base 55, another member's room message under a time header is 55 + 15 + 40 = 110 high.
  return base + (isOtherInRoom(msg) ? roomExtra : 0) + (msg.isShowTime() ? kTimeHeaderExtra : 0);
}

QString VQBaseChatCell::ownAttachmentPath(const VQMessageObject& msg) {
  if (!msg.getIsMySend() || msg.fileName().isEmpty()) return QString();
  const QString folder = VQFileLayout::userTmpFolder();
  if (folder.isEmpty()) return QString();
  // The canonical path resolves symbolic links and "..", and is empty for a file that does not
  // exist, so the comparison below works on real places.
  const QString file = QFileInfo(msg.fileName()).canonicalFilePath();
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (file.isEmpty() || root.isEmpty() || !QFileInfo(file).isFile()) return QString();
  // The added slash keeps a sibling folder out: with root /a/tmp, /a/tmp2/x does not match.
  return file.startsWith(root + QLatin1Char('/')) ? file : QString();
}

bool VQBaseChatCell::isWebAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  // QUrl gives the scheme in lower case, so an upper-case HTTP passes as well.
  const QString scheme = url.scheme();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

void VQBaseChatCell::setTextColor(QWidget* label, const QColor& color) {
  QPalette pal = label->palette();
  // Without a colour group, setColor() covers all of them, so the disabled nickname label keeps
  // its grey.
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  label->setPalette(pal);
}

QString VQBaseChatCell::timeText(const VQMessageObject& msg) {
  // timeSend() is in seconds: 1.5 becomes 1500 ms; an unset time shows as the epoch.
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(msg.timeSend().value_or(0) * 1000.0));
  return TimeUtil::formatDate(when, QStringLiteral("MM-dd HH:mm"));
}
