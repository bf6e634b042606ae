#pragma once
// The row of an image message. An own image shows its local file when that lies in the user's
// attachment folder; otherwise, and for received images, the picture is downloaded from a http or
// https address with the grey placeholder shown meanwhile. Any other address shows the
// placeholder. A click asks the chat window to open the image viewer.

#include "VQMediaCell.h"

class VQImageCell : public VQMediaCell {
  Q_OBJECT
 public:
  explicit VQImageCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const override { return QStringLiteral("VQImageCell"); }
  void setCellData() override;
  void didTouch(VQImageView* bubble) override;
  static QImage placeholder();
};
