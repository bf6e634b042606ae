/*
 * Checks how first pictures and durations are taken from video files and web addresses, using
 * clips written on the spot and small HTTP servers on loopback. The colour of a returned frame,
 * red before the clip's switch and green after it, shows which moment was decoded. The servers
 * live on the test's own thread and answer only while its event loop runs, so web requests are
 * made asynchronously or from a pool thread, and the test waits with qWaitFor. Later calls may be
 * answered from a cached JPEG named after the video, so most tests use file names of their own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "VQFileInfo.h"
#include "VQFileLayout.h"
#include "VQImageDecoder.h"
#include "VQLog.h"
#include "VQPaths.h"
#include "VQUserDefaults.h"
#include "VQVideoProbe.h"
#include "VideoClip.h"

namespace {
// Serves one file over HTTP on loopback and counts the requests.
class FileServer : public QObject {
 public:
  explicit FileServer(QByteArray body) : body_(std::move(body)) {
    // Port 0 lets the system pick a free port, which url() then reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // A request may arrive in several pieces, so they are gathered until the blank line that
          // ends the HTTP headers.
          request_ += socket->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          request_.clear();
          ++requests_;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
          // Closes only after the queued response has been written out, which matches the
          // Connection: close header.
          socket->disconnectFromHost();
        });
        // Deletion is deferred because the socket is still emitting its own signal here.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
  }
  int requests() const { return requests_; }

 private:
  QTcpServer server_;
  QByteArray body_;
  QByteArray request_;
  int requests_ = 0;
};

// Serves a video stream that never ends: the given start, then MPEG-TS null packets for ever, as
// fast as the client reads them; counts what it wrote.
class EndlessServer : public QObject {
 public:
  explicit EndlessServer(QByteArray start) : start_(std::move(start)) {
    // A transport stream packet is 188 bytes long and starts with the sync byte 0x47; packet id
    // 0x1fff marks it as a null packet, which demuxers skip. The client therefore keeps reading
    // without getting another frame.
    QByteArray null(188, char(0xff));
    null[0] = 0x47;
    null[1] = 0x1f;
    null[2] = char(0xff);
    null[3] = 0x10;
    // 2048 packets make 385,024 bytes, the amount written at a time.
    for (int i = 0; i < 2048; ++i) filler_ += null;
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // Anything the client sends after its request is ignored, so a second response header
          // cannot land in the middle of the stream.
          if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool()) return;
          socket->setProperty("answered", true);
          // There is no Content-Length, so to the client the body lasts until the connection
          // closes.
          write(socket, "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nConnection: close\r\n\r\n" + start_);
        });
        // More only once the socket has passed most of what was written on, so the count stays
        // near what the client read.
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
          // Refills only when less than one filler block is queued, so after a refill the socket
          // holds less than two blocks, 770,048 bytes.
          if (socket->bytesToWrite() < filler_.size()) write(socket, filler_);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/endless.ts").arg(server_.serverPort()); }
  qint64 written() const { return written_; }

 private:
  void write(QTcpSocket* socket, const QByteArray& bytes) {
    // The client hangs up when it has read enough, and a late bytesWritten signal must not add to
    // the count then.
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    // Counts bytes handed to the socket, including those still queued, so it runs somewhat ahead
    // of what the client has read.
    written_ += socket->write(bytes);
  }
  QTcpServer server_;
  QByteArray start_;
  QByteArray filler_;
  qint64 written_ = 0;
};

QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// Lossy video and JPEG coding shift colours a little, so each channel may be off by up to 39. Pure
// red and pure green differ by 255 in two channels and cannot be confused.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

class Video : public ::testing::Test {
 protected:
  void SetUp() override {
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, "1001");
    QDir().mkpath(VQFileLayout::userTmpFolder());
    videos_ = VQPaths::home() + "/videos";
    QDir().mkpath(videos_);
  }
  QString clip(const QString& name, VideoClip spec = {}) {
    const QString path = videos_ + "/" + name;
    // EXPECT, because ASSERT needs a function that returns void; a failed write is reported here
    // and the test goes on with the path.
    EXPECT_TRUE(spec.write(path)) << "FFmpeg could not write the test clip";
    return path;
  }
  QString videos_;
};
}  // namespace

TEST_F(Video, FirstFrameIsTheFrameAtEightTenthsOfASecondAndIsCached) {
  const QString path = clip("first.mp4");
  const QImage image = VQFileInfo::getFirstImageFromVideo(path);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(VideoClip::kWidth, VideoClip::kHeight));
  // Frame 7, at 0.7 s, is still red and frame 8, at 0.8 s, is green, so a frame taken too early
  // fails here.
  EXPECT_TRUE(near(centre(image), VideoClip::kAfter)) << centre(image).name().toStdString();

  const QString cache = VQFileLayout::userTmpFolder() + "first.jpg";
  ASSERT_TRUE(QFileInfo(cache).isFile());
  EXPECT_TRUE(near(centre(QImage(cache)), VideoClip::kAfter));
  // Later calls read the cached picture and decode nothing, even when the video is gone.
  QFile::remove(path);
  EXPECT_FALSE(VQFileInfo::getFirstImageFromVideo(path).isNull());
}

TEST_F(Video, TwoVideosWithTheSameFileNameShareOneCachedPicture) {
  QDir().mkpath(videos_ + "/a");
  QDir().mkpath(videos_ + "/b");
  const QString a = clip("a/same.mp4");
  VideoClip allRed;
  // The switch lies beyond the 2.9 seconds of the clip, so every frame is red. A green answer for
  // b can then only be the picture cached for a.
  allRed.colourSwitch = 10;
  const QString b = clip("b/same.mp4", allRed);
  EXPECT_TRUE(near(centre(VQFileInfo::getFirstImageFromVideo(a)), VideoClip::kAfter));
  EXPECT_TRUE(near(centre(VQFileInfo::getFirstImageFromVideo(b)), VideoClip::kAfter));
}

TEST_F(Video, ShortVideoGivesItsLastFrame) {
  VideoClip shortClip;
  // Five frames, the last at 0.4 s, so the 0.8 s mark lies past the end; frames 3 and 4 are green,
  // and falling back to the first frame would give red.
  shortClip.seconds = 0.5;
  shortClip.colourSwitch = 0.3;
  const QImage image = VQFileInfo::getFirstImageFromVideo(clip("short.mp4", shortClip));
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(near(centre(image), VideoClip::kAfter));
}

TEST_F(Video, DisplayRotationOfTheFileIsApplied) {
  VideoClip rotated;
  rotated.rotationDegrees = 90;
  const QImage image = VQFileInfo::getFirstImageFromVideo(clip("rotated.mp4", rotated));
  // A quarter turn swaps the sides, so 64 x 48 comes back as 48 x 64.
  EXPECT_EQ(image.size(), QSize(VideoClip::kHeight, VideoClip::kWidth));
}

TEST_F(Video, DurationIsInWholeSecondsWithTheFractionDropped) {
  // 29 frames at 10 per second last 2.9 s, reported as 2. The 1.0 s clip checks that an exact
  // length does not fall to 0, and the missing file that failure gives 0.
  EXPECT_EQ(VQFileInfo::getTimeLenFromVideo(clip("d29.mp4")), 2.0);
  VideoClip one;
  one.seconds = 1.0;
  EXPECT_EQ(VQFileInfo::getTimeLenFromVideo(clip("d10.mp4", one)), 1.0);
  EXPECT_EQ(VQFileInfo::getTimeLenFromVideo(videos_ + "/missing.mp4"), 0.0);
}

TEST_F(Video, UnreadableVideosGiveNoPictureAndLogTheFailure) {
  QStringList lines;
  VQLog::setSink([&](const QString& line) { lines << line; });
  QFile junk(videos_ + "/junk.mp4");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is not a video");
  junk.close();
  EXPECT_TRUE(VQFileInfo::getFirstImageFromVideo(junk.fileName()).isNull());
  EXPECT_TRUE(VQFileInfo::getFirstImageFromVideo(videos_ + "/missing.mp4").isNull());
  // A path is only ever a file: another FFmpeg protocol cannot be named through it.
  EXPECT_TRUE(VQFileInfo::getFirstImageFromVideo("concat:" + clip("c.mp4")).isNull());
  // A failure leaves no cached picture behind that a later call could take for a result.
  EXPECT_FALSE(QFileInfo::exists(VQFileLayout::userTmpFolder() + "junk.jpg"));
  // One line for each of the three failed calls at the least.
  EXPECT_GE(lines.filter("获取视频第一帧图片失败:").size(), 3);
}

TEST_F(Video, AFailedCacheWriteStillReturnsThePicture) {
  QStringList lines;
  VQLog::setSink([&](const QString& line) { lines << line; });
  const QString path = clip("nowrite.mp4");
  // The folder inside keeps the target from being empty, so it cannot simply be removed to make
  // room for the file.
  QDir().mkpath(VQFileLayout::userTmpFolder() + "nowrite.jpg/blocker");  // a folder where the file goes
  EXPECT_FALSE(VQFileInfo::getFirstImageFromVideo(path).isNull());
  EXPECT_EQ(lines.filter("获取视频第一帧图片写入失败,").size(), 1);
}

TEST_F(Video, WebAddressIsDecodedOnlyByTheAsynchronousForm) {
  QFile file(clip("web.mp4"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  FileServer server(file.readAll());
  const QString url = server.url("media/web.mp4");

  // On the caller's thread: no cached picture, no network.
  EXPECT_TRUE(VQFileInfo::getFirstImageFromVideo(url).isNull());
  EXPECT_EQ(VQFileInfo::getTimeLenFromVideo(url), 0.0);
  // The server notices a connection only in the event loop; without this turn the zero below would
  // prove nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(server.requests(), 0);

  QObject context;
  QImage result;
  bool done = false;
  const Qt::HANDLE mainThread = QThread::currentThreadId();
  Qt::HANDLE deliveredOn = nullptr;
  VQFileInfo::getFirstImageFromVideo(url, &context, [&](const QImage& image) {
    result = image;
    deliveredOn = QThread::currentThreadId();
    done = true;
  });
  // Waiting runs the event loop, which both the server and the delivery to this thread depend on.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  EXPECT_EQ(deliveredOn, mainThread);
  ASSERT_FALSE(result.isNull());
  EXPECT_TRUE(near(centre(result), VideoClip::kAfter));
  // The reader may open more than one connection for a single file, so the exact number is left
  // open.
  EXPECT_GE(server.requests(), 1);

  // Now cached: the synchronous form returns it without the network.
  const int before = server.requests();
  EXPECT_FALSE(VQFileInfo::getFirstImageFromVideo(url).isNull());
  EXPECT_EQ(server.requests(), before);

  // Zero is what a failed duration gives, so -1 stands for no answer yet.
  double seconds = -1;
  VQFileInfo::getTimeLenFromVideo(url, &context, [&](double s) { seconds = s; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return seconds >= 0; }, 10000));
  EXPECT_EQ(seconds, 2.0);
}

TEST_F(Video, AsynchronousResultIsDroppedWhenItsTargetIsGone) {
  const QString path = clip("gone.mp4");
  auto label = std::make_unique<QLabel>();
  VQFileInfo::getFirstImageFromVideo(path, label.get());
  // Shows that delivery works while the target lives, and leaves the picture cached for the second
  // half.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !label->pixmap(Qt::ReturnByValue).isNull(); }, 10000));

  bool called = false;
  auto context = std::make_unique<QObject>();
  VQFileInfo::getFirstImageFromVideo(path, context.get(), [&](const QImage&) { called = true; });
  // The event loop has not run since the request, so a result queued for this thread cannot have
  // been delivered before its context goes.
  context.reset();
  // The cached picture makes the job quick; wait for it to have finished with the pool.
  QThreadPool::globalInstance()->waitForDone(10000);
  // Gives a result that was still queued its chance to arrive; otherwise the check below would
  // pass without testing anything.
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST_F(Video, OnlyHttpAndHttpsAddressesAreFetched) {
  QObject context;
  // Starts as a real picture, so the null result must have come from the callback.
  QImage result(1, 1, QImage::Format_RGB32);
  bool done = false;
  VQFileInfo::getFirstImageFromVideo("rtmp://127.0.0.1/x?http://a", &context, [&](const QImage& image) {
    result = image;
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  EXPECT_TRUE(result.isNull());
}

TEST_F(Video, FramesBeyondThePictureLimitsAreNotConverted) {
  VideoClip wide;
  wide.motionJpeg = true;
  // Sixteen pixels over the limit, while the second clip is exactly at it: the limit itself is
  // still allowed.
  wide.width = VQImageDecoder::kMaxSide + 16;
  wide.height = 16;
  wide.seconds = 0.3;
  VideoClip fits = wide;
  fits.width = VQImageDecoder::kMaxSide;
  QString error;
  EXPECT_TRUE(VQVideoProbe::frameAt(clip("wide.mp4", wide), 0, &error).isNull());
  // The message has to name the width that was refused, so that this failure is not mistaken for
  // another decoding error.
  EXPECT_TRUE(error.contains(QString::number(wide.width))) << error.toStdString();
  EXPECT_EQ(VQVideoProbe::frameAt(clip("fits.mp4", fits), 0).width(), VQImageDecoder::kMaxSide);
}

TEST_F(Video, AWebAddressThatNeverAnswersGivesUpAtTheTimeLimit) {
  // Connections wait in the listen queue and never hear a byte back.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // The system still completes the connection, so the client gets past connecting and it is the
  // wait for a reply that must time out.
  silent.pauseAccepting();
  VQVideoProbe::setWebTimeLimitMs(300);
  QString error;
  const QString url = QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(silent.serverPort());
  EXPECT_TRUE(VQVideoProbe::frameAt(url, 0, &error).isNull());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(VQVideoProbe::durationMicroseconds(url).has_value());
  // The limit is set for the class and not for one call, so the 300 ms must not carry over to
  // later tests.
  VQVideoProbe::setWebTimeLimitMs(0);
}

TEST_F(Video, AnEndlessWebVideoIsReadOnlyUpToTheByteLimit) {
  VideoClip stream;
  // A transport stream can be decoded from its start onwards without an index, so it suits a body
  // that has no end.
  stream.container = "mpegts";
  QFile file(clip("start.ts", stream));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EndlessServer server(file.readAll());
  // Long enough for an unbounded read to draw far more than the byte limit first.
  VQVideoProbe::setWebTimeLimitMs(10000);
  // The asked time is never reached: the probe would read for as long as it is let.
  QFuture<QImage> probe = QtConcurrent::run([url = server.url()] { return VQVideoProbe::frameAt(url, 1000); });
  // The probe blocks its pool thread while this thread keeps serving it; called directly here, it
  // would stall the server it reads from.
  EXPECT_TRUE(QTest::qWaitFor([&] { return probe.isFinished(); }, 30000));
  VQVideoProbe::setWebTimeLimitMs(0);
  // The sockets' buffers on both sides hold some megabytes more than the client read.
  EXPECT_LT(server.written(), VQVideoProbe::kWebByteLimit + 16 * 1024 * 1024);
  // Together with the upper bound this shows that the byte limit ended the read: a stop by the
  // time limit or an early error would leave the count lower.
  EXPECT_GT(server.written(), VQVideoProbe::kWebByteLimit) << "the limit is not reached before the end";
  // The null packets carry no pictures, so the frame returned is the last one decoded from the
  // clip at the start of the stream.
  EXPECT_FALSE(probe.result().isNull()) << "the last frame before the limit is kept";
}
