#pragma once
// What the file and card rows share: a white 250 x 100 bubble with a 50 x 50 picture at the top
// left, a name beside it, a thin rule below and a grey caption naming the kind; and their heights.

#include "VQBaseChatCell.h"

class VQAttachmentCell : public VQBaseChatCell {
  Q_OBJECT
 public:
  static constexpr int kWidth = 250;
  static constexpr int kHeight = 100;

  // captionKey: the localisation key of the caption; captionGap: its distance below the rule.
  VQAttachmentCell(const QString& captionKey, int captionPixelSize, int captionGap, QWidget* parent = nullptr);

  VQImageView* picture() const { return picture_; }
  QLabel* fileNameLabel() const { return fileNameLabel_; }
  QWidget* lineView() const { return lineView_; }
  QLabel* title() const { return title_; }
  // Shows the name broken by character over the label's lines, "…" ending what does not fit;
  // the bubble's tooltip then holds the whole name.
  void setShownName(const QString& name);
  // name laid into box in font that way, its lines joined by "\n".
  static QString fitted(const QString& name, const QFont& font, const QSize& box);
  // Puts the bubble beside the avatar.
  void placeAttachmentBubble();
  // 140, 155 for another member's message in a room, 40 more under a time header.
  static float getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg);

 private:
  VQImageView* picture_ = nullptr;
  QLabel* fileNameLabel_ = nullptr;
  QWidget* lineView_ = nullptr;
  QLabel* title_ = nullptr;
};
