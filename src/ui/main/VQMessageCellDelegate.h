#pragma once
// How a conversation row tells its list that its avatar was clicked (at most once a second).

#include <QtGlobal>

class VQMessageCell;

class VQMessageCellDelegate {
 public:
  virtual ~VQMessageCellDelegate() = default;
  virtual void messageCell(VQMessageCell* cell, qint64 headImageAction) = 0;
};
