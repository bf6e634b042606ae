#pragma once
// The row of a video message: the first frame under a play button. The frame is read on a worker
// thread (the grey placeholder meanwhile) from a http or https address, or from an own video's
// local file in the attachment folder. The play button sends the read notice and asks the chat
// window to open the video.

#include <QPushButton>

#include "VQMediaCell.h"

class VQVideoCell : public VQMediaCell {
  Q_OBJECT
 public:
  explicit VQVideoCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const override { return QStringLiteral("VQVideoCell"); }
  void setCellData() override;
  void playBtnAction();
  QPushButton* playBtn() const { return playBtn_; }

 protected:
  void layoutCell() override;

 private:
  QPushButton* playBtn_ = nullptr;
};
