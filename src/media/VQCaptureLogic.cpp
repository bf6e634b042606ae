/*
 * Turns pointer and button events into a selection, its handles and its marks. The press, drag and
 * release handlers switch on one state: choosing ends in a selection, which can then be moved or
 * resized any number of times until a drawing tool is picked. Two rectangles are kept:
 * captureWindowRect_ is the selection that gets copied, drawingRect_ is what the overlay draws and
 * what the handles are tested against. prepare() must run first, since it supplies the screen size
 * and window list and enters the choosing state.
 */
#include "VQCaptureLogic.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
QString pointText(const QPointF& p) { return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y()); }
}  // namespace

void VQCaptureLogic::prepare(const QSizeF& screenSize, std::vector<WindowInfo> windowList, const QPointF& pointer) {
  state_ = Choosing;
  screen_ = screenSize;
  windowList_ = std::move(windowList);
  // A fresh overlay: no image, no marks, handles hidden, no toolbar. The selection itself is kept.
  hasImage_ = false;
  drawingRect_ = QRectF();
  drawDragPoints_ = false;
  toolbarShown_ = false;
  ellipses_.clear();
  rectangles_.clear();
  dragDirection_ = kHandleNone;
  // Comes last because it needs the new screen size and list, and because the highlight it sets
  // would be wiped by the resets above. With no window under the pointer, hasImage_ stays false.
  captureAppScreen(pointer);
}

VQCaptureLogic::Action VQCaptureLogic::pointerMoved(const QPointF& point) {
  if (state_ == Choosing) captureAppScreen(point);
  return Action::None;
}

VQCaptureLogic::Action VQCaptureLogic::press(const QPointF& point, int clickCount) {
  // A double click finishes in every state, with or without a toolbar.
  if (clickCount == 2) return finishRect() ? Action::Finish : Action::None;
  switch (state_) {
    case Choosing:
      startLocation_ = point;
      qInfo().noquote() << "start position:" << pointText(point);
      break;
    case Selected:
      startLocation_ = point;
      // The hit decides what the drag will do: 0 to 7 resizes, 8 moves. A press outside the
      // selection changes neither the state nor the toolbar.
      dragDirection_ = isInDragPoints(point);
      qInfo().noquote() << QStringLiteral("drag direction: %1").arg(dragDirection_);
      if (dragDirection_ != kHandleNone) {
        toolbarShown_ = false;
        state_ = dragDirection_ == kHandleInside ? Moving : Resizing;
      }
      break;
    case DrawingEllipses:
      startLocation_ = point;
      addMark(ellipses_, "start draw ellipse");
      break;
    case DrawingRectangles:
      startLocation_ = point;
      addMark(rectangles_, "start draw rect");
      break;
    default:
      break;
  }
  return Action::None;
}

// The new mark is an empty placeholder that drag() overwrites with the spanned rectangle. A press
// without a drag leaves the empty one in the list, and it counts towards the limit.
void VQCaptureLogic::addMark(std::vector<QRectF>& marks, const char* logLine) {
  qInfo().noquote() << logLine;
  // Past the limit a press adds nothing, so the next drag reshapes the last mark again.
  if (int(marks.size()) < kMaxMarks) marks.push_back(QRectF());
}

VQCaptureLogic::Action VQCaptureLogic::drag(const QPointF& point) {
  switch (state_) {
    case Choosing:
      currentLocation_ = point;
      // Only the drawn rectangle follows the pointer here; the highlighted window stays in
      // captureWindowRect_ until release() decides between the two.
      show(currentRect());
      break;
    case Moving: {
      currentLocation_ = point;
      const QPointF d = currentLocation_ - startLocation_;
      captureWindowRect_.translate(d);
      show(captureWindowRect_);
      // The start follows the pointer, so the next event adds only its own step. Without this the
      // whole distance since the press would be added again on every event.
      startLocation_ = currentLocation_;
      break;
    }
    case Resizing: {
      currentLocation_ = point;
      const qreal dx = currentLocation_.x() - startLocation_.x();
      const qreal dy = currentLocation_.y() - startLocation_.y();
      qreal x = captureWindowRect_.x(), y = captureWindowRect_.y();
      qreal w = captureWindowRect_.width(), h = captureWindowRect_.height();
      // Each handle moves its own edges and leaves the opposite ones in place. With x 100 and
      // width 200, dragging handle 0 by dx 10 gives x 110 and width 190, so the right edge stays
      // at 300.
      switch (dragDirection_) {
        case 0: x += dx; y += dy; w -= dx; h -= dy; break;
        case 1: x += dx; w -= dx; break;
        case 2: x += dx; w -= dx; h += dy; break;
        case 3: h += dy; break;
        case 4: w += dx; h += dy; break;
        case 5: w += dx; break;
        case 6: y += dy; w += dx; h -= dy; break;
        case 7: y += dy; h -= dy; break;
        default: break;
      }
      captureWindowRect_ = QRectF(x, y, w, h);
      show(captureWindowRect_);
      startLocation_ = currentLocation_;
      break;
    }
    case DrawingEllipses:
    case DrawingRectangles: {
      // A drag with no mark of its kind yet (none was pressed) has nothing to reshape.
      auto& marks = state_ == DrawingEllipses ? ellipses_ : rectangles_;
      currentLocation_ = point;
      if (!marks.empty()) marks.back() = currentRect();
      break;
    }
    default:
      break;
  }
  return Action::None;
}

VQCaptureLogic::Action VQCaptureLogic::release(const QPointF& point) {
  switch (state_) {
    case Choosing: {
      currentLocation_ = point;
      qInfo().noquote() << "stop position:" << pointText(point);
      const QRectF spanned = currentRect();
      // A drag that is flat in either direction counts as a click and keeps the window highlighted
      // before it, so a 200 x 0 drag selects that window too.
      if (spanned.width() < 0.1 || spanned.height() < 0.1) {
        qInfo().noquote() << "capture app window";
      } else {
        qInfo().noquote() << "capture mouse drag";
        captureWindowRect_ = spanned;
      }
      selectionDone();
      break;
    }
    case Moving:
      selectionDone();
      break;
    case Resizing:
      // A handle dragged past the opposite edge leaves a negative size; from here on the
      // selection is the same area with a positive one, so its handles are where they look.
      captureWindowRect_ = normalised(captureWindowRect_);
      selectionDone();
      break;
    default:
      break;
  }
  return Action::None;
}

// Common end of choosing, moving and resizing. Showing the selection again replaces whatever the
// drag had drawn, which matters after a click that kept the window.
void VQCaptureLogic::selectionDone() {
  drawDragPoints_ = true;
  show(captureWindowRect_);
  toolbarShown_ = true;
  state_ = Selected;
}

VQCaptureLogic::Action VQCaptureLogic::escape() {
  qInfo().noquote() << "ESC";
  return Action::Hide;
}

VQCaptureLogic::Action VQCaptureLogic::onOK() {
  if (!toolbarShown_) return Action::None;
  qInfo().noquote() << "OK button click";
  // With no area to copy the capture stays open, so the user can choose again.
  return finishRect() ? Action::Finish : Action::None;
}

VQCaptureLogic::Action VQCaptureLogic::onCancel() {
  if (!toolbarShown_) return Action::None;
  qInfo().noquote() << "Cancel button click";
  return Action::Hide;
}

// Hides the handles and leaves the selected state. From here presses only add marks, so the
// selection can't be moved or resized until the next prepare(); the toolbar stays up, so the user
// can still switch tools, confirm or cancel.
void VQCaptureLogic::onEllipse() {
  if (!toolbarShown_) return;
  qInfo().noquote() << "ellipse button click";
  drawDragPoints_ = false;
  state_ = DrawingEllipses;
}

void VQCaptureLogic::onRect() {
  if (!toolbarShown_) return;
  qInfo().noquote() << "rect button click";
  drawDragPoints_ = false;
  state_ = DrawingRectangles;
}

std::optional<QRectF> VQCaptureLogic::finishRect() const {
  // Moving and resizing don't stop at the screen edge, so the cut happens here: x -50 with width
  // 200 becomes x 0 with width 150. The stored selection is not changed.
  const QRectF area = normalised(captureWindowRect_) & QRectF(QPointF(0, 0), screen_);
  if (area.width() <= 0 || area.height() <= 0) return std::nullopt;
  return area;
}

// The first match wins, so the list order decides which of two overlapping windows is taken. With
// no match the previous highlight stays.
void VQCaptureLogic::captureAppScreen(const QPointF& pointer) {
  for (const WindowInfo& w : windowList_) {
    if (w.layer != 0) continue;
    QRectF r = w.bounds;
    // Flips the top-left origin to the lower-left one: on a 1080 high screen, a window at y 100
    // with height 300 gets y 680. moveTop sets the y value and keeps the height.
    r.moveTop(screen_.height() - w.bounds.y() - w.bounds.height());
    if (isPointInRect(pointer, r)) {
      captureWindowRect_ = clipWindowRect(r);
      show(captureWindowRect_);
      return;
    }
  }
}

// The size is reduced before the edge moves, because it is computed from the old negative
// position: x -20 with width 300 becomes x 1 with width 280. The far edges end one unit short of
// the screen, so a window filling 1920 x 1080 from (0, 0) becomes 1919 x 1079.
QRectF VQCaptureLogic::clipWindowRect(QRectF r) const {
  const qreal W = screen_.width(), H = screen_.height();
  if (r.x() < 0) {
    r.setWidth(r.x() + r.width());
    r.moveLeft(1);
  }
  if (r.y() < 0) {
    r.setHeight(r.y() + r.height());
    r.moveTop(1);
  }
  if (r.x() + r.width() >= W) r.setWidth(W - r.x() - 1);
  if (r.y() + r.height() >= H) r.setHeight(H - r.y() - 1);
  return r;
}

// Gives a size of zero or more whichever way the drag went: from (300, 200) to (100, 250) it is x
// 100, y 200, 200 x 50.
QRectF VQCaptureLogic::currentRect() const {
  const qreal x = std::min(startLocation_.x(), currentLocation_.x());
  const qreal y = std::min(startLocation_.y(), currentLocation_.y());
  return QRectF(x, y, std::abs(startLocation_.x() - currentLocation_.x()),
                std::abs(startLocation_.y() - currentLocation_.y()));
}

// The handles are tested before the inside, since part of each circle lies within the selection
// and would otherwise read as a move. Where circles overlap on a tiny selection, the lowest number
// wins.
int VQCaptureLogic::isInDragPoints(const QPointF& point) const {
  if (!hasImage_) return kHandleNone;
  const auto centres = handleCentres(drawingRect_);
  const qreal radius = kHandleSize / 2;
  for (int i = 0; i < 8; ++i) {
    const QPointF d = point - centres[size_t(i)];
    if (d.x() * d.x() + d.y() * d.y() <= radius * radius) return i;
  }
  return isPointInRect(point, normalised(drawingRect_)) ? kHandleInside : kHandleNone;
}

// All four edges count as inside, so a point on the border shared by two windows matches both.
bool VQCaptureLogic::isPointInRect(const QPointF& p, const QRectF& r) {
  return p.x() >= r.x() && p.x() <= r.x() + r.width() && p.y() >= r.y() && p.y() <= r.y() + r.height();
}

// A negative size means the stored corner is the far one: x 100 with width -40 becomes x 60 with
// width 40.
QRectF VQCaptureLogic::normalised(const QRectF& r) {
  qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  return QRectF(x, y, w, h);
}

// The order runs from the lower-left corner up the left side, across the top, down the right side
// and back along the bottom. The resize cases in drag() rely on these numbers, so both must change
// together.
std::array<QPointF, 8> VQCaptureLogic::handleCentres(const QRectF& r) {
  const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
  return {QPointF(x, y),         QPointF(x, y + h / 2),     QPointF(x, y + h), QPointF(x + w / 2, y + h),
          QPointF(x + w, y + h), QPointF(x + w, y + h / 2), QPointF(x + w, y), QPointF(x + w / 2, y)};
}

QRectF VQCaptureLogic::handleSquare(const QPointF& c) {
  return QRectF(c.x() - kHandleSize / 2, c.y() - kHandleSize / 2, kHandleSize, kHandleSize);
}

// y grows upwards, so subtracting 32 places the backing's lower edge below the selection; the
// clamps keep it from leaving the screen at the left or the bottom.
QRectF VQCaptureLogic::toolbarBacking(const QRectF& s) {
  return QRectF(std::max<qreal>(0, s.x() + s.width() - 128), std::max<qreal>(0, s.y() - 32), 228, 132);
}

// The least x of 96 leaves room for the three buttons to the left of OK: a selection ending at x
// 60 would give 28, but OK goes to 96 and the last button to 0.
QPointF VQCaptureLogic::okButtonOrigin(const QRectF& s) {
  return QPointF(std::max<qreal>(3 * kButtonSize, s.x() + s.width() - kButtonSize), std::max<qreal>(0, s.y() - 32));
}

void VQCaptureLogic::show(const QRectF& rect) {
  hasImage_ = true;
  drawingRect_ = rect;
}
