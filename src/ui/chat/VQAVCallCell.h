#pragma once
// The row of a call record or meeting invitation: the record's text beside the call kind's icon;
// a click asks the chat window to act on the call.

#include "VQBaseChatCell.h"

class VQAVCallCell : public VQBaseChatCell {
  Q_OBJECT
 public:
  static inline const QColor kOwnColor{161, 230, 219};

  explicit VQAVCallCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const override { return QStringLiteral("VQAVCallCell"); }
  void setCellData() override;
  void creatBubbleBg();
  void didTouch(VQImageView* bubble) override;

  QLabel* avLabel() const { return avLabel_; }
  VQImageView* avImageView() const { return avImageView_; }
  // "dianhua" / "luxiang" for voice / video, with "1" for the user's own record.
  static QString iconName(const VQMessageObject& msg);
  static bool isVideoCall(int type);
  static QFont labelFont();
  // 55, and 15 more for another member's record in a room (its nickname line), 40 more under a
  // time header.
  static float getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg);

 protected:
  void creatUI() override;
  void layoutCell() override;

 private:
  QLabel* avLabel_ = nullptr;
  VQImageView* avImageView_ = nullptr;
  QRect labelRect_;
  QRect iconRect_;
};
