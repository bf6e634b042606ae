#pragma once
// The row of a file message: the file picture, the file's name (the last part of its path) and the
// caption "VQ_File". A click asks the chat window to open the file.

#include "VQAttachmentCell.h"

class VQFileCell : public VQAttachmentCell {
  Q_OBJECT
 public:
  explicit VQFileCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const override { return QStringLiteral("VQFileCell"); }
  void setCellData() override;
  void didTouch(VQImageView* bubble) override;
  VQImageView* fileImage() const { return picture(); }
  // The last path component of the sender's path ("" for none).
  static QString shownName(const QString& fileName);
};
