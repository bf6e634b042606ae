#pragma once
// What the image and video rows share: a 160 x 220 picture that fills a clear bubble, placed
// beside the avatar, and their heights. A picture that arrives later lands only on a row that
// still shows the message it was asked for.

#include "VQBaseChatCell.h"

class VQMediaCell : public VQBaseChatCell {
  Q_OBJECT
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 220;

  explicit VQMediaCell(QWidget* parent = nullptr);
  VQImageView* contentImage() const { return contentImage_; }
  void creatBubbleBg();
  // 260, 275 for another member's message in a room, 40 more under a time header.
  static float getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg);

 protected:
  void layoutCell() override;
  // A new number for every fill; a late answer compares it with the row's current one.
  quint64 nextLoad() { return ++load_; }
  bool isCurrentLoad(quint64 load) const { return load == load_; }

 private:
  VQImageView* contentImage_ = nullptr;
  quint64 load_ = 0;
};
