/*
 * Fills a chat row for a call or meeting record. setCellData() takes the text and icon from the
 * message, creatBubbleBg() measures the text, computes the label and icon rectangles and places
 * the bubble, and layoutCell() applies those rectangles, again on each resize. A click is passed
 * on as a notification carrying the message, so the row itself starts no call.
 */
#include "VQAVCallCell.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>

#include "VQChatBubble.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

VQAVCallCell::VQAVCallCell(QWidget* parent) : VQBaseChatCell(parent) { creatUI(); }

QFont VQAVCallCell::labelFont() {
  QFont f = QApplication::font();
  f.setPixelSize(14);
  return f;
}

// Types outside this list, audio meetings among them, count as voice.
bool VQAVCallCell::isVideoCall(int type) {
  return type == VQCallMsgType::kVideoCanceled || type == VQCallMsgType::kVideoFinished ||
         type == VQMessageType::kVideoMeeting;
}

QString VQAVCallCell::iconName(const VQMessageObject& msg) {
  const QString base = isVideoCall(msg.type()) ? QStringLiteral("luxiang") : QStringLiteral("dianhua");
  return msg.getIsMySend() ? base + QLatin1Char('1') : base;
}

void VQAVCallCell::creatUI() {
  avLabel_ = new QLabel(bubbleBg());
  avLabel_->setObjectName(QStringLiteral("avLabel"));
  avLabel_->setTextFormat(Qt::PlainText);
  avLabel_->setFont(labelFont());
  VQBaseChatCell::setTextColor(avLabel_, Qt::black);
  // Clicks pass through the label and the icon to the bubble, whose action is didTouch().
  avLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  avImageView_ = new VQImageView(bubbleBg());
  avImageView_->setObjectName(QStringLiteral("avImageView"));
  avImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bubbleBg()->setBubbleRadius(3);
}

void VQAVCallCell::setCellData() {
  VQBaseChatCell::setCellData();
  avLabel_->setText(msg()->content());
  avImageView_->setImage(VQImages::named(iconName(*msg()), QSize(40, 40)));
  creatBubbleBg();
}

void VQAVCallCell::creatBubbleBg() {
  const VQMessageObject& m = *msg();
  const QSizeF need = QFontMetricsF(labelFont()).size(0, m.content());
  // The record keeps its width under a time header (the header is above it, not beside it).
  const int wi = int(need.width());
  const int h = int(std::ceil(need.height()));
  const bool own = m.getIsMySend();
  // An own record stands where the other own kinds do; under a time header it keeps clear of the
  // header in a room too.
  int top;
  if (own)
    top = m.isShowTime() ? 40 : 10;
  else
    top = commonBubbleTop(m);
  if (own) {
    // QRect::right() is left + width - 1, hence the + 1 below. With text 100 wide and 17 high, the
    // own label spans x 10 to 115, the icon 120 to 140, and the bubble is 145 by 37.
    labelRect_ = QRect(10, 10, wi + 5, h);
    iconRect_ = QRect(labelRect_.right() + 1 + 5, 10 + (h - 20) / 2, 20, 20);
  } else {
    iconRect_ = QRect(13, 10 + (h - 20) / 2, 20, 20);
    labelRect_ = QRect(iconRect_.right() + 1 + 5, 10, wi + 5, h);
  }
  bubbleBg()->setBubbleColor(own ? kOwnColor : QColor(Qt::white));
  // Comes last, because placeBubble() calls layoutCell(), which reads both rectangles.
  placeBubble(QSize(wi + 45, h + 20), top);
}

void VQAVCallCell::layoutCell() {
  VQBaseChatCell::layoutCell();
  if (!avLabel_) return;
  avLabel_->setGeometry(labelRect_);
  avImageView_->setGeometry(iconRect_);
}

void VQAVCallCell::didTouch(VQImageView*) {
  VQNotificationCenter::defaultCenter().post(VQNote::kCellSystemAVCallNotifaction, msg());
}

float VQAVCallCell::getChatCellHeightTableView(double, const VQMessageObject& msg) {
  return commonHeight(msg, 55, 15);
}
