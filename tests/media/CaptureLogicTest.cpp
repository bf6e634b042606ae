// The rules of the screen capture, without a window.

#include <gtest/gtest.h>

#include "CaptureLogic.h"

namespace {
CaptureLogic selected(const QRectF& selection, const QSizeF& screen = QSizeF(1440, 900)) {
  CaptureLogic logic;
  logic.start(screen, {});
  logic.mouseDown(selection.topLeft(), 1);
  logic.mouseDragged(selection.bottomRight());
  logic.mouseUp(selection.bottomRight());
  return logic;
}
}  // namespace

TEST(CaptureLogic, AWindowsRectangleIsKeptOnTheScreen) {
  CaptureLogic logic;
  logic.start(QSizeF(1440, 900), {});
  struct Case {
    QRectF window;
    QRectF clipped;
  };
  const Case cases[] = {
      {{100, 100, 300, 200}, {100, 100, 300, 200}},
      {{-50, 100, 300, 200}, {1, 100, 250, 200}},    // partly off the left edge: from x 1, narrower
      {{1200, 100, 240, 200}, {1200, 100, 239, 200}},  // reaching the right edge: one short of it
      {{100, -20, 200, 100}, {100, 1, 200, 80}},
      {{100, 800, 200, 100}, {100, 800, 200, 99}},
      {{-10, -10, 1460, 920}, {1, 1, 1438, 898}},
  };
  for (const Case& c : cases) EXPECT_EQ(logic.clipWindowRect(c.window), c.clipped) << c.window.x() << "," << c.window.y();
}

TEST(CaptureLogic, TheWindowUnderThePointerIsHighlightedAndATinyDragKeepsIt) {
  CaptureLogic logic;
  // Front to back: the first window that holds the point wins.
  logic.start(QSizeF(1440, 900), {QRectF(100, 100, 200, 100), QRectF(50, 50, 600, 400)});
  logic.mouseMoved(QPointF(150, 150));
  EXPECT_EQ(logic.shownRect(), QRectF(100, 100, 200, 100));
  logic.mouseMoved(QPointF(600, 400));
  EXPECT_EQ(logic.shownRect(), QRectF(50, 50, 600, 400));
  logic.mouseMoved(QPointF(1000, 800));  // no window there: the last one stays
  EXPECT_EQ(logic.shownRect(), QRectF(50, 50, 600, 400));
  logic.mouseMoved(QPointF(300, 200));  // on the front window's corner, edges included
  EXPECT_EQ(logic.shownRect(), QRectF(100, 100, 200, 100));

  struct Case {
    QPointF from, to;
    QRectF selection;
  };
  const Case cases[] = {
      {{10, 10}, {10.05, 300}, {100, 100, 200, 100}},  // width below 0.1
      {{10, 10}, {400, 10.09}, {100, 100, 200, 100}},  // height below 0.1
      {{10, 10}, {10.5, 10.25}, {10, 10, 0.5, 0.25}},
      {{400, 300}, {10, 20}, {10, 20, 390, 280}},
  };
  for (const Case& c : cases) {
    logic.start(QSizeF(1440, 900), {QRectF(100, 100, 200, 100)});
    logic.mouseMoved(QPointF(150, 150));
    logic.mouseDown(c.from, 1);
    logic.mouseDragged(c.to);
    const auto effect = logic.mouseUp(c.to);
    EXPECT_EQ(logic.state(), CaptureLogic::kSelected);
    EXPECT_TRUE(effect.showToolbar);
    EXPECT_TRUE(logic.handlesShown());
    EXPECT_NEAR(logic.selection().x(), c.selection.x(), 1e-9);
    EXPECT_NEAR(logic.selection().width(), c.selection.width(), 1e-9);
    EXPECT_NEAR(logic.selection().height(), c.selection.height(), 1e-9);
  }
}

TEST(CaptureLogic, TheToolbarStaysOnTheScreenAtTheRightAndBottomEdges) {
  struct Case {
    QRectF selection;
    QPointF ok;
    double backingX;
  };
  const Case cases[] = {
      {{200, 200, 300, 100}, {468, 300}, 372},
      {{0, 0, 100, 50}, {96, 50}, 0},          // right edge at 100: OK at 96, the rectangle button at 0
      {{0, 0, 40, 50}, {96, 50}, 0},
      {{100, 800, 300, 90}, {368, 868}, 272},  // bottom edge 10 above the screen's: on the screen
      {{1100, 850, 340, 49}, {1408, 868}, 1312},
  };
  for (const Case& c : cases) {
    const CaptureLogic logic = selected(c.selection);
    EXPECT_EQ(logic.okButtonOrigin(), c.ok) << c.selection.x() << "," << c.selection.y();
    EXPECT_EQ(logic.toolbarRect(), QRectF(c.backingX, c.ok.y(), 128, 32));
  }
}

TEST(CaptureLogic, TheHitTestTriesTheHandlesInOrderThenTheInside) {
  const QRectF s(100, 100, 200, 100);
  struct Case {
    QPointF p;
    int hit;
  };
  const Case cases[] = {
      {{100, 200}, 0}, {{100, 150}, 1}, {{100, 100}, 2}, {{200, 100}, 3}, {{300, 100}, 4},
      {{300, 150}, 5}, {{300, 200}, 6}, {{200, 200}, 7}, {{102, 198}, 0},  // within a handle's circle
      {{104, 196}, 8},                                                     // outside the circle, inside
      {{150, 150}, 8}, {{99, 150}, 1},  {{96, 150}, -1}, {{500, 500}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptureLogic::hitTest(s, c.p), c.hit) << c.p.x() << "," << c.p.y();
  // A tiny selection: its handles overlap, and the lowest number wins.
  EXPECT_EQ(CaptureLogic::hitTest(QRectF(10, 10, 4, 4), QPointF(12, 12)), 0);
}

TEST(CaptureLogic, MovingAndResizingByEachHandle) {
  struct Case {
    int handle;
    QRectF after;  // of (100, 100, 200, 100) dragged by (+10, +20)
  };
  const Case cases[] = {
      {0, {110, 100, 190, 120}}, {1, {110, 100, 190, 100}}, {2, {110, 120, 190, 80}}, {3, {100, 120, 200, 80}},
      {4, {100, 120, 210, 80}},  {5, {100, 100, 210, 100}}, {6, {100, 100, 210, 120}}, {7, {100, 100, 200, 120}},
  };
  for (const Case& c : cases) {
    CaptureLogic logic = selected(QRectF(100, 100, 200, 100));
    const QPointF grip = CaptureLogic::handleCentre(logic.selection(), c.handle);
    const auto down = logic.mouseDown(grip, 1);
    EXPECT_TRUE(down.hideToolbar);
    EXPECT_EQ(logic.state(), CaptureLogic::kResizing);
    logic.mouseDragged(grip + QPointF(5, 10));
    logic.mouseDragged(grip + QPointF(10, 20));
    logic.mouseUp(grip + QPointF(10, 20));
    EXPECT_EQ(logic.selection(), c.after) << c.handle;
    EXPECT_EQ(logic.state(), CaptureLogic::kSelected);
  }
  CaptureLogic logic = selected(QRectF(100, 100, 200, 100));
  logic.mouseDown(QPointF(150, 150), 1);
  EXPECT_EQ(logic.state(), CaptureLogic::kMoving);
  logic.mouseDragged(QPointF(50, 100));
  logic.mouseDragged(QPointF(-60, 90));  // it may leave the screen
  logic.mouseUp(QPointF(-60, 90));
  EXPECT_EQ(logic.selection(), QRectF(-110, 40, 200, 100));
  // A press outside keeps the selection and its toolbar.
  const auto outside = logic.mouseDown(QPointF(1000, 800), 1);
  EXPECT_FALSE(outside.hideToolbar);
  EXPECT_EQ(logic.state(), CaptureLogic::kSelected);
}

TEST(CaptureLogic, AHandleDraggedPastTheOppositeEdgeLeavesANormalisedSelection) {
  CaptureLogic logic = selected(QRectF(100, 100, 200, 100));
  logic.mouseDown(QPointF(100, 150), 1);  // the left handle
  logic.mouseDragged(QPointF(350, 150));
  EXPECT_EQ(logic.shownRect(), QRectF(300, 100, 50, 100));
  logic.mouseUp(QPointF(350, 150));
  EXPECT_EQ(logic.selection(), QRectF(300, 100, 50, 100));
  EXPECT_TRUE(logic.canFinish());
  // Dragged exactly onto the opposite edge: no area, nothing to finish.
  logic.mouseDown(QPointF(350, 150), 1);  // the right handle now
  logic.mouseDragged(QPointF(300, 150));
  logic.mouseUp(QPointF(300, 150));
  EXPECT_EQ(logic.selection().width(), 0);
  EXPECT_FALSE(logic.canFinish());
  // Nor does the zero rectangle of a first capture with no window under the pointer.
  CaptureLogic fresh;
  fresh.start(QSizeF(800, 600), {});
  fresh.mouseDown(QPointF(5, 5), 1);
  fresh.mouseUp(QPointF(5, 5));
  EXPECT_FALSE(fresh.canFinish());
}

TEST(CaptureLogic, AtMostThirtyTwoMarksOfAKindAndTheDragReshapesTheLatest) {
  CaptureLogic logic = selected(QRectF(100, 100, 400, 300));
  logic.onEllipse();
  EXPECT_EQ(logic.state(), CaptureLogic::kEllipses);
  EXPECT_FALSE(logic.handlesShown());
  for (int i = 0; i < 33; ++i) {
    logic.mouseDown(QPointF(110 + i, 110), 1);
    logic.mouseDragged(QPointF(150 + i, 140));
    logic.mouseUp(QPointF(150 + i, 140));
  }
  ASSERT_EQ(logic.ellipses().size(), CaptureLogic::kMaxMarks);
  // The 33rd press added nothing; its drag reshaped the 32nd, from the 33rd press's point.
  EXPECT_EQ(logic.ellipses().back(), QRectF(142, 110, 40, 30));
  EXPECT_EQ(logic.ellipses().at(30), QRectF(140, 110, 40, 30));
  logic.onRect();
  logic.mouseDragged(QPointF(300, 300));  // no rectangle yet: nothing
  EXPECT_TRUE(logic.rectangles().isEmpty());
  logic.mouseDown(QPointF(300, 300), 1);
  logic.mouseDragged(QPointF(200, 250));
  EXPECT_EQ(logic.rectangles(), QVector<QRectF>{QRectF(200, 250, 100, 50)});
  // Drawing modes leave the selection alone, and a double click finishes in any state.
  EXPECT_EQ(logic.selection(), QRectF(100, 100, 400, 300));
  EXPECT_TRUE(logic.mouseDown(QPointF(1, 1), 2).finish);
}
