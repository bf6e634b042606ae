#pragma once
// The row of a local notice: one centred grey line across the row, with the send time in
// parentheses when the row shows a time header.

#include "VQBaseChatCell.h"

class VQRemindCell : public VQBaseChatCell {
  Q_OBJECT
 public:
  explicit VQRemindCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const override { return QStringLiteral("VQRemindCell"); }
  void setCellData() override;
  QLabel* messageRemind() const { return messageRemind_; }
  static float getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg) { return 20; }

 protected:
  void creatUI() override;
  void layoutCell() override;

 private:
  QLabel* messageRemind_ = nullptr;
};
