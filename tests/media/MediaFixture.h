#pragma once
// The media tools against their real neighbours: the fake API over a real socket serving clips,
// pictures and videos, the image download cache, the user's own folders, timers on a manual
// clock, and recording doubles where a machine without sound card or display would block: the
// audio device, the audio capture, the save panel, the URL opener and the alerts.

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "FakeApiServer.h"
#include "RecordingDoubles.h"
#include "VQAudioCapture.h"
#include "VQAudioDevice.h"
#include "VQClock.h"
#include "VQImageDownloadCache.h"
#include "VQSavePanel.h"
#include "VQScheduler.h"

// A sound device that plays nothing and says what it was asked.
class FakeAudioDevice : public VQAudioDevice {
 public:
  class Clip : public VQAudioClip {
   public:
    Clip(FakeAudioDevice* device, VQWavFile wav) : device(device), wav(std::move(wav)) {}
    ~Clip() override;
    bool play() override {
      playing = true;
      ++plays;
      return true;
    }
    void pause() override {
      playing = false;
      ++pauses;
    }
    void stop() override {
      playing = false;
      ++stops;
    }
    bool isPlaying() const override { return playing; }
    void setVolume(qreal v) override { volume = v; }
    // The device reached the end of the samples.
    void end() {
      playing = false;
      finished(true);
    }
    FakeAudioDevice* device;
    VQWavFile wav;
    bool playing = false;
    int plays = 0, pauses = 0, stops = 0;
    qreal volume = 0;
  };
  std::unique_ptr<VQAudioClip> open(const VQWavFile& wav) override {
    ++opens;
    if (!output) return nullptr;  // as the Qt output does on a machine without one
    auto clip = std::make_unique<Clip>(this, wav);
    clips.push_back(clip.get());
    return clip;
  }
  Clip* last() const { return clips.empty() ? nullptr : clips.back(); }
  std::vector<Clip*> clips;  // the clips still open
  int opens = 0;
  bool output = true;  // false: a machine without any audio output
};

// A microphone that records what the test hands it.
class FakeAudioCapture : public VQAudioCapture {
 public:
  bool start(std::function<void(const QByteArray&)> onSamples) override {
    sink = std::move(onSamples);
    running = true;
    return true;
  }
  void stop() override {
    running = false;
    sink = nullptr;
  }
  bool hasInput() override { return microphone; }
  void speak(const QByteArray& samples) {
    if (sink) sink(samples);
  }
  std::function<void(const QByteArray&)> sink;
  bool running = false;
  bool microphone = true;  // false: a machine without any input
};

// A save panel that answers with the path the test chose (null: cancel).
class RecordingSavePanel : public VQSavePanel {
 public:
  void beginSheet(QWidget* window, const QString& suggestedName, std::function<void(const QString&)> done) override {
    windows.push_back(window);
    suggested.push_back(suggestedName);
    done(answer);
  }
  QString answer;
  std::vector<QWidget*> windows;
  QStringList suggested;
};

class MediaFixture : public ::testing::Test {
 protected:
  static inline const QString kMe = QStringLiteral("100001");

  void SetUp() override;
  void TearDown() override;

  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, timeoutMs);
  }
  // Writes a WAV of the voice form holding a tone of that many samples.
  static QString writeToneWav(const QString& path, int samples, double hz = 440.0);
  static QByteArray tonePcm(int samples, double hz = 440.0);
  // A PNG of that size, filled with colour.
  static QByteArray png(int width, int height, const QColor& colour);
  // A PNG with something to look at: a gradient from colour, a sun and hills.
  static QByteArray picture(int width, int height, const QColor& colour);
  // The address the fake serves a file under.
  QString serve(const QString& name, const QByteArray& data, const QString& contentType);
  QString home() const;

  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  FakeAudioDevice device;
  FakeAudioCapture capture;
  RecordingSavePanel savePanel;
  RecordingUrlOpener opener;
  RecordingAlertService alerts;
  FakeApiServer api;
  std::unique_ptr<VQImageDownloadCache> imageCache;
};
