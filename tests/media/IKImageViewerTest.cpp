// The second image viewer, opened directly (nothing in the client opens it).

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "MediaFixture.h"
#include "VQImageView.h"
#include "VQMediaImages.h"
#include "ZRIKImageQLWC.h"
#include "VQNotificationNames.h"
#include "ZRQuickLookWindow.h"

namespace {
// The viewer is one shared instance that keeps its items and image between tests. TearDown deals
// with it first, while the image cache of the base fixture is still registered.
class IKImageViewerTest : public MediaFixture {
 protected:
  void TearDown() override {
    ZRIKImageQLWC::shareInstance().windowSpaceKeyDown();
    MediaFixture::TearDown();
  }
  // Serves one plain PNG per size from the fake server, then sets the items, the index and the
  // window in that order. Loading is asynchronous, so it waits until the viewer reports the size
  // of the chosen picture; on a timeout it records a failure and still returns.
  ZRIKImageQLWC& show(const std::vector<QSize>& sizes, qint64 index) {
    QVector<ZRIKImagePreviewItem> items;
    for (size_t i = 0; i < sizes.size(); ++i)
      items.push_back({QString::number(i), QUrl(serve(QStringLiteral("ik%1.png").arg(i),
                                                      picture(sizes[i].width(), sizes[i].height(), Qt::darkCyan),
                                                      QStringLiteral("image/png"))),
                       QString()});
    ZRIKImageQLWC& wc = ZRIKImageQLWC::shareInstance();
    wc.setItems(items);
    wc.selectItemAtIndex(index);
    shownSize = QSize();
    wc.showWindow();
    EXPECT_TRUE(waitFor([&] { return wc.imageSize() == sizes[size_t(index)]; }));
    return wc;
  }
  QSize shownSize;
};
}  // namespace

TEST(IKImageViewerSizing, TheWindowFollowsTheFitToEightHundredRuleWithItsExtraHeight) {
  struct Case {
    QSize image;
    QSize window;
  };
  // The longer side is fitted to 800, 70 is added to the height, and neither side goes below 460.
  // So 1600x800 becomes 800x400 and then 800x470, while 800x1600 becomes 400x800 and then 460x870.
  // An empty image simply gets the minimum.
  const Case cases[] = {
      {{1600, 800}, {800, 470}},   // wide: fitted by width
      {{800, 1600}, {460, 870}},   // tall: fitted by height
      {{300, 200}, {460, 460}},    // small: the minimum
      {{1000, 1000}, {800, 870}},  // square counts as tall
      {{0, 0}, {460, 460}},
  };
  for (const Case& c : cases) EXPECT_EQ(ZRIKImageQLWC::windowSizeFor(c.image), c.window) << c.image.width();
}

TEST_F(IKImageViewerTest, ShowsTheItemHangingFromTheTopOfTheScreenAndPagesWithButtonStates) {
  ZRIKImageQLWC& wc = show({{1600, 800}, {400, 300}, {300, 900}}, 0);
  EXPECT_EQ(wc.window()->geometry().top(), QGuiApplication::primaryScreen()->geometry().top());
  EXPECT_EQ(wc.window()->size(), QSize(800, 470));
  // The scroll view starts 50 below the window's top and fills the rest: 50 + 420 = 470.
  EXPECT_EQ(wc.mainScrollView()->geometry(), QRect(0, 50, 800, 420));
  EXPECT_FALSE(wc.previewBack()->isEnabled());
  EXPECT_EQ(VQMediaImages::buttonImage(wc.previewBack()), QStringLiteral("Preview_Back_Disable"));
  EXPECT_TRUE(wc.previewNext()->isEnabled());
  // Zoomed to fit the scroll view less 30.
  EXPECT_NEAR(wc.zoomFactor(), (800.0 - 30) / 1600, 1e-3);
  // The factor is 770 / 1600 = 0.48125, which makes the document 770 wide.
  EXPECT_EQ(wc.documentView()->width(), qRound(1600 * wc.zoomFactor()));

  QTest::keyClick(wc.window(), Qt::Key_Right);
  // The picture arrives later than the key press, so the test waits for its size before going on.
  ASSERT_TRUE(waitFor([&] { return wc.imageSize() == QSize(400, 300); }));
  EXPECT_EQ(wc.currentIndex(), 1);
  EXPECT_TRUE(wc.previewBack()->isEnabled());
  wc.onPreviewNextClick();
  ASSERT_TRUE(waitFor([&] { return wc.imageSize() == QSize(300, 900); }));
  EXPECT_FALSE(wc.previewNext()->isEnabled());
  // Already on the last of three items, so another step must neither wrap round nor run past the
  // list.
  wc.onPreviewNextClick();
  EXPECT_EQ(wc.currentIndex(), 2);
  QTest::keyClick(wc.window(), Qt::Key_Up);
  EXPECT_EQ(wc.currentIndex(), 1);
}

TEST_F(IKImageViewerTest, ZoomStepsTurningAndTheShareMenuWithItsFavouriteEntry) {
  ZRIKImageQLWC& wc = show({{600, 300}}, 0);
  const double start = wc.zoomFactor();
  // With Control held the arrows zoom and don't page. One step multiplies by kZoomStep, and the
  // opposite step brings the factor back to where it began.
  QTest::keyClick(wc.window(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_NEAR(wc.zoomFactor(), start * ZRIKImageQLWC::kZoomStep, 1e-9);
  QTest::keyClick(wc.window(), Qt::Key_Left, Qt::ControlModifier);
  EXPECT_NEAR(wc.zoomFactor(), start, 1e-9);
  wc.roration();
  // A quarter turn swaps the sides, 600x300 to 300x600, and the document follows at the unchanged
  // zoom factor.
  EXPECT_EQ(wc.shownImage().size(), QSize(300, 600));
  EXPECT_EQ(wc.documentView()->size(), QSize(qRound(300 * start), qRound(600 * start)));

  wc.onShareBtnHandle();
  QStringList titles;
  for (QAction* a : wc.shareMenu()->actions()) titles << a->text();
  // The order matters as well as the titles, since the copy entry is triggered below by its
  // position 0.
  EXPECT_EQ(titles, (QStringList{QStringLiteral("复制"), QStringLiteral("转发"), QStringLiteral("收藏"),
                                 QStringLiteral("另存为...")}));
  wc.shareMenu()->actions().at(0)->trigger();
  // Copying puts the item's address on the clipboard as text.
  EXPECT_EQ(QApplication::clipboard()->text(), wc.items().front().previewItemURL.toString());
  wc.onPreviewClick();
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened.front(), wc.items().front().previewItemURL);
}

TEST_F(IKImageViewerTest, ClosingKeepsTheInstanceAndAnItemPastTheListShowsNothing) {
  ZRIKImageQLWC& wc = show({{500, 500}}, 0);
  QTest::keyClick(wc.window(), Qt::Key_Escape);
  EXPECT_FALSE(wc.window()->isVisible());
  EXPECT_EQ(&ZRIKImageQLWC::shareInstance(), &wc);
  // The list holds one item, so index 5 is past its end and showWindow() must leave the window
  // hidden.
  wc.selectItemAtIndex(5);
  wc.showWindow();
  EXPECT_FALSE(wc.window()->isVisible());
  // A refused address changes nothing.
  wc.setItems({{QStringLiteral("x"), QUrl(QStringLiteral("file:///etc/passwd")), QString()}});
  wc.selectItemAtIndex(0);
  wc.showWindow();
  QCoreApplication::processEvents();  // the refused load answers through the event queue
  // The size is still that of the picture loaded at the start, so the refused item hasn't replaced
  // it.
  EXPECT_EQ(wc.imageSize(), QSize(500, 500));
  wc.onPreviewClick();
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(IKImageViewerTest, KeysOfTheOtherViewersWindowLeaveThisOneAlone) {
  // Two items are needed: with only one, a next-page post that was wrongly obeyed couldn't change
  // the index.
  ZRIKImageQLWC& wc = show({{500, 500}, {400, 400}}, 0);
  QWidget other;
  other.show();
  // The post names its window under kWindowKey, and a viewer has to ignore it when that isn't its
  // own window.
  VQNotificationCenter::defaultCenter().post(VQNote::kZRQuickLookNextPage, {},
                                             {{ZRQuickLookWindow::kWindowKey, QVariant::fromValue<QObject*>(&other)}});
  EXPECT_EQ(wc.currentIndex(), 0);
  VQNotificationCenter::defaultCenter().post(VQNote::kZRQuickLookClose, {},
                                             {{ZRQuickLookWindow::kWindowKey, QVariant::fromValue<QObject*>(&other)}});
  EXPECT_TRUE(wc.window()->isVisible());
  // A post that names no window counts for every viewer.
  VQNotificationCenter::defaultCenter().post(VQNote::kZRQuickLookNextPage);
  EXPECT_EQ(wc.currentIndex(), 1);
}
