// The capture's rules on their own, as tables: clipping at the screen edges, the click-or-drag
// threshold, the toolbar at the screen edges, the mark limit, handles and the hit-test order.

#include <gtest/gtest.h>

#include "VQCaptureLogic.h"

namespace {
using L = VQCaptureLogic;
// Selections and pointer positions in these tests have their origin at the bottom left, so y 900
// is the top edge of this screen. Window lists are the exception: their bounds count from the top.
const QSizeF kScreen(1280, 900);

// A logic prepared over the test screen with a window list and the pointer somewhere empty.
L prepared(std::vector<L::WindowInfo> windows = {}, QPointF pointer = QPointF(-50, -50)) {
  // The default pointer lies off the screen, so no window is highlighted and the selection of a
  // fresh logic stays the zero rectangle.
  L logic;
  logic.prepare(kScreen, std::move(windows), pointer);
  return logic;
}

// Drags out a rectangle in the choosing state and releases: state Selected.
void dragOut(L& logic, QPointF from, QPointF to) {
  // The stop halfway makes the selection grow in two steps. With from equal to to, the same calls
  // make a plain click.
  logic.press(from, 1);
  logic.drag((from + to) / 2);
  logic.drag(to);
  logic.release(to);
}

std::string text(const QRectF& r) {
  // Comparing text makes failures readable, and Qt's default of six significant digits hides
  // rounding errors in the last bits.
  return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
}  // namespace

TEST(CaptureLogic, ClipsRectanglesAtTheScreenEdges) {
  const L logic = prepared();
  struct Case {
    const char* what;
    QRectF in, out;
  } cases[] = {
      {"inside stays", {100, 100, 200, 150}, {100, 100, 200, 150}},
      {"left of 0 starts at 1 and loses the part left of 0", {-30, 100, 200, 150}, {1, 100, 170, 150}},
      {"below 0 starts at 1 and loses the part below 0", {100, -40, 200, 150}, {100, 1, 200, 110}},
      {"reaching the right edge ends one short", {1100, 100, 180, 150}, {1100, 100, 179, 150}},
      {"past the right edge ends one short", {1100, 100, 400, 150}, {1100, 100, 179, 150}},
      {"reaching the top edge ends one short", {100, 800, 200, 100}, {100, 800, 200, 99}},
      {"the whole screen", {0, 0, 1280, 900}, {0, 0, 1279, 899}},
      {"larger than the screen on every side", {-10, -10, 1300, 920}, {1, 1, 1278, 898}},
  };
  // The near edges are cut before the far ones. For x -10 and width 1300, the left cut gives x 1
  // and width 1290; that would end at 1291, so the width becomes 1278 to end at 1279. An edge at
  // exactly 0 is not moved to 1.
  for (const Case& c : cases) EXPECT_EQ(text(logic.clipWindowRect(c.in)), text(c.out)) << c.what;
}

TEST(CaptureLogic, PointerHighlightsTheFrontmostOrdinaryWindowInBottomLeftCoordinates) {
  // Bounds from the window server have a top-left origin: y 100, height 200 is 600..800 from below.
  const std::vector<L::WindowInfo> windows = {
      {{50, 50, 100, 100}, 1},     // a menu above everything: not an ordinary window
      {{0, 100, 400, 200}, 0},     // frontmost ordinary window
      {{200, 150, 600, 400}, 0},   // behind it
      {{-100, 700, 300, 150}, 0},  // partly off the left edge
  };
  // The point lies in both the front window and the one behind it, and the earlier entry wins.
  // prepare() already highlights, without waiting for the pointer to move.
  L logic = prepared(windows, QPointF(300, 700));
  EXPECT_EQ(logic.captureState(), L::Choosing);
  EXPECT_EQ(text(logic.captureWindowRect()), text({0, 600, 400, 200}));
  EXPECT_TRUE(logic.hasImage());

  struct Case {
    const char* what;
    QPointF pointer;
    QRectF selection;
  } cases[] = {
      {"the menu's area falls to the window below it", {100, 800}, {0, 600, 400, 200}},
      {"the edge of a window counts as inside", {400, 600}, {0, 600, 400, 200}},
      {"the window behind", {700, 500}, {200, 350, 600, 400}},
      {"off the left edge: from x 1, width less the hidden part", {50, 100}, {1, 50, 200, 150}},
      {"no window: the selection stays", {1200, 880}, {1, 50, 200, 150}},
  };
  // The rows share one logic and depend on their order: the last one expects the selection left by
  // the row before. Bounds are flipped as 900 - top - height, so the window behind gets y 900 -
  // 150 - 400 = 350.
  for (const Case& c : cases) {
    logic.pointerMoved(c.pointer);
    EXPECT_EQ(text(logic.captureWindowRect()), text(c.selection)) << c.what;
  }
}

// Either side below 0.1 makes the gesture a click, however long the other side is: 0.09 by 100
// still keeps the window. The row for exactly 0.1 starts at x 0 because 200.1 - 200 comes out
// slightly below 0.1 in floating point.
TEST(CaptureLogic, ReleaseBelowTheThresholdKeepsTheHighlightedWindow) {
  const std::vector<L::WindowInfo> windows = {{{100, 100, 300, 300}, 0}};
  struct Case {
    const char* what;
    QPointF from, to;
    QRectF selection;
  } cases[] = {
      {"a click", {200, 600}, {200, 600}, {100, 500, 300, 300}},
      {"width 0.09", {200, 600}, {200.09, 700}, {100, 500, 300, 300}},
      {"height 0.05", {200, 600}, {300, 600.05}, {100, 500, 300, 300}},
      {"a width of exactly 0.1 is a dragged rectangle", {0, 600}, {0.1, 600.5}, {0, 600, 0.1, 0.5}},
      {"dragged up and left", {300, 700}, {150, 550}, {150, 550, 150, 150}},
  };
  for (const Case& c : cases) {
    // The pointer starts over the window, so there is a highlighted rectangle to fall back on. Its
    // y is 900 - 100 - 300 = 500.
    L logic = prepared(windows, QPointF(200, 600));
    dragOut(logic, c.from, c.to);
    EXPECT_EQ(logic.captureState(), L::Selected) << c.what;
    EXPECT_NEAR(logic.captureWindowRect().x(), c.selection.x(), 1e-9) << c.what;
    EXPECT_NEAR(logic.captureWindowRect().y(), c.selection.y(), 1e-9) << c.what;
    EXPECT_NEAR(logic.captureWindowRect().width(), c.selection.width(), 1e-9) << c.what;
    EXPECT_NEAR(logic.captureWindowRect().height(), c.selection.height(), 1e-9) << c.what;
    EXPECT_TRUE(logic.drawDragPoints()) << c.what;
    EXPECT_TRUE(logic.toolbarShown()) << c.what;
  }
}

TEST(CaptureLogic, ToolbarStaysOnScreenAtTheLeftAndBottomEdges) {
  struct Case {
    const char* what;
    QRectF selection;
    QRectF backing;
    QPointF ok;
  } cases[] = {
      {"room everywhere: under the lower-right corner", {300, 400, 200, 100}, {372, 368, 228, 132}, {468, 368}},
      {"right edge at x 100: OK at 96, backing at 0", {20, 400, 80, 100}, {0, 368, 228, 132}, {96, 368}},
      {"bottom edge at y 10: toolbar at y 0", {300, 10, 200, 100}, {372, 0, 228, 132}, {468, 0}},
      {"both", {0, 0, 50, 50}, {0, 0, 228, 132}, {96, 0}},
  };
  // OK sits 32 left of the selection's right edge and 32 below its bottom, but never left of 96 or
  // below 0. A right edge at 500 gives 468, while one at 100 would give 68 and is held at 96. The
  // backing starts 96 left of OK.
  for (const Case& c : cases) {
    EXPECT_EQ(text(L::toolbarBacking(c.selection)), text(c.backing)) << c.what;
    EXPECT_EQ(L::okButtonOrigin(c.selection), c.ok) << c.what;
    // The rectangle button, 96 left of OK, never leaves the screen on the left.
    EXPECT_GE(L::okButtonOrigin(c.selection).x() - 96, 0) << c.what;
  }
}

// Handles count from the bottom-left corner up the left side, across the top, down the right side
// and back along the bottom. 8 stands for the inside and -1 for a miss.
TEST(CaptureLogic, HandlesAreHitBeforeTheInsideAndInNumberOrder) {
  L logic = prepared();
  dragOut(logic, {100, 100}, {300, 200});  // x 100..300, y 100..200
  struct Case {
    const char* what;
    QPointF point;
    int hit;
  } cases[] = {
      {"bottom-left", {100, 100}, 0},   {"left middle", {101, 152}, 1},  {"top-left", {98, 200}, 2},
      {"top middle", {200, 202}, 3},    {"top-right", {300, 200}, 4},    {"right middle", {303, 150}, 5},
      {"bottom-right", {302, 98}, 6},   {"bottom middle", {200, 100}, 7}, {"inside", {150, 150}, 8},
      {"on the outline between handles", {150, 100}, 8},
      {"outside but in a handle's square corner", {297.3, 97.3}, -1},
      {"outside", {400, 400}, -1},
  };
  // The hit area is round. A point 3 to the right of a handle hits, but one 2.7 away in both
  // directions is about 3.8 from the centre and misses.
  for (const Case& c : cases) EXPECT_EQ(logic.isInDragPoints(c.point), c.hit) << c.what;

  // A selection with no area has all eight handles on one point: the lowest number wins.
  L tiny = prepared();
  // A side of 0.2 passes the 0.1 threshold, so this is a dragged selection and not a click.
  dragOut(tiny, {600, 600}, {600.2, 600.2});
  EXPECT_EQ(tiny.isInDragPoints({600.1, 600.1}), 0);
}

TEST(CaptureLogic, PressesChooseMovingOrResizingAndRemoveTheToolbar) {
  struct Case {
    const char* what;
    QPointF press;
    L::State state;
    bool toolbar;
  } cases[] = {
      {"inside moves", {150, 150}, L::Moving, false},
      {"a handle resizes", {300, 200}, L::Resizing, false},
      {"outside does nothing", {600, 600}, L::Selected, true},
  };
  for (const Case& c : cases) {
    L logic = prepared();
    dragOut(logic, {100, 100}, {300, 200});
    // The press alone changes the state and hides the toolbar, before any drag. A press outside
    // must not start a new selection, which would lose the one already made.
    logic.press(c.press, 1);
    EXPECT_EQ(logic.captureState(), c.state) << c.what;
    EXPECT_EQ(logic.toolbarShown(), c.toolbar) << c.what;
  }
}

// Each drag adds the step from the previous pointer position: (+10, -10), then (-120, -10), which
// takes the corner from (100, 100) to (-10, 80). The move itself is not clipped. finishRect() then
// cuts at x 0, not at 1 as clipWindowRect() does, and the width drops from 200 to 190.
TEST(CaptureLogic, MovingFollowsEachDragStepAndMayLeaveTheScreen) {
  L logic = prepared();
  dragOut(logic, {100, 100}, {300, 200});
  logic.press({150, 150}, 1);
  logic.drag({160, 140});
  logic.drag({40, 130});
  EXPECT_EQ(text(logic.captureWindowRect()), text({-10, 80, 200, 100}));
  EXPECT_EQ(text(logic.drawingRect()), text({-10, 80, 200, 100}));
  logic.release({40, 130});
  EXPECT_EQ(logic.captureState(), L::Selected);
  EXPECT_TRUE(logic.toolbarShown());
  // Only the part on the screen can be copied.
  EXPECT_EQ(text(*logic.finishRect()), text({0, 80, 190, 100}));
}

TEST(CaptureLogic, EachHandleResizesItsOwnEdges) {
  const QRectF start(100, 100, 200, 100);
  // Ten to the right and twenty down, since y grows upwards. A handle on the top edge therefore
  // lowers the height to 80, and one on the bottom edge raises it to 120.
  const QPointF delta(10, -20);
  struct Case {
    int handle;
    QRectF result;
  } cases[] = {
      {0, {110, 80, 190, 120}}, {1, {110, 100, 190, 100}}, {2, {110, 100, 190, 80}}, {3, {100, 100, 200, 80}},
      {4, {100, 100, 210, 80}}, {5, {100, 100, 210, 100}}, {6, {100, 80, 210, 120}}, {7, {100, 80, 200, 120}},
  };
  for (const Case& c : cases) {
    L logic = prepared();
    // QRectF names its corners for y growing downwards, so its topLeft() is the lower-left corner
    // on this screen.
    dragOut(logic, start.topLeft(), start.bottomRight());
    // handleCentres() is indexed by handle number. Pressing exactly on a centre lets the edge move
    // by delta with no offset.
    const QPointF handle = L::handleCentres(start)[size_t(c.handle)];
    logic.press(handle, 1);
    // If another handle took the press, the rectangle below would be wrong for a misleading
    // reason, so the test stops here.
    ASSERT_EQ(logic.dragDirection(), c.handle);
    logic.drag(handle + delta);
    EXPECT_EQ(text(logic.captureWindowRect()), text(c.result)) << "handle " << c.handle;
  }
}

TEST(CaptureLogic, LeftHandlePastTheRightEdgeGivesANegativeWidthUntilReleased) {
  L logic = prepared();
  dragOut(logic, {100, 100}, {300, 200});
  logic.press({100, 150}, 1);
  ASSERT_EQ(logic.captureState(), L::Resizing);
  logic.drag({250, 150});
  logic.drag({400, 150});
  // The right edge stays at 300 while the left one follows the pointer to 400, so the width is 300
  // - 400 = -100. The edges are not swapped during the drag.
  EXPECT_EQ(text(logic.captureWindowRect()), text({400, 100, -100, 100}));
  // Released, it is the same area with a positive width, and its handles are where they are drawn.
  logic.release({400, 150});
  EXPECT_EQ(text(logic.captureWindowRect()), text({300, 100, 100, 100}));
  // The former right edge is now the left one, so its lower end answers as handle 0, the
  // bottom-left corner.
  EXPECT_EQ(logic.isInDragPoints({300, 100}), 0);
  EXPECT_EQ(text(*logic.finishRect()), text({300, 100, 100, 100}));
}

TEST(CaptureLogic, SelectionWithNoAreaKeepsTheCaptureOpen) {
  struct Case {
    const char* what;
    std::vector<L::WindowInfo> windows;
    QPointF handleFrom, handleTo;
  } cases[] = {
      {"the zero rectangle: a click on no window", {}, {}, {}},
      {"a left handle dragged onto the right edge", {{{100, 100, 300, 300}, 0}}, {100, 650}, {400, 650}},
  };
  for (const Case& c : cases) {
    L logic = prepared(c.windows, QPointF(-300, 700));
    dragOut(logic, {-300, 700}, {-300, 700});
    if (c.handleFrom != c.handleTo) {
      dragOut(logic, {200, 650}, {200, 650});
      logic.press(c.handleFrom, 1);
      logic.drag(c.handleTo);
      logic.release(c.handleTo);
    }
    // The toolbar shows even for an empty selection, so its buttons can be pressed and have to
    // cope with having nothing to copy.
    ASSERT_TRUE(logic.toolbarShown()) << c.what;
    EXPECT_FALSE(logic.finishRect()) << c.what;
    EXPECT_EQ(logic.onOK(), L::Action::None) << c.what;
    // The second argument is the click count. A double click acts like OK and is refused in the
    // same way, while Cancel still closes the capture.
    EXPECT_EQ(logic.press({10, 10}, 2), L::Action::None) << c.what;
    EXPECT_EQ(logic.onCancel(), L::Action::Hide) << c.what;
  }
}

TEST(CaptureLogic, ThirtyThirdMarkIsRefusedAndTheDragReshapesTheThirtySecond) {
  for (bool ellipses : {true, false}) {
    L logic = prepared();
    dragOut(logic, {100, 100}, {600, 600});
    ellipses ? logic.onEllipse() : logic.onRect();
    EXPECT_EQ(logic.captureState(), ellipses ? L::DrawingEllipses : L::DrawingRectangles);
    EXPECT_FALSE(logic.drawDragPoints());
    // Press i starts a mark at x 110 + i. The 32nd mark, at index 31, is first drawn from 141. The
    // 33rd press adds no mark but still sets the point that the next drag measures from, so that
    // mark ends up at 142.
    for (int i = 0; i < 33; ++i) {
      logic.press({110.0 + i, 110}, 1);
      logic.drag({130.0 + i, 150});
      logic.release({130.0 + i, 150});
    }
    // Naming the two lists by role lets the same checks run for both kinds and shows that no mark
    // lands in the other list.
    const auto& marks = ellipses ? logic.ellipseRects() : logic.rectangleRects();
    const auto& others = ellipses ? logic.rectangleRects() : logic.ellipseRects();
    ASSERT_EQ(marks.size(), 32u);
    EXPECT_TRUE(others.empty());
    EXPECT_EQ(text(marks[30]), text({140, 110, 20, 40}));
    // The 33rd press added nothing, so its drag reshaped the 32nd mark.
    EXPECT_EQ(text(marks[31]), text({142, 110, 20, 40}));
    // Drawing modes keep the selection where it is.
    EXPECT_EQ(text(logic.captureWindowRect()), text({100, 100, 500, 500}));
  }
}

TEST(CaptureLogic, MarksOfBothKindsAndTheModeSwitch) {
  L logic = prepared();
  dragOut(logic, {100, 100}, {600, 600});
  logic.onRect();
  logic.drag({300, 300});  // a drag before any press has no mark to reshape
  EXPECT_TRUE(logic.rectangleRects().empty());
  logic.press({200, 200}, 1);
  // The press appends the mark at once as a zero rectangle, and the first drag gives it its shape.
  // From (200, 200) to (150, 260) that is (150, 200, 50, 60), with positive sides although the
  // drag went left.
  EXPECT_EQ(text(logic.rectangleRects().at(0)), text({}));
  logic.drag({150, 260});
  // The mode changes without a release. The rectangle keeps its shape, and the next drag reshapes
  // the new ellipse.
  logic.onEllipse();
  logic.press({400, 400}, 1);
  logic.drag({450, 420});
  EXPECT_EQ(text(logic.rectangleRects().at(0)), text({150, 200, 50, 60}));
  EXPECT_EQ(text(logic.ellipseRects().at(0)), text({400, 400, 50, 20}));
  // A double click finishes from a drawing mode too.
  EXPECT_EQ(logic.press({420, 410}, 2), L::Action::Finish);
  // Finish is an answer for the caller to act on; the logic still responds to Escape afterwards.
  EXPECT_EQ(logic.escape(), L::Action::Hide);
}

TEST(CaptureLogic, ANewCaptureKeepsTheSelectionButDropsMarksHandlesAndToolbar) {
  L logic = prepared();
  dragOut(logic, {100, 100}, {300, 200});
  logic.onEllipse();
  logic.press({120, 120}, 1);
  logic.drag({150, 150});
  // The same object is prepared again in the middle of a drawing, with neither a release nor a
  // cancel before it.
  logic.prepare(kScreen, {}, {900, 900});
  EXPECT_EQ(logic.captureState(), L::Choosing);
  EXPECT_EQ(text(logic.captureWindowRect()), text({100, 100, 200, 100}));
  EXPECT_TRUE(logic.ellipseRects().empty());
  EXPECT_FALSE(logic.drawDragPoints());
  EXPECT_FALSE(logic.toolbarShown());
  // The old selection is still there, but no window lies under the pointer, and hasImage() goes by
  // that.
  EXPECT_FALSE(logic.hasImage());
  // Toolbar buttons do nothing while no toolbar is shown.
  logic.onEllipse();
  EXPECT_EQ(logic.captureState(), L::Choosing);
  // The selection has an area of 200 by 100, so it is the hidden toolbar that makes OK do nothing,
  // not an empty selection.
  EXPECT_EQ(logic.onOK(), L::Action::None);
}
