/*
 * Turns pointer events into a selection and a list of marks. A first release leads from choosing
 * to selected; from there a press on a handle or inside starts resizing or moving, and the release
 * returns to selected. The two toolbar calls enter the drawing states, which no pointer event
 * leaves. selection_ is what gets finished and shown_ is what the overlay paints; they differ
 * while a drag is choosing or resizing. The caller has to carry out each returned Effect.
 */
#include "CaptureLogic.h"

#include <QDebug>

void CaptureLogic::start(const QSizeF& screen, const QList<QRectF>& windows) {
  state_ = kChoosing;
  screen_ = screen;
  windows_ = windows;
  handlesShown_ = false;
  dragDirection_ = kNothing;
  ellipses_.clear();
  rectangles_.clear();
  shown_ = selection_;
}

bool CaptureLogic::isPointInRect(const QPointF& p, const QRectF& r) {
  return p.x() >= r.left() && p.x() <= r.left() + r.width() && p.y() >= r.top() && p.y() <= r.top() + r.height();
}

QRectF CaptureLogic::spanned(const QPointF& a, const QPointF& b) {
  return QRectF(qMin(a.x(), b.x()), qMin(a.y(), b.y()), qAbs(a.x() - b.x()), qAbs(a.y() - b.y()));
}

QRectF CaptureLogic::clipWindowRect(QRectF r) const {
  const double W = screen_.width();
  const double H = screen_.height();
  // The width is cut before the move because moveLeft() keeps it: x -50 with width 300 becomes
  // width 250, then x 1.
  if (r.x() < 0) {
    r.setWidth(r.x() + r.width());
    r.moveLeft(1);
  }
  if (r.y() < 0) {
    r.setHeight(r.y() + r.height());
    r.moveTop(1);
  }
  // Leaves the right edge one unit inside the screen: at screen width 1000, x 900 with width 200
  // gets width 99 and ends at 999.
  if (r.x() + r.width() >= W) r.setWidth(W - r.x() - 1);
  if (r.y() + r.height() >= H) r.setHeight(H - r.y() - 1);
  return r;
}

QPointF CaptureLogic::handleCentre(const QRectF& r, int handle) {
  const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  switch (handle) {
    case 0: return {x, y + h};
    case 1: return {x, y + h / 2};
    case 2: return {x, y};
    case 3: return {x + w / 2, y};
    case 4: return {x + w, y};
    case 5: return {x + w, y + h / 2};
    case 6: return {x + w, y + h};
    default: return {x + w / 2, y + h};
  }
}

QRectF CaptureLogic::handleRect(const QRectF& r, int handle) {
  const QPointF c = handleCentre(r, handle);
  return QRectF(c.x() - kHandleSide / 2.0, c.y() - kHandleSide / 2.0, kHandleSide, kHandleSide);
}

// Handles are tried before the inside, since half of each circle's reach lies over or beside the
// selection's edge. Where circles overlap on a tiny selection, the lowest number wins.
int CaptureLogic::hitTest(const QRectF& selection, const QPointF& p) {
  for (int i = 0; i < 8; ++i) {
    const QPointF c = handleCentre(selection, i);
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    // Compares squares with a radius of 3: an offset of (2, 2) gives 8 and hits, (3, 1) gives 10
    // and misses.
    if (dx * dx + dy * dy <= (kHandleSide / 2.0) * (kHandleSide / 2.0)) return i;
  }
  return isPointInRect(p, selection.normalized()) ? kInside : kNothing;
}

// Moving the left or top edge shifts the origin and takes the same amount off the size, so the
// opposite edge stays put. Handle 2 dragged by (10, 5) turns (100, 100, 50, 40) into (110, 105,
// 40, 35). The size may go negative; the handle then keeps its meaning for the rest of the drag.
QRectF CaptureLogic::resized(QRectF r, int handle, double dx, double dy) {
  double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  const bool left = handle == 0 || handle == 1 || handle == 2;
  const bool right = handle == 4 || handle == 5 || handle == 6;
  const bool top = handle == 2 || handle == 3 || handle == 4;
  const bool bottom = handle == 0 || handle == 6 || handle == 7;
  if (left) {
    x += dx;
    w -= dx;
  }
  if (right) w += dx;
  if (top) {
    y += dy;
    h -= dy;
  }
  if (bottom) h += dy;
  return QRectF(x, y, w, h);
}

QPointF CaptureLogic::okButtonOrigin() const {
  const QRectF s = selection_.normalized();
  // At least 96, which leaves room for three buttons to the left of OK.
  const double x = qMax(3.0 * kButtonSide, s.x() + s.width() - kButtonSide);
  // On a screen 800 high, a selection ending at 790 puts the toolbar at 768, over the selection.
  const double y = qMax(0.0, qMin(screen_.height() - kButtonSide, s.y() + s.height()));
  return {x, y};
}

QRectF CaptureLogic::toolbarRect() const {
  const QPointF ok = okButtonOrigin();
  return QRectF(ok.x() - 3 * kButtonSide, ok.y(), 4 * kButtonSide, kButtonSide);
}

bool CaptureLogic::canFinish() const {
  const QRectF s = selection_.normalized();
  return s.width() > 0 && s.height() > 0;
}

void CaptureLogic::select(const QRectF& r) {
  selection_ = r;
  shown_ = r;
}

CaptureLogic::Effect CaptureLogic::mouseMoved(const QPointF& p) {
  if (state_ != kChoosing) return {};
  // The first hit is the frontmost window. With no hit the earlier selection stays.
  for (const QRectF& w : windows_) {
    if (isPointInRect(p, w)) {
      select(clipWindowRect(w));
      break;
    }
  }
  return {};
}

CaptureLogic::Effect CaptureLogic::mouseDown(const QPointF& p, int clickCount) {
  Effect e;
  // The state is left alone here; whether the selection can be finished is for the caller to
  // check.
  if (clickCount == 2) {
    e.finish = true;
    return e;
  }
  qInfo().noquote() << QStringLiteral("start position: (%1, %2)").arg(p.x()).arg(p.y());
  switch (state_) {
    case kChoosing:
      startLocation_ = p;
      break;
    case kSelected:
      startLocation_ = p;
      dragDirection_ = hitTest(selection_, p);
      qInfo().noquote() << QStringLiteral("drag direction: %1").arg(dragDirection_);
      if (dragDirection_ != kNothing) e.hideToolbar = true;
      // kInside is 8, so it must be tested before the >= 0 test meant for handles 0 to 7.
      if (dragDirection_ == kInside) state_ = kMoving;
      else if (dragDirection_ >= 0) state_ = kResizing;
      break;
    case kEllipses:
      startLocation_ = p;
      if (ellipses_.size() < kMaxMarks) ellipses_.push_back(QRectF());
      qInfo().noquote() << "start draw ellipse";
      break;
    case kRectangles:
      startLocation_ = p;
      if (rectangles_.size() < kMaxMarks) rectangles_.push_back(QRectF());
      qInfo().noquote() << "start draw rect";
      break;
    default:
      break;
  }
  return e;
}

CaptureLogic::Effect CaptureLogic::mouseDragged(const QPointF& p) {
  switch (state_) {
    case kChoosing:
      currentLocation_ = p;
      shown_ = spanned(startLocation_, currentLocation_);
      break;
    case kMoving:
      currentLocation_ = p;
      selection_.translate(p - startLocation_);
      shown_ = selection_;
      // Each event adds only the step since the last one: 10, 14, 17 moves by 4, then 3. With a
      // fixed start the second step would add 7.
      startLocation_ = currentLocation_;
      break;
    case kResizing:
      currentLocation_ = p;
      selection_ = resized(selection_, dragDirection_, p.x() - startLocation_.x(), p.y() - startLocation_.y());
      shown_ = selection_.normalized();
      startLocation_ = currentLocation_;
      break;
    case kEllipses:
      // The start stays at the press point here, so the mark is always spanned from there.
      if (!ellipses_.isEmpty()) ellipses_.back() = spanned(startLocation_, p);
      break;
    case kRectangles:
      if (!rectangles_.isEmpty()) rectangles_.back() = spanned(startLocation_, p);
      break;
    default:
      break;
  }
  return {};
}

CaptureLogic::Effect CaptureLogic::mouseUp(const QPointF& p) {
  Effect e;
  qInfo().noquote() << QStringLiteral("stop position: (%1, %2)").arg(p.x()).arg(p.y());
  switch (state_) {
    case kChoosing: {
      currentLocation_ = p;
      const QRectF dragged = spanned(startLocation_, currentLocation_);
      // Too small in either direction counts as a click and keeps the window that mouseMoved()
      // selected; select() below then puts shown_ back from the tiny dragged rectangle.
      if (dragged.width() < kMinSpan || dragged.height() < kMinSpan) {
        qInfo().noquote() << "capture app window";
      } else {
        selection_ = dragged;
        qInfo().noquote() << "capture mouse drag";
      }
      select(selection_);
      handlesShown_ = true;
      state_ = kSelected;
      e.showToolbar = true;
      break;
    }
    case kMoving:
    case kResizing:
      // A handle dragged past the opposite edge leaves a selection the right way round.
      select(selection_.normalized());
      handlesShown_ = true;
      state_ = kSelected;
      e.showToolbar = true;
      break;
    default:
      break;
  }
  return e;
}

void CaptureLogic::onEllipse() {
  qInfo().noquote() << "ellipse button click";
  handlesShown_ = false;
  state_ = kEllipses;
}

void CaptureLogic::onRect() {
  qInfo().noquote() << "rect button click";
  handlesShown_ = false;
  state_ = kRectangles;
}
