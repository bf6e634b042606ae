/*
 * Shows a message's text in a bubble that is sized from the text. Filling sets the pane width,
 * then the text, which fits its own size, and only then the bubble around it. The static height
 * function repeats the same fitting without a widget, so font and width must agree on both paths.
 */
#include "VQTextCell.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>

#include "VQChatBubble.h"
#include "VQEmoji.h"

VQTextCell::VQTextCell(QWidget* parent) : VQBaseChatCell(parent) { creatUI(); }

QFont VQTextCell::textFont() {
  QFont f = QApplication::font();
  f.setPixelSize(15);
  return f;
}

void VQTextCell::creatUI() {
  messageConent_ = new VQEmoji(bubbleBg());
  messageConent_->setObjectName(QStringLiteral("messageConent"));
  messageConent_->setFont(textFont());
  // Clicks go to the bubble, as on the rest of it.
  messageConent_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bubbleBg()->setBubbleRadius(5);
}

void VQTextCell::setCellData() {
  VQBaseChatCell::setCellData();
  // The text field keeps its origin when it fits itself, so this puts a reused row back to 0, 0;
  // the size is provisional.
  messageConent_->setGeometry(0, 0, 200, 50);
  messageConent_->setPaneWidth(width());
  messageConent_->setStringValue(msg()->content());
  creatBubbleBg();
}

void VQTextCell::creatBubbleBg() {
  const VQMessageObject& m = *msg();
  const int wi = messageConent_->width();
  const int h = messageConent_->height();
  const bool own = m.getIsMySend();
  int top;
  if (own)
    top = m.isShowTime() ? 48 : 10;
  else if (m.isShowTime())
    top = m.getIsGroup() ? 65 : 40;
  else
    top = m.getIsGroup() ? 25 : 10;
  bubbleBg()->setBubbleColor(own ? kOwnColor : QColor(Qt::white));
  // The width cancels out, so own text also starts at x = 12, leaving 8 on the right of the 20
  // added to the bubble. Set before the bubble is placed, because layoutCell() reads it.
  textPos_ = own ? QPoint(wi + 20 - 8 - wi, 10) : QPoint(12, 10);
  placeBubble(QSize(wi + 20, h + 20), top);
}

void VQTextCell::layoutCell() {
  VQBaseChatCell::layoutCell();
  if (messageConent_) messageConent_->move(textPos_);
}

void VQTextCell::rightMouseDownMenu() {
  QMenu* menu = rightMouseMenu();
  menu->popup(QCursor::pos());
}

QMenu* VQTextCell::rightMouseMenu() {
  // The menu belongs to the bubble; the guarded pointer turns null if it is deleted, and the next
  // call makes a new one.
  if (!rightMouseMenu_) {
    rightMouseMenu_ = new QMenu(bubbleBg());
    rightMouseMenu_->setObjectName(QStringLiteral("rightMouseMenu"));
    QAction* copy = rightMouseMenu_->addAction(QStringLiteral("复制"));
    connect(copy, &QAction::triggered, this, &VQTextCell::copyTextAction);
  }
  return rightMouseMenu_;
}

void VQTextCell::copyTextAction() {
  if (!msg()) return;
  auto* data = new QMimeData;
  data->setText(msg()->content());
  // The clipboard takes ownership of the data.
  QApplication::clipboard()->setMimeData(data);
}

float VQTextCell::getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg) {
  const QSizeF size = VQEmoji::fittedSize(msg.content(), textFont(), tableWidth);
  // The bubble takes 20 of the 40 and the rest is space around it: text 18 high gives a bubble of
  // 38 and a base height of 58.
  return commonHeight(msg, 40 + float(size.height()));
}
