#pragma once
// The rules of the screen capture, without any widget: the selection's state machine, the hit test
// of its eight handles, moving and resizing, keeping a window's rectangle on the screen, the
// toolbar's place and the red marks. Coordinates are the screen's, origin at the top left, y down.
//
// Handles, by place on the selection (x, y, w, h):
//   0 bottom-left (x, y+h)   1 left (x, y+h/2)    2 top-left (x, y)       3 top (x+w/2, y)
//   4 top-right (x+w, y)     5 right (x+w, y+h/2) 6 bottom-right (x+w, y+h) 7 bottom (x+w/2, y+h)
//
// A selection without area is never finished: a resize past the opposite edge is normalised when
// the drag ends, and OK does nothing while the selection has no area.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

class CaptureLogic {
 public:
  enum State {
    kCreated = 0,
    kChoosing = 1,
    kSelected = 2,
    kMoving = 3,
    kResizing = 4,
    kEllipses = 5,
    kRectangles = 6,
  };
  enum Hit { kNothing = -1, kInside = 8 };
  static constexpr int kMaxMarks = 32;
  static constexpr int kHandleSide = 6;
  static constexpr int kButtonSide = 32;
  static constexpr double kMinSpan = 0.1;

  // What a press, drag or release asks the window to do besides redrawing.
  struct Effect {
    bool showToolbar = false;
    bool hideToolbar = false;
    bool finish = false;
  };

  // A new capture over a screen of that size, with the on-screen windows front to back (only
  // windows of layer 0 count; the caller leaves out our own).
  void start(const QSizeF& screen, const QList<QRectF>& windows);
  const QList<QRectF>& windows() const { return windows_; }

  // ---- pointer ----
  Effect mouseMoved(const QPointF& p);
  Effect mouseDown(const QPointF& p, int clickCount);
  Effect mouseDragged(const QPointF& p);
  Effect mouseUp(const QPointF& p);
  // ---- toolbar ----
  void onEllipse();
  void onRect();
  // True when the selection has an area, so OK may finish.
  bool canFinish() const;

  // ---- rules, usable on their own ----
  QRectF clipWindowRect(QRectF r) const;
  static bool isPointInRect(const QPointF& p, const QRectF& r);  // edges included
  static QRectF spanned(const QPointF& a, const QPointF& b);
  static QPointF handleCentre(const QRectF& r, int handle);
  static QRectF handleRect(const QRectF& r, int handle);
  // The handle (0-7) whose circle holds p, else kInside inside the selection, else kNothing.
  static int hitTest(const QRectF& selection, const QPointF& p);
  static QRectF resized(QRectF r, int handle, double dx, double dy);
  // The toolbar below the selection's lower-right corner, kept on the screen: OK's origin; the
  // other buttons stand to its left one button apart.
  QPointF okButtonOrigin() const;
  QRectF toolbarRect() const;  // the backing behind the four buttons

  State state() const { return state_; }
  QRectF selection() const { return selection_; }
  // What the overlay shows right now (the dragged rectangle while choosing).
  QRectF shownRect() const { return shown_; }
  bool handlesShown() const { return handlesShown_; }
  int dragDirection() const { return dragDirection_; }
  const QVector<QRectF>& ellipses() const { return ellipses_; }
  const QVector<QRectF>& rectangles() const { return rectangles_; }
  QSizeF screen() const { return screen_; }

 private:
  void select(const QRectF& r);

  State state_ = kCreated;
  QSizeF screen_;
  QList<QRectF> windows_;
  QRectF selection_;
  QRectF shown_;
  QPointF startLocation_;
  QPointF currentLocation_;
  int dragDirection_ = kNothing;
  bool handlesShown_ = false;
  QVector<QRectF> ellipses_;
  QVector<QRectF> rectangles_;
};
