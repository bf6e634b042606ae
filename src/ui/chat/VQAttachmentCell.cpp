/*
 * Builds the fixed bubble shared by attachment rows and fits names into it. The constructor lays
 * out the child widgets once, since the bubble's size does not change; a derived row's
 * setCellData() then supplies picture and name and calls placeAttachmentBubble(). setShownName()
 * relies on the label's font and size from the constructor, as fitted() measures against them.
 */
#include "VQAttachmentCell.h"

#include <QFontMetrics>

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
  QFont nameFont = fileNameLabel_->font();
  nameFont.setPixelSize(15);
  fileNameLabel_->setFont(nameFont);
  fileNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fileNameLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // From x 75 the label is 165 wide, ending 10 short of the 250 wide bubble.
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
  // The rule sits at y 75, so a gap of 2 starts the caption at 78 and leaves it 22 of the 100.
  const int captionTop = 15 + 50 + 10 + 1 + captionGap;
  title_->setGeometry(15, captionTop, kWidth - 15, kHeight - captionTop);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  bubbleBg()->setBubbleColor(Qt::white);
  bubbleBg()->setBubbleRadius(3);
}

QString VQAttachmentCell::fitted(const QString& name, const QFont& font, const QSize& box) {
  const QFontMetrics fm(font);
  // At least one line, even in a box lower than the font's line; 50 high with a line spacing of 18
  // gives 2.
  const int lines = qMax(1, box.height() / fm.lineSpacing());
  QStringList out;
  int pos = 0;
  // Broken anywhere (names have no spaces to break at), the last line that the box holds ended
  // by "…" when the rest does not fit on it.
  for (int line = 0; line < lines && pos < name.size(); ++line) {
    if (line == lines - 1) {
      out << fm.elidedText(name.mid(pos), Qt::ElideRight, box.width());
      break;
    }
    int end = pos;
    while (end < name.size() && fm.horizontalAdvance(name.mid(pos, end - pos + 1)) <= box.width()) ++end;
    // A character wider than the box still gets a line of its own, otherwise pos would stand
    // still.
    if (end == pos) ++end;
    // Keeps a surrogate pair together, as half of it is no character.
    if (end < name.size() && name.at(end).isLowSurrogate()) ++end;
    out << name.mid(pos, end - pos);
    pos = end;
  }
  return out.join(QLatin1Char('\n'));
}

void VQAttachmentCell::setShownName(const QString& fullName) {
  // Bounded before fitted(), whose loop measures a growing piece again for each added character.
  const QString name = VQMessageTexts::bounded(fullName, VQMessageTexts::kSummaryLength);
  const QString shown = fitted(name, fileNameLabel_->font(), fileNameLabel_->size());
  fileNameLabel_->setText(shown);
  // The name without the line breaks that fitted() put in.
  fileNameLabel_->setAccessibleName(name);
  // The whole name where it was cut, on the bubble the pointer rests on; escaped, as a tooltip
  // would take markup in a peer's name as rich text.
  bubbleBg()->setToolTip(shown.contains(QChar(0x2026)) ? QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(name.toHtmlEscaped()) : QString());
}

void VQAttachmentCell::placeAttachmentBubble() { placeBubble(QSize(kWidth, kHeight), commonBubbleTop(*msg())); }

float VQAttachmentCell::getChatCellHeightTableView(double, const VQMessageObject& msg) {
  return commonHeight(msg, 140, 15);
}
