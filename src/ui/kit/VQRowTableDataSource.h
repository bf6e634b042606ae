#pragma once
// What a VQRowTable asks of the list it shows.

#include <QString>

class VQTableRowView;
class QWidget;

class VQRowTableDataSource {
 public:
  virtual ~VQRowTableDataSource() = default;
  virtual int numberOfRows() const = 0;
  // Identifies the row's item across reloads; the selection follows it.
  virtual QString keyForRow(int row) const = 0;
  // A new row view; the table owns it and reuses it for other rows.
  virtual VQTableRowView* makeRowView(QWidget* parent) = 0;
  // Fills view with the row's item; called only for rows that come into view or are reloaded.
  virtual void fillRowView(VQTableRowView* view, int row) = 0;
  // What a screen reader says of the row (the table bounds it); null: the row view's accessible name.
  virtual QString accessibleTextOfRow(int row) const {
    Q_UNUSED(row);
    return QString();
  }
  // Height of a row in pixels; the default (-1) is the table's row height.
  virtual int heightOfRow(int row) const {
    Q_UNUSED(row);
    return -1;
  }
};
