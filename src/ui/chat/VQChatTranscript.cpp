#include "VQChatTranscript.h"

#include <QPaintEvent>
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

VQChatTranscript::VQChatTranscript(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
}

VQChatTranscript::~VQChatTranscript() = default;

void VQChatTranscript::setMessages(const std::vector<VQMessagePtr>* messages) {
  messages_ = messages;
  // No rows until the owner tells of them (reloadData, reloadDataAtEnd).
  for (VQBaseChatCell* view : shown_) recycle(view);
  shown_.clear();
  offsets_.assign(1, 0);
  updateScrollBar();
}

int VQChatTranscript::heightOf(int row) {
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

void VQChatTranscript::readRows(int from) {
  const int n = messages_ ? int(messages_->size()) : 0;
  from = qBound(0, from, n);
  offsets_.resize(size_t(n) + 1);
  for (int i = from; i < n; ++i) offsets_[size_t(i) + 1] = offsets_[size_t(i)] + heightOf(i);
}

void VQChatTranscript::reloadData() {
  readRows(0);
  updateScrollBar();
  layoutRows(true);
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
  const int into = anchor >= 0 ? oldTop - offsets_[size_t(anchor)] : 0;
  QHash<int, VQBaseChatCell*> moved;
  for (auto it = shown_.begin(); it != shown_.end(); ++it) moved.insert(it.key() + count, it.value());
  shown_ = moved;
  readRows(0);
  updateScrollBar();
  if (anchor >= 0) verticalScrollBar()->setValue(offsets_[size_t(anchor + count)] + into);
  for (auto it = shown_.begin(); it != shown_.end(); ++it) it.value()->setIndexNum(it.key());
  layoutRows(false);
  emit boundsChanged();
}

void VQChatTranscript::rowsAppended(int count) {
  if (count <= 0) return;
  readRows(numberOfRows());
  updateScrollBar();
  layoutRows(false);
}

void VQChatTranscript::reloadRow(int row) {
  if (VQBaseChatCell* v = shown_.value(row)) fill(v, row);
}

void VQChatTranscript::updateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, qMax(0, offsets_.back() - viewport()->height()));
  bar->setPageStep(viewport()->height());
  bar->setSingleStep(30);
}

bool VQChatTranscript::isAtTop() const { return verticalScrollBar()->value() == 0; }

int VQChatTranscript::rowAt(int y) const {
  const int content = y + verticalScrollBar()->value();
  if (content < 0 || content >= offsets_.back()) return -1;
  auto it = std::upper_bound(offsets_.begin(), offsets_.end(), content);
  return int(it - offsets_.begin()) - 1;
}

QRect VQChatTranscript::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return QRect();
  const int y = offsets_[size_t(row)] - verticalScrollBar()->value();
  return QRect(0, y, viewport()->width(), offsets_[size_t(row) + 1] - offsets_[size_t(row)]);
}

int VQChatTranscript::rowViewCount() const {
  int n = shown_.size();
  for (const auto& [kind, views] : pool_) n += int(views.size());
  return n;
}

void VQChatTranscript::scrollRowToVisible(int row) {
  const QRect r = rectOfRow(row);
  if (r.isNull()) return;
  QScrollBar* bar = verticalScrollBar();
  if (r.top() < 0)
    bar->setValue(bar->value() + r.top());
  else if (r.bottom() >= viewport()->height())
    bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
}

void VQChatTranscript::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void VQChatTranscript::recycle(VQBaseChatCell* view) {
  view->hide();
  const auto kind = VQChatRows::kindOf(view->msg() ? view->msg()->type() : 0);
  if (view->reuseIdentifier().isEmpty()) {
    view->deleteLater();
    return;
  }
  pool_[kind].push_back(view);
}

void VQChatTranscript::fill(VQBaseChatCell* view, int row) {
  const VQMessagePtr& m = (*messages_)[size_t(row)];
  ++filled_;
  if (willDisplay_) willDisplay_(row, m);
  view->setGeometry(rectOfRow(row));
  VQChatRows::fill(view, delegate_, row, m);
}

void VQChatTranscript::layoutRows(bool refillAll) {
  int first = -1, last = -2;
  if (numberOfRows() > 0 && viewport()->height() > 0) {
    first = rowAt(0);
    if (first < 0) first = 0;
    last = rowAt(viewport()->height() - 1);
    if (last < 0) last = numberOfRows() - 1;
  }
  for (auto it = shown_.begin(); it != shown_.end();) {
    const int row = it.key();
    const bool sameKind = row < numberOfRows() && it.value()->msg() &&
                          VQChatRows::kindOf(it.value()->msg()->type()) == VQChatRows::kindOf((*messages_)[size_t(row)]->type());
    if (row < first || row > last || !sameKind) {
      recycle(it.value());
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int row = first; row <= last; ++row) {
    VQBaseChatCell* v = shown_.value(row);
    if (v && !refillAll) {
      v->setGeometry(rectOfRow(row));
      continue;
    }
    if (!v) {
      const auto kind = VQChatRows::kindOf((*messages_)[size_t(row)]->type());
      auto& pool = pool_[kind];
      if (!pool.empty()) {
        v = pool.back();
        pool.pop_back();
      } else {
        v = VQChatRows::make(kind, viewport());
      }
      shown_.insert(row, v);
    }
    fill(v, row);
    v->show();
  }
}

void VQChatTranscript::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Rows wrap their text against the width: a change of more than 20 points reads every height
  // again, a smaller one only lays the rows out anew.
  if (heightsWidth_ >= 0 && std::abs(viewport()->width() - heightsWidth_) > kWidthSlack) {
    reloadHeights();
  } else {
    updateScrollBar();
    layoutRows(false);
  }
  emit boundsChanged();
}

void VQChatTranscript::scrollContentsBy(int, int) {
  layoutRows(false);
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
