// The image viewer of a conversation, with pictures served by the fake API through the image
// download cache.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtMath>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "MediaFixture.h"
#include "NotificationSpy.h"
#include "VQFileLayout.h"
#include "VQImageView.h"
#include "VQMediaImages.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQPaths.h"
#include "ZRQuickLookVCV3.h"
#include "ZRQuickLookWC.h"
#include "ZRQuickLookWindow.h"

namespace {
// The fixture ties the fake API to the viewer. served() publishes pictures and returns their
// addresses as items, open() shows the viewer on them and waits until a picture has arrived, and
// key() drives it through its window. The viewer is a shared instance, so it has to be gone before
// the next test starts.
class QuickLookTest : public MediaFixture {
 protected:
  void TearDown() override {
    // Null when the test has already closed the viewer itself, as the Escape and Space test does.
    if (ZRQuickLookWC* wc = ZRQuickLookWC::sharedInstance()) wc->close();
    // deleteLater() takes effect when its event is delivered, and no event loop is running here.
    // Delivering those events now destroys the closed viewer's pending objects while the base
    // fixture is still set up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MediaFixture::TearDown();
  }
  // n pictures served by the fake, each of its own size and colour.
  QVector<ZRQuickLookItem> served(const std::vector<QSize>& sizes) {
    // The colours repeat after four pictures, so a fifth would differ from the first by its size
    // alone.
    static const QColor colours[] = {QColor(200, 90, 60), QColor(60, 140, 90), QColor(50, 90, 170), Qt::yellow};
    QVector<ZRQuickLookItem> items;
    for (size_t i = 0; i < sizes.size(); ++i) {
      const QByteArray bytes = picture(sizes[i].width(), sizes[i].height(), colours[i % 4]);
      items << ZRQuickLookItem::withPath(serve(QStringLiteral("photo%1.png").arg(i), bytes, QStringLiteral("image/png")));
    }
    return items;
  }
  // Returns once a picture is shown. The check inside is an EXPECT because gtest's ASSERT macros
  // need a function that returns void, so after a timeout the test still goes on with the viewer
  // it got.
  ZRQuickLookWC* open(const QVector<ZRQuickLookItem>& items, unsigned index) {
    ZRQuickLookWC* wc = ZRQuickLookWC::showWindowByData(items, index, QRect(100, 100, 100, 200), nullptr);
    EXPECT_TRUE(waitFor([&] { return loaded(wc); }));
    return wc;
  }
  // Counts as loaded any picture that is neither null nor the grey placeholder. The "error"
  // picture therefore counts too, which lets open() return for refused addresses. A picture that
  // fails to decode stays null and never counts.
  static bool loaded(ZRQuickLookWC* wc) {
    const QImage shown = wc->selectedPage()->shownImage();
    return !shown.isNull() && shown != VQMediaImages::named(QStringLiteral("Default_Gray"));
  }
  // The key goes to the window and not to a child widget, so it takes the window's own key
  // handling.
  static void key(ZRQuickLookWC* wc, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(wc->window(), Qt::Key(k), m);
  }
  QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }
};
}  // namespace

// The image is scaled down to fit, raised to at least 500 x 400, then centred. For 3000 x 1000 on
// 1440 x 900 the width limits: the factor is 0.48, the height 480 and the top (900 - 480) / 2 =
// 210. For 1000 x 2000 the height stops at 780, which leaves 60 above and below; the width would
// be 390 and is raised to 500.
TEST(QuickLookFitting, TheWindowIsFittedToTheImageAndCentredWithinItsScreen) {
  struct Case {
    QSize image;
    QRect screen;
    QRect frame;
  };
  const Case cases[] = {
      {{3000, 1000}, {0, 0, 1440, 900}, {0, 210, 1440, 480}},
      {{100, 100}, {0, 0, 1440, 900}, {470, 250, 500, 400}},
      {{0, 0}, {0, 0, 1440, 900}, {470, 250, 500, 400}},  // an image that could not be loaded
      {{1000, 2000}, {0, 0, 1440, 900}, {470, 60, 500, 780}},  // never narrower than the minimum
      // A second screen: its origin counts.
      {{3000, 1000}, {1440, 0, 1920, 1080}, {1440, 220, 1920, 640}},
      {{800, 600}, {-1280, 200, 1280, 1024}, {-1280 + 240, 200 + 212, 800, 600}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZRQuickLookWC::centredFrame(c.image, c.screen), c.frame) << c.image.width() << "x" << c.image.height();
}

// Control turns Left and Right from paging into zooming, and a Shift added to it changes nothing.
// Up and Down page with or without Control. Space and Escape close in the modifier combinations
// listed here. A key without a meaning gives an empty name.
TEST(QuickLookKeys, KeysMapToTheirNotificationsInTheTablesOrder) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString note;
  };
  const Case cases[] = {
      {Qt::Key_Space, Qt::NoModifier, VQNote::kZRQuickLookClose},
      {Qt::Key_Space, Qt::ControlModifier, VQNote::kZRQuickLookClose},
      {Qt::Key_Left, Qt::ControlModifier, VQNote::kZRQuickLookZoomOut},
      {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, VQNote::kZRQuickLookZoomIn},
      {Qt::Key_Escape, Qt::ShiftModifier, VQNote::kZRQuickLookClose},
      {Qt::Key_Up, Qt::NoModifier, VQNote::kZRQuickLookLastPage},
      {Qt::Key_Up, Qt::ControlModifier, VQNote::kZRQuickLookLastPage},
      {Qt::Key_Left, Qt::NoModifier, VQNote::kZRQuickLookLastPage},
      {Qt::Key_Down, Qt::ControlModifier, VQNote::kZRQuickLookNextPage},
      {Qt::Key_Right, Qt::NoModifier, VQNote::kZRQuickLookNextPage},
      {Qt::Key_A, Qt::NoModifier, QString()},
      {Qt::Key_Return, Qt::NoModifier, QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZRQuickLookWindow::notificationForKey(c.key, c.modifiers), c.note) << c.key << " " << int(c.modifiers);
}

TEST_F(QuickLookTest, PageButtonsAreDisabledAtTheEndsAndKeysPageThroughTheImages) {
  ZRQuickLookWC* wc = open(served({{300, 200}, {400, 300}, {500, 400}}), 0);
  // Reads the enabled flag and the picture name of both buttons together, so a button that is
  // disabled but keeps its active picture fails the comparison.
  auto state = [&] {
    return std::make_tuple(wc->previewBack()->isEnabled(), VQMediaImages::buttonImage(wc->previewBack()),
                           wc->previewNext()->isEnabled(), VQMediaImages::buttonImage(wc->previewNext()));
  };
  EXPECT_EQ(state(), std::make_tuple(false, QStringLiteral("Preview_Back_Disable"), true, QStringLiteral("Preview_Next")));
  // Index 1 of 0 to 2 has a neighbour on both sides, so both buttons are enabled here and at no
  // other index of this set.
  key(wc, Qt::Key_Right);
  EXPECT_EQ(wc->selectedIndex(), 1);
  EXPECT_EQ(state(), std::make_tuple(true, QStringLiteral("Preview_Back"), true, QStringLiteral("Preview_Next")));
  key(wc, Qt::Key_Down);
  EXPECT_EQ(wc->selectedIndex(), 2);
  EXPECT_EQ(state(), std::make_tuple(true, QStringLiteral("Preview_Back"), false, QStringLiteral("Preview_Next_Disable")));
  key(wc, Qt::Key_Down);  // past the end: nothing
  EXPECT_EQ(wc->selectedIndex(), 2);
  // The index alone would not show a page that was reloaded or emptied by the extra key, so the
  // address is compared as well.
  EXPECT_EQ(wc->selectedPage()->currentImageUrl(), QUrl(wc->data().at(2).FilePath));
  key(wc, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(wc->selectedIndex(), 1);
  wc->previewBack()->click();
  EXPECT_EQ(wc->selectedIndex(), 0);
  // Index 0 has disabled the button again, and click() on a disabled button does nothing.
  wc->previewBack()->click();
  EXPECT_EQ(wc->selectedIndex(), 0);
}

// A single image is the first and the last at once. The keys go to the window and not to the
// disabled buttons, so the index has to hold at 0 for them as well.
TEST_F(QuickLookTest, WithOneImageBothPageButtonsAreDisabledAndPageKeysDoNothing) {
  ZRQuickLookWC* wc = open(served({{300, 200}}), 0);
  EXPECT_FALSE(wc->previewBack()->isEnabled());
  EXPECT_FALSE(wc->previewNext()->isEnabled());
  key(wc, Qt::Key_Right);
  key(wc, Qt::Key_Left);
  EXPECT_EQ(wc->selectedIndex(), 0);
}

// Opening centres the window on the screen, while a page change resizes it from its top left
// corner and does not centre it again. The second image, 120 x 90, is below the minimum both ways,
// so the window becomes 500 x 400 at the old corner.
TEST_F(QuickLookTest, TheWindowFitsTheArrivedImageAndKeepsItsTopLeftWhenThePageChanges) {
  ZRQuickLookWC* wc = open(served({{640, 320}, {120, 90}}), 0);
  EXPECT_EQ(wc->window()->geometry(), ZRQuickLookWC::centredFrame(QSizeF(640, 320), screen()));
  const QPoint topLeft = wc->window()->geometry().topLeft();
  wc->onPreviewNextClick();
  // The size is set from the arrived picture, so the geometry means nothing until the 120 x 90
  // image is shown.
  ASSERT_TRUE(waitFor([&] { return wc->selectedPage()->shownImage().size() == QSize(120, 90); }));
  EXPECT_EQ(wc->window()->geometry(), QRect(topLeft, ZRQuickLookWC::fittedSize(QSizeF(120, 90), screen().size())));
  // The title is the last part of the picture's address and follows the page.
  EXPECT_EQ(wc->window()->windowTitle(), QStringLiteral("photo1.png"));
}

// Two steps in double the size and two steps out halve it, which fits a factor of about 1.414 a
// step: 1 to 2, back to 1, then down to 0.5. Keys and buttons are mixed on purpose of the
// sequence, as both must act on the same magnification. The comparisons allow for floating point
// and for rounding to whole pixels.
TEST_F(QuickLookTest, TwoZoomInsAndTwoZoomOutsReturnToOneAndTheScrollStaysAtOrAboveZero) {
  ZRQuickLookWC* wc = open(served({{600, 400}}), 0);
  ZRQuickLookVCV3* page = wc->selectedPage();
  // Taken before zooming, as the widths below are multiples of the page's size at magnification 1.
  const QSize pageSize = page->pageSize();
  key(wc, Qt::Key_Right, Qt::ControlModifier);
  wc->enlargeButton()->click();
  EXPECT_NEAR(page->magnification(), 2.0, 1e-5);
  EXPECT_TRUE(page->zooming());
  EXPECT_NEAR(page->imageView()->width(), pageSize.width() * 2, 1);
  // The scroll range comes from the document view. If it were smaller than the image view, part of
  // the enlarged picture could not be reached.
  EXPECT_EQ(page->documentView()->size(), page->imageView()->size()) << page->documentView()->width() << "x" << page->documentView()->height() << " " << page->imageView()->width() << "x" << page->imageView()->height();
  EXPECT_GT(page->horizontalScrollBar()->value(), 0) << page->horizontalScrollBar()->maximum();  // scrolled towards the centre
  key(wc, Qt::Key_Left, Qt::ControlModifier);
  wc->narrowButton()->click();
  EXPECT_NEAR(page->magnification(), 1.0, 1e-5);
  EXPECT_NEAR(page->imageView()->width(), pageSize.width(), 1);
  // Smaller than the page: centred in it.
  wc->narrowButton()->click();
  wc->narrowButton()->click();
  EXPECT_NEAR(page->magnification(), 0.5, 1e-5);
  // At 0.5 the picture takes half of the page's width, so a quarter is left on each side. On a
  // page 600 wide the picture is 300 wide and starts at 150.
  EXPECT_NEAR(page->imageView()->x(), pageSize.width() / 4.0, 1);
  // A picture narrower than the page leaves nothing to scroll, and the offset kept from the larger
  // size must not remain.
  EXPECT_EQ(page->horizontalScrollBar()->value(), 0);
  // Opening a page starts again at 1.
  page->openImageURL(page->currentImageUrl());
  // Compared exactly, because opening sets the value afresh; stepping back to 1 could leave a
  // rounding error. Opening the address already shown resets it too.
  EXPECT_EQ(page->magnification(), 1.0);
  EXPECT_FALSE(page->zooming());
}

// A positive angle turns counter-clockwise. With a source of width w, the pixel at (x, y) moves to
// (y, w - 1 - x): in the 4 x 2 picture, red goes from (0, 0) to (0, 3) and blue from (3, 0) to (0,
// 0).
TEST_F(QuickLookTest, TurningTurnsTheShownPictureAQuarterCounterClockwise) {
  // Sides of different length and two marked corners tell this turn from a clockwise one and from
  // a mirror image, which a size check alone could not.
  QImage source(4, 2, QImage::Format_ARGB32);
  source.fill(Qt::white);
  source.setPixelColor(0, 0, Qt::red);   // top left
  source.setPixelColor(3, 0, Qt::blue);  // top right
  const QImage turned = ZRQuickLookVCV3::roateSourceImage(source, (M_PI / 2));
  ASSERT_EQ(turned.size(), QSize(2, 4));
  EXPECT_EQ(turned.pixelColor(0, 3), QColor(Qt::red));  // the top left goes to the bottom left
  EXPECT_EQ(turned.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(ZRQuickLookVCV3::roateSourceImage(turned, (M_PI / 2)).size(), QSize(4, 2));

  ZRQuickLookWC* wc = open(served({{300, 100}}), 0);
  // The second click turns the picture already turned, so 300 x 100 becomes 100 x 300 and then 300
  // x 100 again.
  wc->rotateButton()->click();
  EXPECT_EQ(wc->selectedPage()->shownImage().size(), QSize(100, 300));
  wc->rotateButton()->click();
  EXPECT_EQ(wc->selectedPage()->shownImage().size(), QSize(300, 100));
}

TEST_F(QuickLookTest, CopyPutsTheAddressOnTheClipboardAndForwardDoesNothing) {
  const auto items = served({{200, 200}});
  ZRQuickLookWC* wc = open(items, 0);
  // A known text on the clipboard makes it visible that forwarding leaves the clipboard alone.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  wc->shareButton()->click();
  ASSERT_NE(wc->shareMenu(), nullptr);
  QStringList titles;
  for (QAction* a : wc->shareMenu()->actions()) titles << a->text();
  // The actions are triggered by position below, so this comparison also fixes what 0 and 1 refer
  // to.
  EXPECT_EQ(titles, (QStringList{QStringLiteral("复制"), QStringLiteral("转发"), QStringLiteral("另存为...")}));
  // Forward runs before copy, since copying replaces the text that shows nothing happened.
  wc->shareMenu()->actions().at(1)->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  wc->shareMenu()->actions().at(0)->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), items.front().FilePath);
  // The address is also offered as a URL, for programs that take links and not plain text.
  EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl(items.front().FilePath)});
}

// Saving runs through a cancelled panel, a successful save and a second save to the same place, in
// that order. The last step depends on the file the second one left behind.
TEST_F(QuickLookTest, SaveAsWritesTheCachedBytesAndAnExistingFileGivesTheFailureSheet) {
  const QByteArray bytes = png(64, 48, Qt::magenta);
  // The space is in the name so that the suggested file name has to come back readable and not
  // percent-encoded.
  const QString address = serve(QStringLiteral("holiday photo.png"), bytes, QStringLiteral("image/png"));
  ZRQuickLookWC* wc = open({ZRQuickLookItem::withPath(address)}, 0);
  // Taken after the picture has arrived, so any later request would have to come from saving.
  const int fetched = int(api.requests().size());
  // The folder has to exist before the save, so that a missing folder is not the cause of a
  // failure here.
  QDir().mkpath(home() + QStringLiteral("/Pictures"));
  const QString target = home() + QStringLiteral("/Pictures/saved.png");

  // A null answer from the panel stands for cancelling.
  savePanel.answer = QString();  // cancel
  wc->onMenuSave();
  EXPECT_FALSE(QFileInfo::exists(target));

  savePanel.answer = target;
  wc->onMenuSave();
  // Ends on either outcome, so a failed save shows its alert text at once and does not run into
  // the timeout.
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(target) || !alerts.alerts.empty(); }));
  ASSERT_TRUE(alerts.alerts.empty()) << alerts.alerts.back().text.toStdString();
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Equal bytes mean the download was written as it came and not encoded again from the decoded
  // picture.
  EXPECT_EQ(saved.readAll(), bytes);
  EXPECT_EQ(savePanel.windows.back(), wc->window());
  EXPECT_EQ(savePanel.suggested.back(), QStringLiteral("holiday photo.png"));
  EXPECT_EQ(int(api.requests().size()), fetched);  // the cached download's bytes, not a new one
  // Has to stop the test on failure, because back() on an empty list is undefined.
  ASSERT_EQ(opener.opened.size(), 1u) << "the saved file is opened";
  EXPECT_EQ(opener.opened.back(), QUrl::fromLocalFile(target));
  EXPECT_TRUE(alerts.alerts.empty());

  wc->onMenuSave();  // the same place again: not replaced
  ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
  // The text between this beginning and the final full stop describes the error and is not
  // compared.
  EXPECT_TRUE(alerts.alerts.back().text.startsWith(QStringLiteral("存储失败,Error:"))) << alerts.alerts.back().text.toStdString();
  EXPECT_TRUE(alerts.alerts.back().text.endsWith(QStringLiteral("。")));
  EXPECT_EQ(alerts.alerts.back().buttons, QStringList{QStringLiteral("确定")});
  EXPECT_EQ(opener.opened.size(), 1u) << "a failed save opens nothing";
}

// Of the six addresses, the first two may be opened: one served by the API and one file in the
// user's own temporary folder. The others are a file URL, a plain path outside that folder and two
// foreign schemes.
TEST_F(QuickLookTest, TheOpenerGetsOnlyWebAddressesAndTheUsersOwnFiles) {
  QDir().mkpath(VQFileLayout::userTmpFolder());
  const QString own = VQFileLayout::userTmpFolder() + QStringLiteral("mine.png");
  QFile file(own);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(png(50, 50, Qt::cyan));
  file.close();
  auto web = served({{80, 80}});
  const QVector<ZRQuickLookItem> items{web.front(), ZRQuickLookItem::withPath(own),
                                       ZRQuickLookItem::withPath(QStringLiteral("file:///etc/passwd")),
                                       ZRQuickLookItem::withPath(QStringLiteral("/etc/hosts")),
                                       ZRQuickLookItem::withPath(QStringLiteral("javascript:alert(1)")),
                                       ZRQuickLookItem::withPath(QStringLiteral("smb://host/x.png"))};
  ZRQuickLookWC* wc = open(items, 0);
  for (int i = 0; i < items.size(); ++i) {
    // The viewer opens at index 0, so paging starts with the second item.
    if (i > 0) wc->onPreviewNextClick();
    wc->previewButton()->click();
  }
  // An exact count, so that a refused address reaching the opener fails here before the two
  // entries are looked at.
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_EQ(opener.opened[0], QUrl(web.front().FilePath));
  // A plain path is handed over as a file URL.
  EXPECT_EQ(opener.opened[1], QUrl::fromLocalFile(own));
  // What it refuses shows the "error" picture.
  EXPECT_TRUE(wc->selectedPage()->currentImageUrl().isEmpty());
  // The loop ends on the smb address, so this is the page of a refused item.
  EXPECT_EQ(wc->selectedPage()->shownImage(), VQMediaImages::named(QStringLiteral("error")));
}

// Sharing host and port with the file server is not enough; the address has to lie in its folder.
// The refusal also has to come before the download, which the empty request list at the end shows.
TEST_F(QuickLookTest, PicturesOutsideTheFileServerFolderAreNeitherFetchedNorOpened) {
  // The fake's file server is a folder beside its API, on the same host and port.
  QVector<ZRQuickLookItem> items;
  for (const QString& address : api.addressesOutsideMedia()) items.push_back(ZRQuickLookItem::withPath(address));
  ZRQuickLookWC* wc = open(items, 0);
  for (int i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].FilePath.toStdString());
    if (i > 0) wc->onPreviewNextClick();
    // Waits on each page, so the button is pressed once the refusal is visible and not while a
    // placeholder is shown.
    ASSERT_TRUE(waitFor([&] { return wc->selectedPage()->shownImage() == VQMediaImages::named(QStringLiteral("error")); }));
    EXPECT_TRUE(wc->selectedPage()->currentImageUrl().isEmpty());
    wc->previewButton()->click();
  }
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(api.requests().isEmpty());
}

// The picture is refused for its claimed size before it is decoded. At four bytes a pixel, 20000 x
// 20000 would take 1.6 GB.
TEST_F(QuickLookTest, AnImageTooLargeToDecodeLeavesThePageEmptyAndTheWindowAtItsMinimum) {
  // A PNG header that claims 20000 x 20000 pixels.
  QByteArray bytes = png(2, 2, Qt::black);
  // A PNG has 8 signature bytes, then the header chunk's length and type, 4 bytes each. Width and
  // height follow at offsets 16 and 20, most significant byte first; 0x4e20 is 20000.
  bytes.replace(16, 8, QByteArray::fromHex("00004e2000004e20"));
  // The header chunk's checksum covers its type and data.
  quint32 crc = 0xFFFFFFFFu;
  // The type is at 12 to 15 and the 13 data bytes at 16 to 28, together 17 bytes. A stale checksum
  // could make the decoder refuse the file as damaged, and the size limit would go untested.
  for (const char c : bytes.mid(12, 17)) {
    crc ^= quint8(c);
    // Standard CRC-32, one bit at a time. Subtracting the lowest bit from zero gives a mask of all
    // ones or all zeros, so the polynomial is applied when that bit is set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  // The checksum is stored right after the data, at offset 29, most significant byte first.
  for (int i = 0; i < 4; ++i) bytes[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
  EXPECT_TRUE(VQImageDownloadCache::decodeBounded(bytes).isNull());
  const QString address = serve(QStringLiteral("huge.png"), bytes, QStringLiteral("image/png"));
  // Opened directly because open() waits for a picture that is not null, and this page ends up
  // with none.
  ZRQuickLookWC* wc = ZRQuickLookWC::showWindowByData({ZRQuickLookItem::withPath(address)}, 0, QRect(100, 100, 100, 40), nullptr);
  ASSERT_TRUE(waitFor([&] { return wc->selectedPage()->shownImage().isNull(); }));
  // The same size as a 0 x 0 image gives in the fitting table.
  EXPECT_EQ(wc->window()->size(), QSize(500, 400));
}

TEST_F(QuickLookTest, EscapeOrSpaceClosesAndTheNextOpeningMakesANewViewer) {
  ZRQuickLookWC* first = open(served({{100, 100}}), 0);
  key(first, Qt::Key_Escape);
  // The shared pointer is cleared at once by closing, before the old viewer's deferred deletion
  // has run.
  EXPECT_EQ(ZRQuickLookWC::sharedInstance(), nullptr);
  // From here on the first viewer may be destroyed, so its pointer must not be used again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ZRQuickLookWC* second = open(served({{100, 100}}), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->window()->isVisible());
  key(second, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(ZRQuickLookWC::sharedInstance(), nullptr);
}

// The viewer as the chat window opens it: the image messages of a stored conversation.
TEST_F(QuickLookTest, AConversationsThreeImagesOpenAtTheClickedOne) {
  const QString peer = QStringLiteral("100002");
  const auto items = served({{1200, 800}, {600, 900}, {900, 600}});
  for (int i = 0; i < items.size(); ++i) {
    auto m = std::make_shared<VQMessageObject>();
    m->setFromUserId(peer);
    m->setToUserId(kMe);
    // fetchImageMessageListWithUser() has to return messages stored with this type.
    m->setType(2);
    m->setContent(items[i].FilePath);
    // One second apart, so that the order by time is unambiguous.
    m->setTimeSend(1700000000.0 + i);
    m->setMsgId();
    ASSERT_TRUE(m->insert());
  }
  QVector<ZRQuickLookItem> fromStore;
  for (const auto& m : VQMessageObject::sharedInstance()->fetchImageMessageListWithUser(peer))
    fromStore << ZRQuickLookItem::withPath(m->content());
  // Compares order as well as content. In another order, index 1 would be a different picture from
  // the one clicked.
  ASSERT_EQ(fromStore, items);
  ZRQuickLookWC* wc = open(fromStore, 1);
  EXPECT_EQ(wc->selectedIndex(), 1);
  // Of the three pictures only the second is 600 x 900, so the size identifies it.
  EXPECT_EQ(wc->selectedPage()->shownImage().size(), QSize(600, 900));
  EXPECT_TRUE(wc->previewBack()->isEnabled());
  EXPECT_TRUE(wc->previewNext()->isEnabled());
  const QByteArray shots = qgetenv("VQ_SCREENSHOT_DIR");
  // Without the variable no picture is written, and the test's result does not depend on it.
  if (!shots.isEmpty()) {
    QCoreApplication::processEvents();  // the layouts the window asked for; grab() paints
    wc->window()->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/quicklook.png"));
  }
}

TEST_F(QuickLookTest, APictureOverTheDownloadCapOrPastTheTimeLimitIsNotShown) {
  QByteArray big = png(10, 10, Qt::blue);
  // The zeros come after a complete small PNG, so the download goes over the cap by the length of
  // that PNG. The picture in front is valid, and its size in bytes is the reason for the refusal.
  big.append(QByteArray(int(VQImageDownloadCache::kMaxDownloadBytes), '\0'));
  const QString oversized = serve(QStringLiteral("big.png"), big, QStringLiteral("image/png"));
  // ok starts as true, so the false expected below must have been set by the callback.
  bool done = false, ok = true;
  imageCache->loadImage(QUrl(oversized), nullptr, [&](const QImage&, bool loaded) {
    done = true;
    ok = loaded;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_FALSE(ok);

  const QString slow = serve(QStringLiteral("slow.png"), png(10, 10, Qt::blue), QStringLiteral("image/png"));
  // serve() numbers its folders, and this is the second file served in this test, hence u/2.
  api.script(QStringLiteral("u/2/slow.png"), FakeApiScript::modelAfter(-1));  // held until released
  done = false;
  ok = true;
  imageCache->loadImage(QUrl(slow), nullptr, [&](const QImage&, bool loaded) {
    done = true;
    ok = loaded;
  });
  // The simulated clock is moved once the request has reached the API, so the time limit is
  // measured on a download under way.
  ASSERT_TRUE(api.waitForRequests(QStringLiteral("u/2/slow.png")));
  // One millisecond short of the limit. Events are then processed, so a callback that came too
  // early would be seen.
  scheduler.advance(VQImageDownloadCache::kTimeoutMs - 1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  // Reaches the limit exactly, which already has to end the download with a failure.
  scheduler.advance(1);
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_FALSE(ok);
}
