/*
 * Builds one clickable cell with a dot inside for each page and keeps the row of cells centred. A
 * new page count rebuilds the whole row, and a choice repaints the dots before the callback is
 * told.
 */
#include "VQPageControl.h"

#include <QVariant>

namespace {
QString dotStyle(const QColor& c) {
  return QStringLiteral("QPushButton{border:none;border-radius:2px;background:%1;}").arg(c.name());
}
}  // namespace

VQPageControl::VQPageControl(QWidget* parent) : QWidget(parent) { contentView_ = new QWidget(this); }

void VQPageControl::setNum(int pages) {
  // The dots are children of the cells and die with them, so their list is only cleared.
  qDeleteAll(cells_);
  cells_.clear();
  btnArray_.clear();
  num_ = qMax(0, pages);
  for (int i = 0; i < num_; ++i) {
    auto* cell = new QPushButton(contentView_);
    cell->setFlat(true);
    cell->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    cell->setGeometry(15 * i, 7, 15, 15);
    cell->setAccessibleName(QString::number(i + 1));
    connect(cell, &QPushButton::clicked, this, [this, i] { actionSelect(i); });
    auto* dot = new QPushButton(cell);
    dot->setEnabled(false);
    // A disabled child would swallow the click aimed at its cell.
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot->setGeometry(5, 5, 5, 5);
    dot->setStyleSheet(dotStyle(i == 0 ? kGrey : kLight));
    // Keeps the colour beside the style sheet, so that dotColor() can read it back without
    // parsing.
    dot->setProperty("dotColor", i == 0 ? kGrey : kLight);
    cells_ << cell;
    btnArray_ << dot;
    cell->show();
  }
  // The row's width depends on the page count, and no resize event comes when only that changes.
  // The handler gets a null event here, so it must not use its argument.
  resizeEvent(nullptr);
}

void VQPageControl::resizeEvent(QResizeEvent*) {
  const int w = num_ * 15;
  // Four pages in a control 200 wide and 50 high give a row 60 wide at x = 70, y = 10.
  contentView_->setGeometry((width() - w) / 2, (height() - 30) / 2, w, 30);
}

QColor VQPageControl::dotColor(int index) const {
  return index >= 0 && index < btnArray_.size() ? btnArray_[index]->property("dotColor").value<QColor>() : QColor();
}

void VQPageControl::colour(int index) {
  // An index outside the row matches no dot and leaves them all light.
  for (int i = 0; i < btnArray_.size(); ++i) {
    const QColor c = i == index ? kGrey : kLight;
    btnArray_[i]->setStyleSheet(dotStyle(c));
    btnArray_[i]->setProperty("dotColor", c);
  }
}

void VQPageControl::actionSelect(int tag) {
  colour(tag);
  if (pageControlSelectIndex) pageControlSelectIndex(this, tag);
}

void VQPageControl::setSelectIndex(int index) {
  selectIndex_ = index;
  colour(index);
  if (pageControlSelectIndex) pageControlSelectIndex(this, index);
}
