#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <optional>

#include "VQKeychainCredentialStore.h"

namespace {
// Calls the store and waits for its answer here, in the test; the store itself never waits.
struct Answers {
  explicit Answers(VQCredentialStore& s) : store(s) {}
  bool write(const QString& name, const QString& secret) {
    std::optional<bool> ok;
    store.write(name, secret, [&](bool r) { ok = r; });
    return QTest::qWaitFor([&] { return ok.has_value(); }, 15000) && *ok;
  }
  bool remove(const QString& name) {
    std::optional<bool> ok;
    store.remove(name, [&](bool r) { ok = r; });
    return QTest::qWaitFor([&] { return ok.has_value(); }, 15000) && *ok;
  }
  std::optional<QString> read(const QString& name) {
    bool done = false;
    std::optional<QString> secret;
    store.read(name, [&](std::optional<QString> s) {
      secret = s;
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
    return secret;
  }
  VQCredentialStore& store;
};
}  // namespace

// Runs only inside the private D-Bus session with an unlocked keyring that the ctest entry
// "SecretServiceStore" starts; the discovered entry skips it.
TEST(SecretService, KeepsReadsReplacesAndRemovesAnItem) {
  if (qEnvironmentVariableIsEmpty("VQ_PRIVATE_KEYRING")) GTEST_SKIP() << "needs the private keyring session";
  VQKeychainCredentialStore store(QStringLiteral("vqchat-test-%1").arg(QCoreApplication::applicationPid()));
  Answers a(store);
  EXPECT_FALSE(a.read("myToken").has_value());
  ASSERT_TRUE(a.write("myToken", "tok-1"));
  EXPECT_EQ(a.read("myToken").value_or(""), "tok-1");
  ASSERT_TRUE(a.write("myToken", "tok-2"));
  EXPECT_EQ(a.read("myToken").value_or(""), "tok-2");
  EXPECT_TRUE(a.remove("myToken"));
  EXPECT_FALSE(a.read("myToken").has_value());
}

TEST(SecretService, CallsReturnAtOnceAndRunNothingElseOfTheEventLoop) {
  if (qEnvironmentVariableIsEmpty("VQ_PRIVATE_KEYRING")) GTEST_SKIP() << "needs the private keyring session";
  VQKeychainCredentialStore store(QStringLiteral("vqchat-test-loop-%1").arg(QCoreApplication::applicationPid()));
  bool otherWorkRan = false;
  QTimer::singleShot(0, [&] { otherWorkRan = true; });
  std::optional<bool> written;
  bool read = false;
  store.write("myToken", "tok", [&](bool ok) { written = ok; });
  store.read("myToken", [&](std::optional<QString>) { read = true; });
  // A nested event loop inside the calls would have run the timer and answered already.
  EXPECT_FALSE(otherWorkRan);
  EXPECT_FALSE(written.has_value());
  EXPECT_FALSE(read);
  ASSERT_TRUE(QTest::qWaitFor([&] { return read; }, 15000));
  EXPECT_TRUE(written.value_or(false)) << "the write was answered before the read that followed it";
  Answers(store).remove("myToken");
}

TEST(SecretService, WithoutASecretServiceNothingIsKept) {
  if (!qEnvironmentVariableIsEmpty("VQ_PRIVATE_KEYRING")) GTEST_SKIP();
  // A bus address that leads nowhere: the process must never reach a real keyring.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vqchat-test-bus");
  VQKeychainCredentialStore store(QStringLiteral("vqchat-test"), 5000);
  Answers a(store);
  EXPECT_FALSE(a.write("myUserPassword", "secret"));
  EXPECT_FALSE(a.read("myUserPassword").has_value());
}
