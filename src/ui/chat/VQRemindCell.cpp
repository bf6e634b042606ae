#include "VQRemindCell.h"

#include "VQChatBubble.h"
#include "VQMessageTexts.h"

VQRemindCell::VQRemindCell(QWidget* parent) : VQBaseChatCell(parent) { creatUI(); }

void VQRemindCell::creatUI() {
  messageRemind_ = new QLabel(bubbleBg());
  messageRemind_->setObjectName(QStringLiteral("messageRemind"));
  messageRemind_->setTextFormat(Qt::PlainText);
  messageRemind_->setAlignment(Qt::AlignCenter);
  QFont f = messageRemind_->font();
  f.setPixelSize(13);
  messageRemind_->setFont(f);
  VQBaseChatCell::setTextColor(messageRemind_, QColor(181, 181, 181));
  messageRemind_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bubbleBg()->setBubbleColor(Qt::transparent);
}

void VQRemindCell::setCellData() {
  // The base's nickname rule does not apply: a notice has no sender line.
  nicknameLabel()->hide();
  const VQMessageObject& m = *msg();
  QString text = m.content();
  if (m.type() == VQMessageType::kRemind && m.isShowTime())
    text = QStringLiteral("%1 (%2)").arg(m.content(), timeText(m));
  // A tip is one line: its text from a peer (a room's new name, a notice) is cut like a summary.
  text = VQMessageTexts::bounded(text, VQMessageTexts::kSummaryLength);
  messageRemind_->setText(text);
  setAccessibleName(text);
  placeBubbleFillingRow();
}

void VQRemindCell::layoutCell() {
  VQBaseChatCell::layoutCell();
  if (messageRemind_) messageRemind_->setGeometry(bubbleBg()->rect());
}
