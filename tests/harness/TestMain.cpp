// The one main of every test program: a QApplication on the offscreen platform, and a fresh
// TempEnv (XDG folders) around every test.

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "TempEnv.h"
#include "VQAlertService.h"
#include "VQClock.h"
#include "VQOneTimeAllocations.h"
#include "VQCredentialStore.h"
#include "VQImageCache.h"
#include "VQLog.h"
#include "VQReachability.h"
#include "VQResetHooks.h"
#include "VQScheduler.h"
#include "VQUrlOpener.h"

namespace {
class FreshEnvironment : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { env_ = std::make_unique<TempEnv>(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // Services a test installed must not leak into the next one.
    VQClock::setCurrent(nullptr);
    VQScheduler::setCurrent(nullptr);
    VQAlertService::setCurrent(nullptr);
    VQUrlOpener::setCurrent(nullptr);
    VQCredentialStore::setCurrent(nullptr);
    VQImageCache::setCurrent(nullptr);
    VQReachability::setCurrent(nullptr);
    VQResetHooks::runAll();
    VQLog::setSink(nullptr);
    env_.reset();
  }

 private:
  std::unique_ptr<TempEnv> env_;
};
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The organisation and application names decide the data folder: keep them as the client's.
  QApplication::setOrganizationName(QStringLiteral("vqchat"));
  QApplication::setApplicationName(QStringLiteral("vqchat"));
  // The platform integration and its screens, made with the application, live until exit.
  auto platformSetUp = std::make_unique<VQOneTimeAllocations>();
  QApplication app(argc, argv);
  platformSetUp.reset();
  VQLog::install();
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshEnvironment);
  return RUN_ALL_TESTS();
}
