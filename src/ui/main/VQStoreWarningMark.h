#pragma once
// The mark a main window keeps up while the user's database takes no writes (VQStoreHealth): a
// small red label along the window's top edge, over whatever screen fills it, with what is wrong
// as its tooltip. It goes away by itself once a write is committed again.

#include <QLabel>

class VQStoreWarningMark : public QLabel {
  Q_OBJECT
 public:
  // A mark that follows window's size and stays above the window's other children.
  explicit VQStoreWarningMark(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void place();
};
