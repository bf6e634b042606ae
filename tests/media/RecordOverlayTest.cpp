// The recording overlay over a main view, and the voice recorder behind it.

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest/QTest>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "MediaFixture.h"
#include "VQButton.h"
#include "VQFileInfo.h"
#include "VQFileLayout.h"
#include "VQOverlayHost.h"
#include "VQVoicePathSwap.h"
#include "VQVoiceRecordViewController.h"
#include "VQVoiceRecorder.h"
#include "VQWavFile.h"

namespace {
// The chat window's side: it records while told to start and sends what it stopped.
class RecordingChat : public VQVoiceRecordViewControllerDelegate {
 public:
  // Keeps a plain pointer and does not own the recorder, which has to outlive this object.
  explicit RecordingChat(VQVoiceRecorder* recorder) : recorder(recorder) {}
  // The overlay records nothing itself; this reply to its button does. Each request is noted
  // first, then the recorder is started on a new file name or stopped.
  void voiceRecordVC(VQVoiceRecordViewController*, bool start) override {
    requests.push_back(start);
    if (start) {
      recorder->start(VQFileInfo::getUUIDFileName(QStringLiteral("wav")));
    } else {
      // stop() gives a null string when no samples came in, and such a clip is not sent.
      const QString clip = recorder->stop();
      if (!clip.isNull()) sent.push_back(clip);
    }
  }
  void voiceRecordVCDidDiscard(VQVoiceRecordViewController*) override { ++discards; }
  VQVoiceRecorder* recorder;
  // The start and stop requests in the order they came, so a test can see a missing stop as well
  // as a wrong one.
  std::vector<bool> requests;
  QStringList sent;
  int discards = 0;
};

// Wires the parts as in use: the overlay covers mainView, asks chat to start and stop, and chat
// drives the recorder, whose sound comes from the fixture's capture. Both chat and the overlay get
// the same recorder, so closing the overlay acts on the recording chat began.
class RecordOverlayTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    // The clips are written to this folder, so it has to exist before the first press.
    QDir().mkpath(VQFileLayout::userTmpFolder());
    mainView.resize(900, 600);
    mainView.show();
    overlay = new VQVoiceRecordViewController;
    overlay->setDelegate(&chat);
    overlay->setRecorder(&recorder);
    VQOverlayHost::cover(&mainView, overlay->view());
  }
  void TearDown() override {
    // Deleted while mainView, chat and recorder still exist, as the overlay was given all three
    // and they are destroyed after TearDown.
    delete overlay;
    MediaFixture::TearDown();
  }
  void press() { QTest::mouseClick(overlay->recordBtn(), Qt::LeftButton); }

  QWidget mainView;
  VQVoiceRecorder recorder;
  // Declared after recorder, whose address it takes, and so destroyed before it.
  RecordingChat chat{&recorder};
  VQVoiceRecordViewController* overlay = nullptr;
};
}  // namespace

// The title names what the next press will do, so it reads "stop" in red while recording. The
// third step shows that a new recording can follow a finished one.
TEST_F(RecordOverlayTest, TheToggleStartsAndStopsInTurnWithItsTitleAndColour) {
  EXPECT_EQ(overlay->geometry(), mainView.rect());
  EXPECT_EQ(overlay->recordBtn()->text(), QStringLiteral("开始录制"));
  struct Step {
    const char* title;
    QColor colour;
    bool request;
  };
  const Step steps[] = {{"停止录制", Qt::red, true}, {"开始录制", QColor(83, 154, 245), false}, {"停止录制", Qt::red, true}};
  for (const Step& s : steps) {
    press();
    EXPECT_EQ(overlay->recordBtn()->text(), QString::fromUtf8(s.title));
    EXPECT_EQ(overlay->recordBtnColor(), s.colour);
    EXPECT_EQ(chat.requests.back(), s.request);
  }
  EXPECT_EQ(chat.requests, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(overlay->recordBtn()->textColor(), QColor(Qt::white));
  const QByteArray dir = qgetenv("VQ_SCREENSHOT_DIR");
  if (!dir.isEmpty()) mainView.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/record-overlay.png"));
}

// The overlay looks for a microphone before it changes its title or asks the delegate, so a failed
// start leaves nothing to undo.
TEST_F(RecordOverlayTest, WithoutAMicrophoneAStartSaysSoAtOnceAndStaysIdle) {
  capture.microphone = false;
  press();
  EXPECT_EQ(overlay->recordBtn()->text(), QStringLiteral("开始录制"));
  EXPECT_EQ(overlay->recordBtnColor(), QColor(83, 154, 245));
  EXPECT_TRUE(chat.requests.empty()) << "the chat window is not asked to record";
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts.back().text, VQVoiceRecordViewController::kNoMicrophone);
  // The absence is not remembered; it is looked up again on the next press.
  capture.microphone = true;  // plugged in: the next press records
  press();
  EXPECT_EQ(overlay->recordBtn()->text(), QStringLiteral("停止录制"));
  EXPECT_EQ(chat.requests, std::vector<bool>{true});
}

// Title and state belong to the overlay and change without a delegate, but then nobody is asked to
// record.
TEST_F(RecordOverlayTest, WithoutADelegateTheButtonStillToggles) {
  overlay->setDelegate(nullptr);
  press();
  EXPECT_EQ(overlay->recordBtn()->text(), QStringLiteral("停止录制"));
  press();
  EXPECT_EQ(overlay->recordBtn()->text(), QStringLiteral("开始录制"));
  EXPECT_TRUE(chat.requests.empty());
}

// Sound arrives in two pieces of 4000 samples, and both have to be in the one clip of 8000.
TEST_F(RecordOverlayTest, AStoppedRecordingIsSentAndConvertsToAmr) {
  press();
  ASSERT_TRUE(capture.running);
  capture.speak(tonePcm(4000));
  capture.speak(tonePcm(4000));
  press();
  EXPECT_FALSE(capture.running);
  ASSERT_EQ(chat.sent.size(), 1);
  const auto wav = VQWavFile::read(chat.sent.front());
  ASSERT_TRUE(wav.has_value());
  // The form wavToAmr() needs; it gives no result for a stereo file, for instance.
  EXPECT_TRUE(wav->isVoiceForm());
  EXPECT_EQ(wav->sampleCount(), 8000);
  EXPECT_FALSE(VQVoicePathSwap::wavToAmr(chat.sent.front()).isNull());
}

// Closing goes past the delegate's stop request: the recorder is stopped, the file removed and the
// delegate told of a discard. A stop request would make chat send the clip.
TEST_F(RecordOverlayTest, ClosingWhileRecordingStopsTheRecorderAndDiscardsTheClip) {
  // The close button and Esc (wherever the focus is in the window) close alike.
  const std::vector<std::pair<const char*, std::function<void()>>> closes = {
      {"close button", [&] { QTest::mouseClick(overlay->closeBtn(), Qt::LeftButton); }},
      {"Esc", [&] { QTest::keyClick(&mainView, Qt::Key_Escape); }},
  };
  // Counts on over both ways of closing, because chat.discards is not reset between them while
  // chat.requests is.
  int discards = 0;
  for (const auto& [how, close] : closes) {
    SCOPED_TRACE(how);
    // The previous close took the overlay off the main view, so it has to be put back before the
    // next round.
    VQOverlayHost::cover(&mainView, overlay->view());
    chat.requests.clear();
    press();
    capture.speak(tonePcm(1600));
    ASSERT_TRUE(recorder.isRecording());
    close();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(capture.running);
    EXPECT_TRUE(chat.sent.isEmpty());
    EXPECT_EQ(chat.requests, (std::vector<bool>{true}));  // never told to stop, so nothing is sent
    EXPECT_EQ(chat.discards, ++discards);
    // The clip's file is gone, and not merely left unsent.
    EXPECT_TRUE(QDir(VQFileLayout::userTmpFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(VQOverlayHost::hostOf(overlay), nullptr);
    EXPECT_FALSE(overlay->isVisible());
  }
}

// The stopped clip already belongs to the chat. Closing must neither report a discard nor delete
// the file, which is still needed after sending.
TEST_F(RecordOverlayTest, ClosingWhenIdleDiscardsNothing) {
  press();
  capture.speak(tonePcm(1600));
  press();
  QTest::mouseClick(overlay->closeBtn(), Qt::LeftButton);
  EXPECT_EQ(chat.discards, 0);
  EXPECT_EQ(chat.sent.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(chat.sent.front()));
}

TEST_F(RecordOverlayTest, ARecordingWithoutSamplesLeavesNoFileAndHalfASampleIsDropped) {
  const QString path = VQFileInfo::getUUIDFileName(QStringLiteral("wav"));
  // Stopped without any sound, so stop() returns null and no file with a bare header is left.
  ASSERT_TRUE(recorder.start(path));
  EXPECT_TRUE(recorder.stop().isNull());
  EXPECT_FALSE(QFileInfo::exists(path));

  ASSERT_TRUE(recorder.start(path));
  // Ten samples are 20 bytes; 19 of them hold nine whole samples and one odd byte, which is
  // dropped.
  capture.speak(tonePcm(10).left(19));
  EXPECT_EQ(recorder.stop(), path);
  const auto wav = VQWavFile::read(path);
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->sampleCount(), 9);
  // A 44 byte WAV header and nine samples of two bytes.
  EXPECT_EQ(QFileInfo(path).size(), 44 + 18);
}
