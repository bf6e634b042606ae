#pragma once
// What the tests of the API layer stand on: the fake API on loopback, the configuration pointed at
// it, the manual scheduler (request timeouts run only when a test moves time), recording alerts,
// the in-memory credential store, and a captured log.

#include <gtest/gtest.h>

#include <QStringList>
#include <QtTest/QTest>

#include <functional>

#include "FakeApiServer.h"
#include "LogCapture.h"
#include "RecordingDoubles.h"
#include "VQClock.h"
#include "VQConnection.h"
#include "VQConnectionDelegate.h"
#include "VQCredentialStore.h"
#include "VQLog.h"
#include "VQScheduler.h"
#include "versionManage.h"

// Records how requests ended.
class RecordingConnectionDelegate : public VQConnectionDelegate {
 public:
  void requestSuccess(VQConnection* request) override {
    ++successes;
    last = request;
  }
  void requestError(VQConnection* request) override {
    ++errors;
    last = request;
    lastError = request->error();
  }
  int ends() const { return successes + errors; }
  int successes = 0;
  int errors = 0;
  VQConnection* last = nullptr;
  VQConnection::Error lastError;
};

class NetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api.listen());
    config.setApiUrl(api.apiUrl());
    config.setUploadUrl(api.uploadUrl());
    config.setDownloadAvatarUrl(api.mediaUrl());
    config.setDownloadUrl(api.mediaUrl());
    versionManage::setCurrent(&config);
    VQScheduler::setCurrent(&scheduler);
    VQClock::setCurrent(&clock);
    VQAlertService::setCurrent(&alerts);
    VQCredentialStore::setCurrent(&credentials);
  }
  void TearDown() override { versionManage::setCurrent(nullptr); }

  static bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    return QTest::qWaitFor(condition, ms);
  }

  FakeApiServer api;
  versionManage config;
  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  RecordingAlertService alerts;
  VQMemoryCredentialStore credentials;
};
