#pragma once
// The view of one row of the conversation list and of the two group lists: the avatar, the name,
// the last line, the time text and the red unread badge. Rows are pooled by the row table, so
// setCellData() sets everything a row shows.
//
// An avatar click reloads the avatar every time, but reaches the delegate at most once a second.

#include <QPointer>

#include "VQMsgAndUserObject.h"
#include "VQScheduler.h"
#include "VQTableRowView.h"

class QLabel;
class VQBadge;
class VQImageView;
class VQMainViewController;
class VQMessageCellDelegate;

class VQMessageCell : public VQTableRowView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 70;
  static constexpr int kAvatarSize = 44;
  static constexpr int kBadgeSize = 15;
  static constexpr int kDotSize = 10;
  static inline const QColor kLineColor{249, 253, 255};

  // owner: whose tab decides whether badges show.
  explicit VQMessageCell(VQMainViewController* owner, QWidget* parent = nullptr);

  void setDelegate(VQMessageCellDelegate* delegate) { delegate_ = delegate; }
  void setIndex(qint64 index) { index_ = index; }
  qint64 index() const { return index_; }

  void setCellData(const VQMsgAndUserPtr& pair);
  // The badge: the unread badge rule; the "10001" row shows a dot; no badge outside the
  // conversations tab.
  void setMsgNewNum(const QString& count);
  QString msgNewNum() const { return msgNewNum_; }
  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  bool isHeadAction() const { return isHeadAction_; }
  void headImageAction();

  // ---- outlets ----
  VQImageView* headImageView() const { return headImageView_; }
  QLabel* name() const { return name_; }
  QLabel* lastContet() const { return lastContet_; }
  QLabel* time() const { return time_; }
  QWidget* lineView() const { return lineView_; }
  VQBadge* msgNum() const { return msgNum_; }

 protected:
  void drawSelection(QPainter& painter, const QRect& rect) override;
  void selectionShown() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutTexts();
  void showAvatar();
  bool isRoom() const;

  QPointer<VQMainViewController> owner_;
  VQMessageCellDelegate* delegate_ = nullptr;
  qint64 index_ = -1;
  QString msgNewNum_;
  QString nameText_;  // whole; the labels show them cut to their width
  QString lastText_;
  VQMsgAndUserPtr userObj_;
  bool isHeadAction_ = false;

  VQImageView* headImageView_;
  QLabel* name_;
  QLabel* lastContet_;
  QLabel* time_;
  QWidget* lineView_;
  VQBadge* msgNum_;
};
