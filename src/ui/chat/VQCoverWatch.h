#pragma once
// Tells whether another widget stands over a widget in its place: a sibling above it in its
// parent (laid there later or raised) that is not hidden and covers the widget's whole rect, as
// another screen laid over the right-hand area covers the chat pane there. Overlays over the
// whole window (panels, the busy overlay) are not siblings of the pane and do not count.
//
// changed() comes whenever that may have changed: a sibling added, removed, shown, hidden,
// raised, moved or resized, or the widget itself shown, hidden, raised or given a new parent.

#include <QObject>
#include <QPointer>
#include <QWidget>

class VQCoverWatch : public QObject {
  Q_OBJECT
 public:
  explicit VQCoverWatch(QWidget* watched);

  bool isCovered() const;

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void watchParent();
  void watchSibling(QObject* child);

  QWidget* watched_;
  QPointer<QWidget> parent_;
};
