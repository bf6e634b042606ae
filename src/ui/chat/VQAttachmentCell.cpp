#include "VQAttachmentCell.h"

#include "VQChatBubble.h"
#include "VQConstant.h"
#include "VQImageView.h"
#include "VQMessageTexts.h"

VQAttachmentCell::VQAttachmentCell(const QString& captionKey, int captionPixelSize, int captionGap, QWidget* parent)
    : VQBaseChatCell(parent) {
  QWidget* bubble = bubbleBg();
  picture_ = new VQImageView(bubble);
  picture_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  picture_->setGeometry(15, 15, 50, 50);

  fileNameLabel_ = new QLabel(bubble);
  fileNameLabel_->setObjectName(QStringLiteral("fileNameLabel"));
  fileNameLabel_->setTextFormat(Qt::PlainText);
  fileNameLabel_->setWordWrap(true);
  QFont nameFont = fileNameLabel_->font();
  nameFont.setPixelSize(15);
  fileNameLabel_->setFont(nameFont);
  fileNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fileNameLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  fileNameLabel_->setGeometry(15 + 50 + 10, 15, kWidth - 75 - 10, 50);

  lineView_ = new QWidget(bubble);
  lineView_->setObjectName(QStringLiteral("lineView"));
  lineView_->setAutoFillBackground(true);
  QPalette linePal = lineView_->palette();
  linePal.setColor(QPalette::Window, QColor(227, 227, 227));
  lineView_->setPalette(linePal);
  lineView_->setGeometry(0, 15 + 50 + 10, kWidth, 1);

  title_ = new QLabel(VQConstant::L(captionKey), bubble);
  title_->setObjectName(QStringLiteral("title"));
  title_->setTextFormat(Qt::PlainText);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(captionPixelSize);
  title_->setFont(titleFont);
  VQBaseChatCell::setTextColor(title_, Qt::gray);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  const int captionTop = 15 + 50 + 10 + 1 + captionGap;
  title_->setGeometry(15, captionTop, kWidth - 15, kHeight - captionTop);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  bubbleBg()->setBubbleColor(Qt::white);
  bubbleBg()->setBubbleRadius(3);
}

void VQAttachmentCell::setShownName(const QString& fullName) {
  const QString name = VQMessageTexts::bounded(fullName, VQMessageTexts::kSummaryLength);
  // A zero-width space after every character lets the label break anywhere.
  QString wrapped;
  wrapped.reserve(name.size() * 2);
  for (int i = 0; i < name.size(); ++i) {
    wrapped += name.at(i);
    if (!name.at(i).isHighSurrogate()) wrapped += QChar(0x200B);
  }
  fileNameLabel_->setText(wrapped);
  fileNameLabel_->setAccessibleName(name);
}

void VQAttachmentCell::placeAttachmentBubble() { placeBubble(QSize(kWidth, kHeight), commonBubbleTop(*msg())); }

float VQAttachmentCell::getChatCellHeightTableView(double, const VQMessageObject& msg) {
  return commonHeight(msg, 140, 15);
}
