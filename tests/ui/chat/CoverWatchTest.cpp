// When another widget stands in the chat pane's place: what covers it and when it is told.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include <functional>

#include "VQCoverWatch.h"
#include "VQOverlayHost.h"

// Each case lays a second widget over the pane, and all but the first then undo one condition:
// being a sibling, being shown, being on top, or covering the whole pane.
TEST(CoverWatch, OnlyAShownSiblingAboveThatCoversTheWholePaneCoversIt) {
  struct Case {
    const char* name;
    std::function<void(QWidget& host, QWidget& pane, QWidget& other)> arrange;
    bool covered;
  } cases[] = {
      {"laid over it", [](QWidget& host, QWidget&, QWidget& other) { VQOverlayHost::cover(&host, &other); }, true},
      {"taken off again",
       [](QWidget& host, QWidget&, QWidget& other) {
         VQOverlayHost::cover(&host, &other);
         VQOverlayHost::remove(&other);
       },
       false},
      {"hidden over it",
       [](QWidget& host, QWidget&, QWidget& other) {
         VQOverlayHost::cover(&host, &other);
         other.hide();
       },
       false},
      {"the pane raised above it",
       [](QWidget& host, QWidget& pane, QWidget& other) {
         VQOverlayHost::cover(&host, &other);
         VQOverlayHost::cover(&host, &pane);
       },
       false},
      {"over a part of it only",
       [](QWidget& host, QWidget&, QWidget& other) {
         VQOverlayHost::cover(&host, &other);
         other.setGeometry(0, 0, 100, 100);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget host;
    host.resize(600, 400);
    host.show();
    auto* pane = new QWidget;
    VQOverlayHost::cover(&host, pane);
    auto* watch = new VQCoverWatch(pane);
    // The spy starts after the pane has been placed and before the case is arranged, so it counts
    // only the case's own changes. Cases that end uncovered must be told as well.
    QSignalSpy told(watch, &VQCoverWatch::changed);
    auto* other = new QWidget;
    c.arrange(host, *pane, *other);
    EXPECT_EQ(watch->isCovered(), c.covered);
    EXPECT_GT(told.count(), 0) << "each change is told";
    // A widget that was taken off may have no parent left to delete it, so both are deleted by
    // hand, while the host still exists.
    delete other;
    delete pane;
  }
}
