#pragma once
// The view of one row of a VQRowTable. The table makes as few of them as the visible rows need and
// hands each to other rows as the list scrolls, so a row view keeps no state of its own beyond
// what its fill sets. Subclasses lay out their children and may draw their own selection.

#include <QWidget>

class VQRowTable;

class VQTableRowView : public QWidget {
  Q_OBJECT
 public:
  explicit VQTableRowView(QWidget* parent = nullptr);

  int row() const { return row_; }  // the row the view currently shows, -1 when unused
  bool isSelected() const { return selected_; }
  // false: the table's selection is not drawn on this row.
  void setDrawsSelection(bool draws);
  bool drawsSelection() const { return drawsSelection_; }

 protected:
  // Draws the selection highlight into rect (the row's bounds); called from paintEvent while the
  // row is selected and draws selection. The default is a light blue fill.
  virtual void drawSelection(QPainter& painter, const QRect& rect);
  // The row became selected or not, or started or stopped drawing the selection: a row whose
  // selection fill is strong recolours its texts here.
  virtual void selectionShown() {}
  bool showsSelection() const { return selected_ && drawsSelection_; }
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class VQRowTable;
  void setRow(int row) { row_ = row; }
  void setSelected(bool selected);
  VQRowTable* table() const;
  int row_ = -1;
  bool selected_ = false;
  bool drawsSelection_ = true;
};
