#pragma once
// How assistive technology sees a VQRowEngine: a list (role List) whose children are its rows as
// list items (role ListItem), one per row whether in view or not, each named by the list's text of
// the row, selectable and selected as the list says, with the press action that opens the row.
// The item interfaces are made when first asked for and dropped whenever the rows change.

#include <QAccessibleWidget>

class VQRowEngine;

class VQRowEngineAccessible : public QAccessibleWidget {
 public:
  // Makes every VQRowEngine answer through this interface (once per process).
  static void install();

  explicit VQRowEngineAccessible(VQRowEngine* list);

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

 private:
  VQRowEngine* list() const;
};
