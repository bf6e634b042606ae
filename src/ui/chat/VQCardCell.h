#pragma once
// The row of a business card: the carded user's small avatar, nickname and the caption
// "VQ_BusinessCard". A click asks the chat window to show the carded user's profile.

#include "VQAttachmentCell.h"

class VQCardCell : public VQAttachmentCell {
  Q_OBJECT
 public:
  explicit VQCardCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const override { return QStringLiteral("VQCardCell"); }
  void setCellData() override;
  void didTouch(VQImageView* bubble) override;
  VQImageView* headImageView() const { return picture(); }
};
