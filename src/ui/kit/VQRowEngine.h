#pragma once
// The engine under every long list of the screens (the conversation, contact and group lists, the
// chat transcript): row geometry from one height per row, the scroll bar, the range of rows in
// view, and a pool of row widgets per row kind, so that only the rows in view have a widget at any
// length. A list says how many rows it has, how tall each is, of which kind, and how a widget of
// that kind is made and filled; the engine does the rest.
//
// For assistive technology the list is a list of list items, one per row: named by what the list
// says of the row (bounded), selected when it is, and pressed to open it (VQRowEngineAccessible).
// Home/End and Page Up/Down scroll; lists with a selection add the arrows and Return.

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class VQRowEngine : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // What a screen reader is given of one row at the most.
  static constexpr int kAccessibleTextLimit = 160;

  explicit VQRowEngine(QWidget* parent = nullptr);
  ~VQRowEngine() override;

  int numberOfRows() const { return int(offsets_.size()) - 1; }
  int rowAt(int y) const;          // viewport coordinates; -1 outside the rows
  QRect rectOfRow(int row) const;  // viewport coordinates; null outside the rows
  // The first and the last row in view (second < first when none is).
  std::pair<int, int> visibleRange() const;
  void scrollRowToVisible(int row);
  void scrollToEnd();
  bool isAtTop() const;
  int rowViewCount() const;  // row widgets alive (in view and pooled)

  // ---- what assistive technology is told ----
  // The row's name for a screen reader, cut to kAccessibleTextLimit.
  QString accessibleName(int row) const;
  virtual bool isRowSelected(int row) const;
  // Whether a row opens something (its list item has the press action).
  virtual bool rowsActivate() const;
  // Opens the row as a press or Return does; false where the rows open nothing.
  virtual bool activateRow(int row);
  // text cut to limit characters, with an ellipsis when it was longer.
  static QString bounded(const QString& text, int limit = kAccessibleTextLimit);

 protected:
  // ---- what a list gives ----
  virtual int rowCount() const = 0;
  virtual int measureRow(int row) = 0;
  virtual int kindOfRow(int row) const;
  virtual QWidget* makeRowWidget(int kind, QWidget* parent) = 0;
  // Fills view with the row (its geometry is already set).
  virtual void fillRowWidget(QWidget* view, int row) = 0;
  // Runs for every row widget in view on every layout pass.
  virtual void placeRowWidget(QWidget* view, int row);
  // A widget left the view; false: it is deleted instead of pooled for its kind.
  virtual bool recycleRowWidget(QWidget* view);
  // The row's text for assistive technology, before bounding.
  virtual QString accessibleTextOfRow(int row) const;

  QWidget* rowWidget(int row) const;
  // Reads the heights from row on (the rows before keep theirs).
  void readRows(int from);
  void layoutRows(bool refillAll);
  void updateScrollBar();
  void setSingleStep(int step);
  // count rows were put in front: the widgets in view keep their rows under the new numbers.
  void shiftShownRows(int count);
  // Deletes every row widget, in view and pooled.
  void dropRowWidgets();
  // Shows no row (the widgets in view go to their pools) until the rows are read again.
  void clearRows();
  void forEachShownRow(const std::function<void(QWidget* view, int row)>& fn) const;
  // Tells assistive technology the rows changed, or that row was selected.
  void accessibleRowsChanged();
  void accessibleRowSelected(int row);

  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class VQRowEngineAccessible;
  struct Shown {
    QWidget* view = nullptr;
    int kind = 0;
  };
  void recycle(const Shown& shown);

  std::vector<int> offsets_{0};  // top of each row in content coordinates, plus the end
  QHash<int, Shown> shown_;
  std::map<int, std::vector<QWidget*>> pool_;
  int singleStep_ = 30;
  // The list-item interfaces handed out so far, by row; dropped when the rows change.
  mutable QHash<int, unsigned> items_;
};
