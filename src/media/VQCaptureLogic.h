#pragma once
// The rules of the screen capture without any widget: the selection state machine, hit tests,
// clipping, handle and toolbar placement and the marks. The capture window feeds it mouse and key
// events and draws what it holds.
//
// Coordinates are those of the main screen with the origin at its lower-left corner and y growing
// upwards; the window turns Qt's top-left coordinates into these (toLogic / toQt). A rectangle is
// (x, y, width, height) with (x, y) its lower-left corner; width and height may become negative
// while a handle is dragged past the opposite edge.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class VQCaptureLogic {
 public:
  enum State {
    Created = 0,
    Choosing = 1,
    Selected = 2,
    Moving = 3,
    Resizing = 4,
    DrawingEllipses = 5,
    DrawingRectangles = 6,
  };
  // What the window has to do after an event.
  enum class Action { None, Finish, Hide };

  // One on-screen window at the capture start: bounds with a top-left origin, as the window
  // server reports them, and its layer (0 for ordinary application windows).
  struct WindowInfo {
    QRectF bounds;
    int layer = 0;
  };

  static constexpr int kMaxMarks = 32;
  static constexpr qreal kHandleSize = 6;
  static constexpr qreal kButtonSize = 32;
  static constexpr int kHandleInside = 8;
  static constexpr int kHandleNone = -1;

  // A new capture: the screen's size, the window list (front to back) and where the pointer is.
  void prepare(const QSizeF& screenSize, std::vector<WindowInfo> windowList, const QPointF& pointer);

  // Mouse and key events, in logic coordinates.
  Action pointerMoved(const QPointF& point);
  Action press(const QPointF& point, int clickCount);
  Action drag(const QPointF& point);
  Action release(const QPointF& point);
  Action escape();

  // Toolbar buttons; they act only while a toolbar is shown.
  Action onOK();
  Action onCancel();
  void onEllipse();
  void onRect();

  // The area OK copies: the selection with a positive size, cut to the screen; nothing when no
  // area is left.
  std::optional<QRectF> finishRect() const;

  // Highlights the first layer-0 window of the list under the point.
  void captureAppScreen(const QPointF& pointer);
  // Keeps a rectangle inside the screen.
  QRectF clipWindowRect(QRectF rect) const;
  // The rectangle spanned by startLocation and currentLocation.
  QRectF currentRect() const;
  // 0 to 7 the handle whose circle holds the point, 8 inside the drawn selection, -1 nothing.
  int isInDragPoints(const QPointF& point) const;

  static bool isPointInRect(const QPointF& point, const QRectF& rect);
  // The same area with a positive width and height.
  static QRectF normalised(const QRectF& rect);
  // The centres of the eight handles of a selection, numbered as the handle numbers.
  static std::array<QPointF, 8> handleCentres(const QRectF& rect);
  // The 6 x 6 square of a handle.
  static QRectF handleSquare(const QPointF& centre);
  // The toolbar of a selection: the backing's frame and the OK button's origin; the cancel,
  // ellipse and rectangle buttons follow 32, 64 and 96 to the left of OK.
  static QRectF toolbarBacking(const QRectF& selection);
  static QPointF okButtonOrigin(const QRectF& selection);

  State captureState() const { return state_; }
  QPointF startLocation() const { return startLocation_; }
  QPointF currentLocation() const { return currentLocation_; }
  QRectF captureWindowRect() const { return captureWindowRect_; }
  int dragDirection() const { return dragDirection_; }
  QSizeF screenSize() const { return screen_; }
  const std::vector<WindowInfo>& windowList() const { return windowList_; }

  // What the overlay shows: whether it shows the screenshot in a selection at all, the selection
  // as drawn, whether the handles are drawn, the marks and whether a toolbar is up.
  bool hasImage() const { return hasImage_; }
  QRectF drawingRect() const { return drawingRect_; }
  bool drawDragPoints() const { return drawDragPoints_; }
  const std::vector<QRectF>& ellipseRects() const { return ellipses_; }
  const std::vector<QRectF>& rectangleRects() const { return rectangles_; }
  bool toolbarShown() const { return toolbarShown_; }

 private:
  void show(const QRectF& rect);
  void selectionDone();
  void addMark(std::vector<QRectF>& marks, const char* logLine);

  State state_ = Created;
  QSizeF screen_;
  std::vector<WindowInfo> windowList_;
  QPointF startLocation_;
  QPointF currentLocation_;
  QRectF captureWindowRect_;
  int dragDirection_ = kHandleNone;
  bool hasImage_ = false;
  QRectF drawingRect_;
  bool drawDragPoints_ = false;
  bool toolbarShown_ = false;
  std::vector<QRectF> ellipses_;
  std::vector<QRectF> rectangles_;
};
