/*
 * Puts one picture view into a clear bubble of fixed size and stretches it over the bubble at
 * every layout.
 */
#include "VQMediaCell.h"

#include "VQChatBubble.h"
#include "VQImageView.h"

VQMediaCell::VQMediaCell(QWidget* parent) : VQBaseChatCell(parent) {
  contentImage_ = new VQImageView(bubbleBg());
  contentImage_->setObjectName(QStringLiteral("contentImage"));
  contentImage_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
  // Clicks pass through the picture to the bubble beneath it.
  contentImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VQMediaCell::creatBubbleBg() {
  bubbleBg()->setBubbleColor(Qt::transparent);
  placeBubble(QSize(kWidth, kHeight), commonBubbleTop(*msg()));
}

void VQMediaCell::layoutCell() {
  VQBaseChatCell::layoutCell();
  if (contentImage_) contentImage_->setGeometry(bubbleBg()->rect());
}

float VQMediaCell::getChatCellHeightTableView(double, const VQMessageObject& msg) {
  // 260 is kHeight plus 40 written out as a number, so a change of kHeight must be carried over
  // here.
  return commonHeight(msg, 260, 15);
}
