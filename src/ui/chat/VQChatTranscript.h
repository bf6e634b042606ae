#pragma once
// The transcript of the chat pane: one column of message rows over a list of messages that the
// pane owns, built only for the rows in view. Rows are reused per kind (the kind's class name is
// the reuse identifier); the plain row of types without a kind is made anew each time.
//
// Heights come from the row kinds and are kept per message (its id and whether it shows a time
// header) for the current width, so a reload, an appended message or a page put above reads only
// the heights it has not seen. Appending or prepending keeps the rows already in view as they are
// (only their index moves), and a page put above keeps the row the reader was looking at where it
// was on screen.
//
// Geometry, scrolling, the rows in view and the pools per kind are the kit's row engine; for
// assistive technology each row is a list item named by its sender and text, and Page Up/Down,
// Home and End scroll.

#include <QColor>
#include <QHash>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

#include "VQChatRows.h"
#include "VQMessageObject.h"
#include "VQRowEngine.h"

class VQBaseChatCell;

class VQChatTranscript : public VQRowEngine {
  Q_OBJECT
 public:
  static constexpr int kWidthSlack = 20;
  static inline const QColor kBackground{245, 245, 245};

  explicit VQChatTranscript(QWidget* parent = nullptr);
  ~VQChatTranscript() override;

  // The messages shown, oldest first (not owned; the owner tells of every change, starting with
  // a reload: until then no row is shown).
  void setMessages(const std::vector<VQMessagePtr>* messages);
  // The rows' cellDelegate.
  void setRowDelegate(QObject* delegate) { delegate_ = delegate; }
  // Runs before a row is filled for display (the pane sends read notices there).
  void setWillDisplay(std::function<void(int row, const VQMessagePtr& msg)> fn) { willDisplay_ = std::move(fn); }

  // Reads every row again (heights from the cache while the width stays) and refills the rows in
  // view.
  void reloadData();
  // The same, standing at the end: the rows are laid out once, for the last rows only.
  void reloadDataAtEnd();
  // Forgets the cached heights and reads them for the current width. A resize does this by itself
  // when the width moved by more than kWidthSlack since the heights were read.
  void reloadHeights();
  // count rows were put in front: the rows in view keep their widgets and their place on screen.
  void rowsPrepended(int count);
  // count rows were added at the end.
  void rowsAppended(int count);
  // Refills one row when it is in view.
  void reloadRow(int row);

  // numberOfRows, scrollRowToVisible, scrollToEnd, isAtTop, rowAt, rectOfRow and rowViewCount
  // are the engine's.
  VQBaseChatCell* viewAtRow(int row) const;
  QList<int> rowsInView() const;
  int heightComputations() const { return computed_; }
  int rowFills() const { return filled_; }  // rows filled for display so far
  int heightsWidth() const { return heightsWidth_; }

 signals:
  // The visible part moved (scrolled, resized, rows put in front).
  void boundsChanged();
  // A wheel turned upwards while the view already stood at its top.
  void pulledAtTop();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  // The grey behind the rows, painted whatever style sheet the pane stands under.
  void paintEvent(QPaintEvent* event) override;

  int rowCount() const override;
  int measureRow(int row) override;
  int kindOfRow(int row) const override;
  QWidget* makeRowWidget(int kind, QWidget* parent) override;
  void fillRowWidget(QWidget* view, int row) override;
  bool recycleRowWidget(QWidget* view) override;
  QString accessibleTextOfRow(int row) const override;

 private:

  const std::vector<VQMessagePtr>* messages_ = nullptr;
  QPointer<QObject> delegate_;
  std::function<void(int, const VQMessagePtr&)> willDisplay_;
  QHash<QString, int> heights_;
  int heightsWidth_ = -1;
  int computed_ = 0;
  int filled_ = 0;
};
