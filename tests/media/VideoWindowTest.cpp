// The video window on Qt Multimedia: it loads the address it was given and waits for play.

#include <QDir>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QVideoWidget>

#include <gtest/gtest.h>

#include "MediaFixture.h"
#include "VQAVPlayerWindowController.h"
#include "VQPaths.h"
#include "VideoClip.h"

namespace {
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class VideoWindowTest : public MediaFixture {};
}  // namespace

// Follows one clip from loading through play to pause. Machines without a media backend, or with
// one that cannot decode the clip, skip the test, since neither says anything about the window.
TEST_F(VideoWindowTest, AServedVideoIsLoadedAndPlaysOnlyWhenThePlayButtonIsPressed) {
  if (!VQAVPlayerWindowController::hasMediaBackend()) GTEST_SKIP() << "no Qt Multimedia backend on this machine";
  QDir().mkpath(VQPaths::tmp());
  const QString file = VQPaths::tmp() + QStringLiteral("/clip.mp4");
  ASSERT_TRUE(VideoClip{}.write(file));
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QString address = serve(QStringLiteral("clip.mp4"), in.readAll(), QStringLiteral("video/mp4"));

  VQAVPlayerWindowController window;
  window.setUrl(address);
  window.setWindowTitle(QStringLiteral("视频播放"));
  window.show();
  // show() has to load the window, as the test never calls windowDidLoad() itself.
  ASSERT_TRUE(window.isWindowLoaded());
  EXPECT_EQ(window.player()->media().request().url(), QUrl(address));
  // Waits for success or refusal, so that a missing decoder leads to the skip below and not to a
  // timeout.
  ASSERT_TRUE(waitFor([&] {
    const auto status = window.player()->mediaStatus();
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia;
  })) << int(window.player()->mediaStatus());
  if (window.player()->mediaStatus() == QMediaPlayer::InvalidMedia)
    GTEST_SKIP() << "the media backend cannot decode MPEG-4 here: " << window.player()->errorString().toStdString();
  // Loading alone must not start playback.
  EXPECT_EQ(window.player()->state(), QMediaPlayer::StoppedState);
  EXPECT_EQ(window.playBtn()->text(), QStringLiteral("播放"));
  // The slider spans the video once the player knows its length.
  EXPECT_TRUE(waitFor([&] { return window.positionSlider()->maximum() == int(window.player()->duration()) && window.player()->duration() > 0; }))
      << window.positionSlider()->maximum();
  // At least one, because a media backend may fetch the same file in several requests.
  EXPECT_GE(api.requestCount(QStringLiteral("u/1/clip.mp4")), 1);

  window.playBtn()->click();
  // Playing is reached some time after the click, once the backend reports it, and the button's
  // title is read after that.
  ASSERT_TRUE(waitFor([&] { return window.player()->state() == QMediaPlayer::PlayingState; }));
  EXPECT_EQ(window.playBtn()->text(), QStringLiteral("暂停"));
  window.playBtn()->click();
  EXPECT_EQ(window.player()->state(), QMediaPlayer::PausedState);
}

TEST_F(VideoWindowTest, AnAddressOfAnotherSchemeOrAFileOutsideOurFoldersIsNotPlayed) {
  // A file URL, a plain path, two foreign schemes and no address at all have to end the same way:
  // no media, a disabled button and a message.
  for (const QString& url : {QStringLiteral("file:///etc/passwd"), QStringLiteral("/etc/hosts"),
                             QStringLiteral("ftp://127.0.0.1/x.mp4"), QStringLiteral("smb://host/share/v.mp4"),
                             QString()}) {
    VQAVPlayerWindowController window;
    window.setUrl(url);
    // Called directly, so the loading step runs without showing the window.
    window.windowDidLoad();
    EXPECT_TRUE(window.player()->media().isNull()) << url.toStdString();
    EXPECT_FALSE(window.playBtn()->isEnabled());
    // isHidden() tells whether the label itself was hidden. The window is never shown here, so
    // isVisible() would be false either way.
    EXPECT_FALSE(window.messageLabel()->isHidden());
    // Calls the action past the disabled button, which has to do nothing without media.
    window.playBtnAction();
    EXPECT_EQ(window.player()->state(), QMediaPlayer::StoppedState);
  }
}

// The length decides the form of both times: with 3600000 ms even position 0 is written as
// 0:00:00. Parts of a second are cut off, so 65999 ms gives 1:05, and a negative position counts
// as 0. 3723000 ms is 3600 + 120 + 3 seconds, or 1:02:03.
TEST(VideoWindowTime, PositionAndLengthInMinutesOrHours) {
  const struct {
    qint64 position, duration;
    const char* text;
  } cases[] = {
      {0, 0, "0:00 / 0:00"},          {12000, 65000, "0:12 / 1:05"},     {65999, 65999, "1:05 / 1:05"},
      {0, 3600000, "0:00:00 / 1:00:00"}, {3723000, 7200000, "1:02:03 / 2:00:00"}, {-5, 1000, "0:00 / 0:01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VQAVPlayerWindowController::timeText(c.position, c.duration), QString::fromLatin1(c.text)) << c.text;
}

// An address that is refused still gives a window with its place and time text, so no media
// backend is needed here.
TEST_F(VideoWindowTest, TheWindowOpensCentredOverTheMainWindowAndShowsTheTime) {
  QWidget main;
  main.setGeometry(300, 200, 830, 520);
  main.show();
  VQAVPlayerWindowController window;
  window.setUrl(QStringLiteral("file:///etc/passwd"));  // not played: the window still opens
  // Placed before it is shown, so it has to come up in the right place and not jump there.
  window.placeOver(&main);
  window.show();
  // Lets pending show and layout events run before the positions are read.
  QCoreApplication::processEvents();
  // The centres of the frames are compared, so title bars and borders count on both windows.
  EXPECT_EQ(window.frameGeometry().center(), main.frameGeometry().center());
  ASSERT_TRUE(window.timeLabel());
  EXPECT_EQ(window.timeLabel()->text(), QStringLiteral("0:00 / 0:00"));
  EXPECT_TRUE(window.timeLabel()->isVisible());
}

// The same host and port do not make an address playable; the folder has to match too.
TEST_F(VideoWindowTest, AVideoOutsideTheFileServerFolderIsNotPlayed) {
  // The fake's file server is a folder beside its API, on the same host and port.
  for (const QString& url : api.addressesOutsideMedia()) {
    SCOPED_TRACE(url.toStdString());
    VQAVPlayerWindowController window;
    window.setUrl(url);
    window.windowDidLoad();
    EXPECT_TRUE(window.player()->media().isNull());
    EXPECT_FALSE(window.playBtn()->isEnabled());
    window.playBtnAction();
    EXPECT_EQ(window.player()->state(), QMediaPlayer::StoppedState);
  }
  // Checked after the whole loop: none of the addresses may have caused a request, not even one
  // whose answer was thrown away.
  EXPECT_TRUE(api.requests().isEmpty());
}
