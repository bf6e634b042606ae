#pragma once
// The row of a text message: the text with its faces in a bubble, and a context menu that copies
// the stored text (face tags included).

#include <QMenu>
#include <QPointer>

#include "VQBaseChatCell.h"

class VQEmoji;

class VQTextCell : public VQBaseChatCell {
  Q_OBJECT
 public:
  static inline const QColor kOwnColor{228, 238, 255};

  explicit VQTextCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const override { return QStringLiteral("VQTextCell"); }

  void setCellData() override;
  void creatBubbleBg();
  void rightMouseDownMenu() override;
  // The bubble's context menu, made once.
  QMenu* rightMouseMenu();
  void copyTextAction();

  VQEmoji* messageConent() const { return messageConent_; }
  // The font of the text, also used for the height.
  static QFont textFont();
  static float getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg);

 protected:
  void creatUI() override;
  void layoutCell() override;

 private:
  VQEmoji* messageConent_ = nullptr;
  QPointer<QMenu> rightMouseMenu_;
  QPoint textPos_;
};
