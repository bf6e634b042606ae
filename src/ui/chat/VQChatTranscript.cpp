#include "VQChatTranscript.h"

#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "VQBaseChatCell.h"

namespace {
QString heightKey(const VQMessageObject& m) {
  const QString id = m.messageId().isEmpty() ? QString::number(quintptr(&m), 16) : m.messageId();
  return m.isShowTime() ? id + QLatin1String("|t") : id;
}
}  // namespace

VQChatTranscript::VQChatTranscript(QWidget* parent) : VQRowEngine(parent) {}

VQChatTranscript::~VQChatTranscript() = default;

void VQChatTranscript::setMessages(const std::vector<VQMessagePtr>* messages) {
  messages_ = messages;
  // No rows until the owner tells of them (reloadData, reloadDataAtEnd).
  clearRows();
}

VQBaseChatCell* VQChatTranscript::viewAtRow(int row) const { return static_cast<VQBaseChatCell*>(rowWidget(row)); }

QList<int> VQChatTranscript::rowsInView() const {
  QList<int> rows;
  forEachShownRow([&](QWidget*, int row) { rows << row; });
  std::sort(rows.begin(), rows.end());
  return rows;
}

int VQChatTranscript::rowCount() const { return messages_ ? int(messages_->size()) : 0; }

int VQChatTranscript::measureRow(int row) {
  const VQMessageObject& m = *(*messages_)[size_t(row)];
  if (heightsWidth_ < 0) heightsWidth_ = viewport()->width();
  const int width = heightsWidth_;
  const QString key = heightKey(m);
  auto it = heights_.constFind(key);
  if (it != heights_.constEnd()) return it.value();
  ++computed_;
  const int h = qMax(1, int(std::ceil(VQChatRows::heightOf(width, m))));
  heights_.insert(key, h);
  return h;
}

int VQChatTranscript::kindOfRow(int row) const { return int(VQChatRows::kindOf((*messages_)[size_t(row)]->type())); }

QWidget* VQChatTranscript::makeRowWidget(int kind, QWidget* parent) {
  return VQChatRows::make(VQChatRows::Kind(kind), parent);
}

void VQChatTranscript::fillRowWidget(QWidget* view, int row) {
  const VQMessagePtr& m = (*messages_)[size_t(row)];
  ++filled_;
  if (willDisplay_) willDisplay_(row, m);
  VQChatRows::fill(static_cast<VQBaseChatCell*>(view), delegate_, row, m);
}

// The plain row of types without a kind is made anew each time.
bool VQChatTranscript::recycleRowWidget(QWidget* view) {
  return !static_cast<VQBaseChatCell*>(view)->reuseIdentifier().isEmpty();
}

QString VQChatTranscript::accessibleTextOfRow(int row) const {
  const VQMessageObject& m = *(*messages_)[size_t(row)];
  const QString sender = m.fromUserName().isEmpty() ? m.fromUserId() : m.fromUserName();
  // The text is cut before it is joined: a long body is never copied whole.
  const QString text = bounded(m.getLastContent());
  return sender.isEmpty() ? text : sender + QStringLiteral(": ") + text;
}

void VQChatTranscript::reloadData() {
  readRows(0);
  updateScrollBar();
  layoutRows(true);
  accessibleRowsChanged();
}

void VQChatTranscript::reloadDataAtEnd() {
  readRows(0);
  updateScrollBar();
  {
    // The scroll itself lays nothing out: the one layout below does, at the end.
    const QSignalBlocker still(verticalScrollBar());
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  }
  layoutRows(true);
  accessibleRowsChanged();
  emit boundsChanged();
}

void VQChatTranscript::reloadHeights() {
  heights_.clear();
  heightsWidth_ = viewport()->width();
  reloadData();
}

void VQChatTranscript::rowsPrepended(int count) {
  if (count <= 0) return;
  // The row at the top of the view and how far into it the view begins stay put.
  const int oldTop = verticalScrollBar()->value();
  const int anchor = rowAt(0);
  const int into = anchor >= 0 ? oldTop - (rectOfRow(anchor).top() + oldTop) : 0;
  shiftShownRows(count);
  readRows(0);
  updateScrollBar();
  if (anchor >= 0) {
    const int newOffset = rectOfRow(anchor + count).top() + verticalScrollBar()->value();
    verticalScrollBar()->setValue(newOffset + into);
  }
  forEachShownRow([](QWidget* view, int row) { static_cast<VQBaseChatCell*>(view)->setIndexNum(row); });
  layoutRows(false);
  accessibleRowsChanged();
  emit boundsChanged();
}

void VQChatTranscript::rowsAppended(int count) {
  if (count <= 0) return;
  readRows(numberOfRows());
  updateScrollBar();
  layoutRows(false);
  accessibleRowsChanged();
}

void VQChatTranscript::reloadRow(int row) {
  if (QWidget* v = rowWidget(row)) {
    v->setGeometry(rectOfRow(row));
    fillRowWidget(v, row);
  }
}

void VQChatTranscript::resizeEvent(QResizeEvent* event) {
  // Rows wrap their text against the width: a change of more than 20 points reads every height
  // again, a smaller one only lays the rows out anew.
  QAbstractScrollArea::resizeEvent(event);
  if (heightsWidth_ >= 0 && std::abs(viewport()->width() - heightsWidth_) > kWidthSlack) {
    reloadHeights();
  } else {
    updateScrollBar();
    layoutRows(false);
  }
  emit boundsChanged();
}

void VQChatTranscript::scrollContentsBy(int dx, int dy) {
  VQRowEngine::scrollContentsBy(dx, dy);
  emit boundsChanged();
}

void VQChatTranscript::wheelEvent(QWheelEvent* event) {
  const bool up = event->angleDelta().y() > 0;
  const bool atTop = isAtTop();
  QAbstractScrollArea::wheelEvent(event);
  if (up && atTop) emit pulledAtTop();
}

void VQChatTranscript::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), kBackground);
}
