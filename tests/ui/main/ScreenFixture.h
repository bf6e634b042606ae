#pragma once
// The screens against the fake API over a real socket: a main window shown and active (the busy
// overlay and the alerts need one), the API client pointed at the fake, the timers on a manual
// clock, alerts and secrets recorded in memory.
//
//   signIn(kMe) makes the API client signed in as that user (token, ids, nickname) without going
//   through the sign-in screen, as the screens after sign-in find it.

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CustomWindow.h"
#include "FakeApiServer.h"
#include "RecordingDoubles.h"
#include "VQClock.h"
#include "VQCredentialStore.h"
#include "VQScheduler.h"

class ScreenFixture : public ::testing::Test {
 protected:
  // Ids below 10100 are the service's system accounts.
  static constexpr qint64 kMe = 100001;
  static constexpr qint64 kBob = 100002;
  static inline const QString kPhone = QStringLiteral("13800000001");
  static inline const QString kPassword = QStringLiteral("secret");

  void SetUp() override;
  void TearDown() override;

  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, timeoutMs);
  }
  // Adds a user to the fake (kMe is there from the start).
  void addUser(qint64 id, const QString& nickname);
  void signIn(qint64 userId);
  // A click through the window, as the user makes it.
  void click(QWidget* widget);

  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  VQMemoryCredentialStore credentials;
  RecordingAlertService alerts;
  FakeApiServer api;
  std::unique_ptr<CustomWindow> window;
};
