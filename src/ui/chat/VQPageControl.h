#pragma once
// The page dots under the face grid: one 15 x 15 cell per page with a 5 x 5 dot inside; the dot of
// the chosen page is grey, the others light. A click on a cell chooses its page.

#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>

class VQPageControl : public QWidget {
  Q_OBJECT
 public:
  static inline const QColor kLight{220, 220, 220};
  static inline const QColor kGrey{128, 128, 128};

  explicit VQPageControl(QWidget* parent = nullptr);
  int num() const { return num_; }
  void setNum(int pages);
  int selectIndex() const { return selectIndex_; }
  void setSelectIndex(int index);
  // Told of every choice, by click or by setSelectIndex.
  std::function<void(VQPageControl*, int)> pageControlSelectIndex;
  const QList<QPushButton*>& btnArray() const { return btnArray_; }
  QList<QPushButton*> cells() const { return cells_; }
  QColor dotColor(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void actionSelect(int tag);
  void colour(int index);

  int num_ = 0;
  int selectIndex_ = 0;
  QWidget* contentView_ = nullptr;
  QList<QPushButton*> btnArray_;
  QList<QPushButton*> cells_;
};
