/*
 * Runs the picture cache against a small test server whose routes can give a picture, an error or
 * junk, or hold the answer back until released. Requests go in through setImageWithURL, which puts
 * the placeholder up and later the picture, or through loadImage, which reports to a callback. The
 * tests run the event loop until a result shows and tell pictures apart by the colour of one
 * pixel. The server's request count then separates a fetch from a hit in memory or on disk.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Sentinel.h"
#include "TinyImageServer.h"
#include "VQImageDecoder.h"
#include "VQImageDownloadCache.h"
#include "VQImageView.h"
#include "VQPaths.h"
#include "versionManage.h"

namespace {
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGrey(128, 128, 128);

// Grey is served by no route, so a grey pixel in a view can only be this placeholder.
QImage placeholder() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(kGrey);
  return image;
}

// A view without an image gives an invalid colour, which equals none of the test colours, so an
// empty view is not taken for one showing the placeholder.
QColor shown(const VQImageView& view) { return view.image().isNull() ? QColor() : view.image().pixelColor(0, 0); }

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    versionManage::current().setDownloadUrl(server.url("/").toString());
    server.route("/red.png", 200, TinyImageServer::png(kRed));
    server.route("/blue.png", 200, TinyImageServer::png(kBlue));
    server.route("/missing.png", 404, "no");
    server.route("/garbage.png", 200, "this is not a picture");
    // Cheap to send and decode, but wider than any picture the client takes.
    QImage wide(VQImageDecoder::kMaxSide + 1, 1, QImage::Format_RGB32);
    wide.fill(kRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    server.route("/wide.png", 200, bytes);
  }
  // Idle means only that no download is open; answers already queued for delivery may still be on
  // their way.
  bool waitIdle() {
    return QTest::qWaitFor([&] { return cache->downloadsInFlight() == 0; }, 5000);
  }
  TinyImageServer server;
  // Held by pointer so that a test can swap in a new cache with empty memory while the files on
  // disk stay. Declared after the server, it is also destroyed before it.
  std::unique_ptr<VQImageDownloadCache> cache = std::make_unique<VQImageDownloadCache>();
};

TEST_F(ImageCacheTest, ShowsThePlaceholderAtOnceAndThePictureWhenItArrives) {
  VQImageView view;
  cache->setImageWithURL(&view, server.url("/red.png"), placeholder());
  EXPECT_EQ(shown(view), kGrey);
  EXPECT_EQ(cache->pendingUrlFor(&view), server.url("/red.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view) == kRed; }, 5000));
  // Once the picture has landed the view waits for nothing, so its pending address is cleared.
  EXPECT_TRUE(cache->pendingUrlFor(&view).isEmpty());
}

TEST_F(ImageCacheTest, ASecondRequestIsServedFromMemoryAndAFreshCacheReadsTheDisk) {
  VQImageView first, second, third;
  cache->setImageWithURL(&first, server.url("/red.png"), placeholder());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(first) == kRed; }, 5000));

  cache->setImageWithURL(&second, server.url("/red.png"), placeholder());
  EXPECT_EQ(shown(second), kRed);  // no wait: from memory

  // The new cache has nothing in memory, so a picture shown without a wait must come from the file
  // the first one wrote. The request count of 1 at the end confirms that neither repeat reached
  // the server.
  cache = std::make_unique<VQImageDownloadCache>();
  cache->setImageWithURL(&third, server.url("/red.png"), placeholder());
  EXPECT_EQ(shown(third), kRed);  // no wait: from disk
  EXPECT_EQ(server.requests("/red.png"), 1);
}

TEST_F(ImageCacheTest, DiskFilesAreNamedByAHashOfTheWholeAddressInsideTheCacheFolder) {
  // The query holds slashes and parent-folder steps, which would lead out of the cache folder if
  // any of the address were used as a path.
  const QUrl url = server.url("/red.png?x=../../etc/passwd");
  server.route("/red.png?x=../../etc/passwd", 200, TinyImageServer::png(kRed));
  bool ok = false;
  cache->loadImage(url, nullptr, [&](const QImage&, bool good) { ok = good; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ok; }, 5000));
  const QString path = VQImageDownloadCache::diskPathFor(url);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(VQPaths::isInside(path, VQPaths::caches()));
  // The whole name must be 40 lowercase hex digits and the suffix, so no character of the address
  // can show through.
  EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{40}\\.img$"))));
  // The two addresses differ only in their query, so the query has to be part of what is hashed.
  EXPECT_NE(path, VQImageDownloadCache::diskPathFor(server.url("/red.png")));
}

TEST_F(ImageCacheTest, RemoveForcesAFreshFetch) {
  VQImageView view;
  cache->setImageWithURL(&view, server.url("/red.png"), placeholder());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view) == kRed; }, 5000));

  // The picture behind the address changed (a new avatar); only a removal shows the new one.
  server.route("/red.png", 200, TinyImageServer::png(kBlue));
  // The removal has to clear both memory and disk. If either copy stayed, the next request would
  // show red at once instead of the grey placeholder, and the server would not be asked a second
  // time.
  cache->removeImage(server.url("/red.png"));
  EXPECT_FALSE(QFile::exists(VQImageDownloadCache::diskPathFor(server.url("/red.png"))));
  cache->setImageWithURL(&view, server.url("/red.png"), placeholder());
  EXPECT_EQ(shown(view), kGrey);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view) == kBlue; }, 5000));
  EXPECT_EQ(server.requests("/red.png"), 2);
}

TEST_F(ImageCacheTest, EveryAskerOfOneAddressSharesOneDownload) {
  // The final true makes the server hold its answer, so the first download is still open when the
  // other two askers arrive.
  server.route("/red.png", 200, TinyImageServer::png(kRed), true);
  VQImageView a, b;
  int loads = 0;
  cache->setImageWithURL(&a, server.url("/red.png"), placeholder());
  cache->setImageWithURL(&b, server.url("/red.png"), placeholder());
  cache->loadImage(server.url("/red.png"), nullptr, [&](const QImage& image, bool ok) {
    if (ok && image.pixelColor(0, 0) == kRed) ++loads;
  });
  // This waits until the request has reached the server; releasing earlier would find nothing
  // held.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("/red.png") == 1; }, 5000));
  EXPECT_EQ(cache->downloadsInFlight(), 1);
  server.release("/red.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(a) == kRed && shown(b) == kRed && loads == 1; }, 5000));
  EXPECT_EQ(server.requests("/red.png"), 1);
}

TEST_F(ImageCacheTest, ALateAnswerDoesNotLandOnAViewThatMovedOnToAnotherAddress) {
  server.route("/red.png", 200, TinyImageServer::png(kRed), true);
  VQImageView view;  // a row view that the list hands to another row while the first picture loads
  cache->setImageWithURL(&view, server.url("/red.png"), placeholder());
  // The view now waits for blue, while the download of red goes on for the cache's sake.
  cache->setImageWithURL(&view, server.url("/blue.png"), placeholder());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view) == kBlue; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("/red.png") == 1; }, 5000));
  server.release("/red.png");
  ASSERT_TRUE(waitIdle());
  // A finished download may still have its answer in the event queue. Draining the queue first
  // gives a stray red picture its chance to land, so the check for blue is not made too early.
  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_EQ(shown(view), kBlue);

  // The late picture is cached all the same.
  VQImageView other;
  cache->setImageWithURL(&other, server.url("/red.png"), placeholder());
  EXPECT_EQ(shown(other), kRed);
}

TEST_F(ImageCacheTest, AFailedDownloadKeepsThePlaceholder) {
  // Each side within its limit, but a gigapixel: 32 KiB on the wire, 1 GiB in full colour.
  QImage huge(VQImageDecoder::kMaxSide, VQImageDecoder::kMaxSide, QImage::Format_Mono);
  huge.fill(1);
  QByteArray hugeBytes;
  QBuffer hugeBuffer(&hugeBytes);
  hugeBuffer.open(QIODevice::WriteOnly);
  huge.save(&hugeBuffer, "PNG");
  server.route("/huge.png", 200, hugeBytes);
  // These fail in different ways: an error status, bytes that are no picture, one side a pixel too
  // long, too many pixels in all, and an address where no connection is made.
  for (const char* path : {"/missing.png", "/garbage.png", "/wide.png", "/huge.png", "/closed.png"}) {
    SCOPED_TRACE(path);
    VQImageView view;
    QUrl url = server.url(QString::fromLatin1(path));
    // Nothing is expected to listen on port 1, so this case fails while connecting instead of
    // through a reply.
    if (QLatin1String(path) == QLatin1String("/closed.png")) url = QUrl(QStringLiteral("http://127.0.0.1:1/x.png"));
    // ok starts as true, so a false afterwards must have come from the callback.
    bool answered = false, ok = true;
    cache->setImageWithURL(&view, url, placeholder());
    cache->loadImage(url, nullptr, [&](const QImage&, bool good) {
      answered = true;
      ok = good;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown(view), kGrey);
    // A file left behind by a failure would be found by a later cache and taken for a stored
    // picture.
    EXPECT_FALSE(QFile::exists(VQImageDownloadCache::diskPathFor(url)));
  }
}

TEST_F(ImageCacheTest, AFailedAddressIsAskedAgainOnlyOnRequest) {
  // Reports whether an answer came in time, not whether it was a good one; the request count is
  // what tells the cases apart.
  auto load = [&](bool retry) {
    bool answered = false;
    cache->loadImage(server.url("/missing.png"), nullptr, [&](const QImage&, bool) { answered = true; }, retry);
    return QTest::qWaitFor([&] { return answered; }, 5000);
  };
  ASSERT_TRUE(load(false));
  ASSERT_TRUE(load(false));
  // The second load got its answer from the remembered failure, so the count stays at 1 until
  // retry is passed as true.
  EXPECT_EQ(server.requests("/missing.png"), 1);
  ASSERT_TRUE(load(true));
  EXPECT_EQ(server.requests("/missing.png"), 2);

  // A view always asks again: the server may have the picture by now.
  server.route("/missing.png", 200, TinyImageServer::png(kRed));
  VQImageView view;
  // setImageWithURL is given no retry flag here, yet it must get past the failure remembered from
  // the loads above.
  cache->setImageWithURL(&view, server.url("/missing.png"), placeholder());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view) == kRed; }, 5000));
}

TEST_F(ImageCacheTest, AViewOrLoaderDestroyedBeforeTheAnswerIsLeftAlone) {
  server.route("/red.png", 200, TinyImageServer::png(kRed), true);
  auto view = std::make_unique<VQImageView>();
  auto context = std::make_unique<QObject>();
  bool called = false, survivorCalled = false;
  cache->setImageWithURL(view.get(), server.url("/red.png"), placeholder());
  cache->loadImage(server.url("/red.png"), context.get(), [&](const QImage&, bool) { called = true; });
  // This asker has no context that can die, so its answer proves that the download was delivered.
  // Without it, called could be false merely because nothing had arrived yet.
  cache->loadImage(server.url("/red.png"), nullptr, [&](const QImage&, bool) { survivorCalled = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount("/red.png") == 1; }, 5000));
  // The answer is still held at this point, so both objects are gone before any result can reach
  // them.
  view.reset();
  context.reset();
  server.release("/red.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return survivorCalled; }, 5000));
  EXPECT_FALSE(called);
}

TEST_F(ImageCacheTest, OnlyWebAddressesAreFetched) {
  // A real, readable picture is put here, so the refusal below is due to the kind of address and
  // not to a missing file.
  const QString local = VQPaths::home() + QStringLiteral("/secret.png");
  QDir().mkpath(VQPaths::home());
  QFile file(local);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(TinyImageServer::png(kRed));
  file.close();
  for (const QUrl& url : {QUrl::fromLocalFile(local), QUrl(QStringLiteral("ftp://127.0.0.1/x.png")), QUrl()}) {
    SCOPED_TRACE(url.toString().toStdString());
    VQImageView view;
    bool answered = false, ok = true;
    cache->setImageWithURL(&view, url, placeholder());
    cache->loadImage(url, nullptr, [&](const QImage&, bool good) {
      answered = true;
      ok = good;
    });
    // There is no wait before this check: a refused address is answered inside the call itself,
    // and no download is started.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown(view), kGrey);
    EXPECT_EQ(cache->downloadsInFlight(), 0);
  }
}

TEST_F(ImageCacheTest, InstalledCacheFillsLabelsAndButtons) {
  VQImageCache::setCurrent(cache.get());
  QLabel label;
  VQImageCache::current().setImageWithURL(&label, server.url("/red.png"), placeholder());
  // The label shows the grey placeholder first, so only the downloaded picture can end this wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return label.pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0) == kRed; }, 5000));
}
}  // namespace

namespace {
TEST_F(ImageCacheTest, PicturesAreDecodedAtTheSizeAskedForAndStayWithinOneMemoryBudget) {
  // Cheap on the wire, 4 MB each once decoded; more of them than the budget holds.
  const QSize side(1000, 1000);
  // Twice the requested side each way, 2000 by 2000, so a result of 1000 by 1000 shows that the
  // picture was scaled down.
  QImage big(side * 2, QImage::Format_RGB32);
  big.fill(kBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  big.save(&buffer, "PNG");
  // One decoded picture takes 4 * 1000 * 1000 = 4,000,000 bytes. The division gives how many fit
  // whole and the 4 added go past the budget: 40,000,000 bytes, for example, would give 10 + 4 =
  // 14 pictures. The cache must therefore drop some to stay within its bound.
  const int count = VQImageDownloadCache::kMemoryBudgetBytes / (4 * side.width() * side.height()) + 4;
  for (int i = 0; i < count; ++i) {
    const QUrl url = server.url(QStringLiteral("/big%1.png").arg(i));
    server.route(url.path(), 200, bytes);
    QImage got;
    bool answered = false;
    cache->loadImage(url, nullptr, [&](const QImage& image, bool) {
      got = image;
      answered = true;
    }, false, side);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_EQ(got.size(), side);
  }
  EXPECT_LE(cache->memoryBytes(), VQImageDownloadCache::kMemoryBudgetBytes);
  // A view's picture fits its square.
  VQImageView view;
  // The same address was loaded above at 1000 by 1000; the view must get it at its own size and
  // not that larger result.
  cache->setImageWithURL(&view, server.url("/big0.png"), placeholder());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(view) == kBlue; }, 5000));
  EXPECT_EQ(view.image().size(), QSize(VQImageCache::kViewSide, VQImageCache::kViewSide));
}
}  // namespace
