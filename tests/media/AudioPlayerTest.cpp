// The voice clip player against a fake sound device, the user's folders and the fake API serving
// clips over a real socket.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "MediaFixture.h"
#include "VQAmrCodec.h"
#include "VQAudioPlayer.h"
#include "VQFileLayout.h"
#include "VQImageView.h"
#include "VQWavFile.h"

namespace {
// Two plain widgets stand for the bubbles of two message rows, and the tests attach players to
// them. click() drives a player, flush() delivers what it queued, scheduler.advance() moves the
// icon animation, and the outcome is read from the player, the fake device, the alerts and the
// fake API's request count.
class AudioPlayerTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    bubble = std::make_unique<QWidget>();
    bubble->resize(120, 40);
    other = std::make_unique<QWidget>();
    other->resize(200, 40);
    // The tests write clips straight into this folder, and QFile does not create missing folders.
    QDir().mkpath(folder());
  }
  QString folder() const { return VQFileLayout::userTmpFolder(); }
  // Writes 8000 samples for each second, so the default clip has 8000. The name is appended
  // without a separator, so folder() has to end in a slash for the clip to land inside it.
  QString localClip(const QString& name, int seconds = 1) {
    return writeToneWav(folder() + name, seconds * 8000);
  }
  QByteArray amrBytes(int seconds = 1) { return VQAmrCodec::encode(tonePcm(seconds * 8000)); }
  QByteArray wavBytes(int seconds = 1) {
    VQWavFile wav;
    wav.pcm = tonePcm(seconds * 8000);
    return wav.toBytes();
  }
  // sendEvent() delivers the press before it returns, so what the player does within the click can
  // be checked on the next line. What it queues needs flush() first.
  void click(VQAudioPlayer& player) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(player.voiceBtn(), &press);
  }
  static void flush() { QCoreApplication::processEvents(); }

  // Players are locals of the test bodies, so they are destroyed before these widgets, which go
  // with the fixture.
  std::unique_ptr<QWidget> bubble;
  std::unique_ptr<QWidget> other;
};
}  // namespace

TEST_F(AudioPlayerTest, ALengthShowsInTheLabelRaisedToOneAndAlignedBySide) {
  VQAudioPlayer left(bubble.get(), bubble->rect(), true);
  struct Case {
    int seconds;
    const char* text;
  };
  // Lengths below one are raised: 0 and -3 both show as 1'', while 1 and 59 show unchanged.
  for (const Case c : {Case{0, "1''"}, Case{-3, "1''"}, Case{1, "1''"}, Case{59, "59''"}}) {
    left.setTimeLen(c.seconds);
    EXPECT_EQ(left.timeLenView()->text(), QString::fromUtf8(c.text)) << c.seconds;
  }
  EXPECT_TRUE(left.timeLenView()->alignment() & Qt::AlignRight);
  VQAudioPlayer own(other.get(), other->rect(), false);
  EXPECT_TRUE(own.timeLenView()->alignment() & Qt::AlignLeft);
  // Received: icon at the left edge, label at the right; own clips the other way round.
  EXPECT_EQ(left.voiceView()->geometry(), QRect(10, 8, 24, 24));
  // In the 120 by 40 bubble the label starts at x = 120 - 10 - 30 = 80. It is centred vertically:
  // (40 - 15) / 2 gives 12 with the half dropped.
  EXPECT_EQ(left.timeLenView()->geometry(), QRect(120 - 10 - 30, 12, 30, 15));
  EXPECT_EQ(own.voiceView()->geometry(), QRect(200 - 10 - 24, 8, 24, 24));
  EXPECT_EQ(own.timeLenView()->geometry(), QRect(10, 12, 30, 15));
  // The surface follows the bubble.
  bubble->show();
  // Qt holds back the resize event of a hidden widget until it is shown, so the bubble has to be
  // visible for the player to follow at once.
  bubble->resize(180, 50);
  EXPECT_EQ(left.voiceBtn()->geometry(), QRect(0, 0, 180, 50));
  // The new height moves the label down: (50 - 15) / 2 gives 17, again with the half dropped.
  EXPECT_EQ(left.timeLenView()->geometry(), QRect(180 - 10 - 30, 17, 30, 15));
}

TEST_F(AudioPlayerTest, TheProgressAreaShowsWhilePlayingFromTenSeconds) {
  // The two lengths lie on either side of the limit: 9 keeps the area hidden, 10 already shows it.
  for (const int seconds : {9, 10}) {
    VQAudioPlayer player(bubble.get(), bubble->rect(), true);
    player.setAudioFile(localClip(QStringLiteral("p%1.wav").arg(seconds)));
    // Both files hold one second of sound, so only the length set here can make the two rounds
    // differ.
    player.setTimeLen(seconds);
    click(player);
    ASSERT_TRUE(player.isPlaying());
    // The bubble itself is never shown in this test, so isVisible() would be false in both rounds.
    // isVisibleTo() asks whether the area would show if the bubble did.
    EXPECT_EQ(player.pgBGView()->isVisibleTo(bubble.get()), seconds >= 10) << seconds;
    player.pause();
    EXPECT_FALSE(player.pgBGView()->isVisibleTo(bubble.get()));
  }
}

TEST_F(AudioPlayerTest, ClicksPlayPauseAndResumeAndTheSpeakerAnimatesWhilePlaying) {
  VQAudioPlayer player(bubble.get(), bubble->rect(), true);
  QSignalSpy opened(&player, &VQAudioPlayer::didAudioOpen);
  QSignalSpy began(&player, &VQAudioPlayer::didAudioPlayBegin);
  QSignalSpy paused(&player, &VQAudioPlayer::didAudioPause);
  player.setAudioFile(localClip(QStringLiteral("a.wav")));
  click(player);
  ASSERT_EQ(device.opens, 1);
  // The pointer is used again after the pause and the resume, which works because neither of them
  // closes the clip.
  FakeAudioDevice::Clip* clip = device.last();
  EXPECT_TRUE(clip->playing);
  EXPECT_EQ(clip->volume, 1.0);
  EXPECT_EQ(player.state(), VQAudioPlayer::State::Playing);
  // The callbacks come after the click's event.
  EXPECT_EQ(began.count(), 0);
  flush();
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(began.count(), 1);

  // Frames 1, 2, 3, 1 every 0.3 s; frame 3 at rest.
  EXPECT_EQ(player.iconFrame(), 3);
  std::vector<int> frames;
  // Four steps of 300 ms are one more than the cycle has frames, so the last one shows the wrap
  // from 3 back to 1.
  for (int i = 0; i < 4; ++i) {
    scheduler.advance(300);
    frames.push_back(player.iconFrame());
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 1}));

  click(player);
  EXPECT_FALSE(clip->playing);
  EXPECT_EQ(clip->pauses, 1);
  EXPECT_FALSE(player.isAnimating());
  EXPECT_EQ(player.iconFrame(), 3);
  // An empty scheduler shows that the animation's timer was cancelled, not just that the icon was
  // put back to its rest frame.
  EXPECT_EQ(scheduler.pendingCount(), 0);
  click(player);
  EXPECT_TRUE(clip->playing);
  EXPECT_EQ(device.opens, 1);  // resumed, not opened again
  flush();
  EXPECT_EQ(paused.count(), 1);
  // A resume is announced as a beginning too, so two starts and one pause give two of these
  // signals.
  EXPECT_EQ(began.count(), 2);
}

TEST_F(AudioPlayerTest, StartingOneClipPausesThePlayerOfAnotherRow) {
  VQAudioPlayer first(bubble.get(), bubble->rect(), true);
  VQAudioPlayer second(other.get(), other->rect(), false);
  first.setAudioFile(localClip(QStringLiteral("one.wav")));
  second.setAudioFile(localClip(QStringLiteral("two.wav")));
  QSignalSpy firstPaused(&first, &VQAudioPlayer::didAudioPause);
  click(first);
  // Moves the first icon off its rest frame. Without this step, finding frame 3 later would not
  // show that the pause had reset it.
  scheduler.advance(300);
  ASSERT_EQ(first.iconFrame(), 1);
  // Taken before the second click, since last() gives the other player's clip after that.
  FakeAudioDevice::Clip* firstClip = device.last();

  click(second);
  EXPECT_TRUE(second.isPlaying());
  EXPECT_FALSE(first.isPlaying());
  EXPECT_FALSE(firstClip->playing);
  EXPECT_EQ(first.iconFrame(), 3);
  EXPECT_FALSE(first.isAnimating());
  // The first clip is paused and not closed, so its row can resume it later.
  EXPECT_TRUE(first.isOpened());
  flush();
  EXPECT_EQ(firstPaused.count(), 1);
}

TEST_F(AudioPlayerTest, TheSameClipAgainDoesNotInterruptAndAnotherClosesIt) {
  VQAudioPlayer player(bubble.get(), bubble->rect(), true);
  const QString clip = localClip(QStringLiteral("same.wav"));
  player.setAudioFile(clip);
  click(player);
  ASSERT_TRUE(player.isPlaying());
  player.setAudioFile(QString(clip));
  EXPECT_TRUE(player.isPlaying());
  // One play and one open clip show that the equal path neither restarted the sound nor opened the
  // file a second time.
  EXPECT_EQ(device.last()->plays, 1);
  EXPECT_EQ(device.clips.size(), 1u);

  player.setAudioFile(localClip(QStringLiteral("next.wav")));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_FALSE(player.isOpened());
  // The new path closes the old clip at once, but the new file is not opened until a click asks
  // for it.
  EXPECT_TRUE(device.clips.empty());
}

TEST_F(AudioPlayerTest, AClipThatPlayedToItsEndPlaysAgainOnTheNextClick) {
  VQAudioPlayer player(bubble.get(), bubble->rect(), true);
  QSignalSpy ended(&player, &VQAudioPlayer::didAudioPlayEnd);
  player.setAudioFile(localClip(QStringLiteral("end.wav")));
  click(player);
  FakeAudioDevice::Clip* clip = device.last();
  clip->end();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(player.isOpened());
  EXPECT_EQ(player.iconFrame(), 3);
  flush();
  EXPECT_EQ(ended.count(), 1);
  click(player);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(clip->plays, 2);
  // The same clip object has played twice without a pause between, so reaching the end is not
  // handled as a pause.
  EXPECT_EQ(clip->pauses, 0);
}

TEST_F(AudioPlayerTest, LocalAmrClipsInAnyCaseAreDecodedToWavFirst) {
  // The base names differ in more than case, so the WAV file decoded in one round cannot satisfy
  // the check of the other, whatever the file system makes of case.
  for (const QString& name : {QStringLiteral("mine.amr"), QStringLiteral("MINE2.AMR")}) {
    QFile file(folder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(amrBytes());
    // Closing writes out what QFile still buffers, so the player finds the complete clip.
    file.close();
    VQAudioPlayer player(bubble.get(), bubble->rect(), false);
    player.setAudioFile(folder() + name);
    click(player);
    ASSERT_TRUE(player.isPlaying()) << name.toStdString();
    EXPECT_EQ(device.last()->wav.sampleCount(), 8000);
    // The decoded file lies beside the clip and keeps its base name as typed: MINE2.AMR gives
    // MINE2.wav.
    EXPECT_TRUE(QFileInfo::exists(folder() + QFileInfo(name).completeBaseName() + QStringLiteral(".wav")));
  }
}

TEST_F(AudioPlayerTest, AClipThatCannotBeDecodedOpensNothing) {
  QFile file(folder() + QStringLiteral("broken.amr"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not an AMR file at all");
  file.close();
  VQAudioPlayer player(bubble.get(), bubble->rect(), true);
  QSignalSpy opened(&player, &VQAudioPlayer::didAudioOpen);
  player.setAudioFile(folder() + QStringLiteral("broken.amr"));
  click(player);
  // Signals may still be queued after the click, so a count of zero means something only once the
  // queue has run.
  flush();
  EXPECT_EQ(device.opens, 0);
  EXPECT_FALSE(player.isOpened());
  EXPECT_EQ(player.state(), VQAudioPlayer::State::Failed);
  EXPECT_EQ(opened.count(), 0);
}

TEST_F(AudioPlayerTest, ARemoteClipDownloadsOnTheFirstClickAndPlaysFromTheCacheAfterwards) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* contentType;
  };
  const Case cases[] = {{"voice.amr", amrBytes(2), "audio/amr"}, {"voice.wav", wavBytes(2), "audio/wav"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString address = serve(QString::fromUtf8(c.name), c.bytes, QString::fromUtf8(c.contentType));
    // The fake counts requests by the part of the address that follows the media root, so that
    // root is cut off here.
    const QString served = address.mid(api.mediaUrl().size());
    const QString cache = VQFileLayout::downloadedMediaPath(address);
    // The device's count runs on over both cases, so each case compares with the value it started
    // from.
    const int opens = device.opens;
    {
      VQAudioPlayer player(bubble.get(), bubble->rect(), true);
      player.setAudioFile(address);
      click(player);
      EXPECT_EQ(player.state(), VQAudioPlayer::State::Downloading);
      EXPECT_EQ(device.opens, opens);
      click(player);  // a second click while it downloads asks nothing more
      ASSERT_TRUE(waitFor([&] { return player.isPlaying(); }));
      EXPECT_EQ(api.requestCount(served), 1);
      // Two seconds at 8000 samples each make 16000, for the AMR clip after decoding as well as
      // for the WAV clip.
      EXPECT_EQ(device.last()->wav.sampleCount(), 16000);
      // Named by the hash of the whole address with the clip's own kind, inside the user's folder.
      EXPECT_TRUE(QFileInfo(cache).isFile());
      EXPECT_TRUE(cache.startsWith(folder()));
      EXPECT_FALSE(QFileInfo(cache).fileName().contains(QLatin1String("voice")));
      EXPECT_EQ(QFileInfo(cache).suffix(), QFileInfo(QString::fromUtf8(c.name)).suffix());
    }
    // The first player is gone by now, so the clip can only come from the file on disk. It plays
    // within the click, without a wait, and the request count stays at 1.
    VQAudioPlayer again(other.get(), other->rect(), true);
    again.setAudioFile(address);
    click(again);
    EXPECT_TRUE(again.isPlaying());
    EXPECT_EQ(api.requestCount(served), 1);
  }
}

TEST_F(AudioPlayerTest, WithoutAnAudioOutputEveryClickThatCannotPlaySaysSoOnce) {
  device.output = false;
  const QString remote = serve(QStringLiteral("unheard.wav"), wavBytes(1), QStringLiteral("audio/wav"));
  for (const QString& clip : {localClip(QStringLiteral("quiet.wav")), remote}) {
    SCOPED_TRACE(clip.toStdString());
    // Both rounds share one recorder, so the alert of the first would otherwise be counted in the
    // second.
    alerts.alerts.clear();
    VQAudioPlayer player(bubble.get(), bubble->rect(), true);
    QSignalSpy opened(&player, &VQAudioPlayer::didAudioOpen);
    QSignalSpy began(&player, &VQAudioPlayer::didAudioPlayBegin);
    player.setAudioFile(clip);
    click(player);
    // The remote clip has to download before it can fail to open. For a clip that never enters the
    // downloading state the condition already holds.
    ASSERT_TRUE(waitFor([&] { return player.state() != VQAudioPlayer::State::Downloading; }));
    flush();
    ASSERT_EQ(alerts.texts(), QStringList{VQAudioPlayer::kNoAudioOutput});
    EXPECT_EQ(player.state(), VQAudioPlayer::State::Failed);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isAnimating());
    // Nothing was heard: the row is not told that the clip opened or began.
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(began.count(), 0);
    // The next click tries again and says it again.
    click(player);
    // Nothing waits here, so the second alert has to come within the click itself, for the remote
    // clip too.
    EXPECT_EQ(alerts.texts().size(), 2);
  }
}

TEST_F(AudioPlayerTest, AnOversizedOrFailedDownloadEndsInTheFailedStateAndKeepsNothing) {
  // The body begins as a valid clip and exceeds the limit by exactly that clip's length, so the
  // refusal comes from the size and not from unreadable content at the start.
  const QByteArray big = amrBytes() + QByteArray(int(VQAudioPlayer::kMaxDownloadBytes), '\0');
  const QString oversized = serve(QStringLiteral("big.amr"), big, QStringLiteral("audio/amr"));
  VQAudioPlayer player(bubble.get(), bubble->rect(), true);
  player.setAudioFile(oversized);
  click(player);
  ASSERT_TRUE(waitFor([&] { return player.state() != VQAudioPlayer::State::Downloading; }));
  EXPECT_EQ(player.state(), VQAudioPlayer::State::Failed);
  EXPECT_FALSE(player.isOpened());
  EXPECT_EQ(device.opens, 0);
  // Nothing of the refused download may stay under the cache name, or a later click could take it
  // for the finished clip.
  EXPECT_FALSE(QFileInfo::exists(VQFileLayout::downloadedMediaPath(oversized)));

  const QString missing = api.mediaUrl() + QStringLiteral("u/9/gone.amr");
  // The same player is used again, so this also shows that a failed one accepts a new address and
  // tries it.
  player.setAudioFile(missing);
  click(player);
  ASSERT_TRUE(waitFor([&] { return player.state() != VQAudioPlayer::State::Downloading; }));
  EXPECT_EQ(player.state(), VQAudioPlayer::State::Failed);
  EXPECT_TRUE(alerts.alerts.empty());  // failures are not reported to the user
}

TEST_F(AudioPlayerTest, AClipOutsideTheFileServerFolderIsNeverFetched) {
  // The fake's file server is a folder beside its API, on the same host and port.
  for (const QString& address : api.addressesOutsideMedia()) {
    SCOPED_TRACE(address.toStdString());
    VQAudioPlayer player(bubble.get(), bubble->rect(), true);
    player.setAudioFile(address);
    click(player);
    ASSERT_TRUE(waitFor([&] { return player.state() != VQAudioPlayer::State::Downloading; }));
    EXPECT_EQ(player.state(), VQAudioPlayer::State::Failed);
    EXPECT_EQ(device.opens, 0);
  }
  // The failed state alone could also follow from an error reply. The empty request list, checked
  // after the whole loop, shows that none of the addresses was even asked for.
  EXPECT_TRUE(api.requests().isEmpty());
}
