#include <gtest/gtest.h>

#include <QCoreApplication>

#include "VQKeychainCredentialStore.h"

// Runs only inside the private D-Bus session with an unlocked keyring that the ctest entry
// "SecretServiceStore" starts; the discovered entry skips it.
TEST(SecretService, KeepsReadsReplacesAndRemovesAnItem) {
  if (qEnvironmentVariableIsEmpty("VQ_PRIVATE_KEYRING")) GTEST_SKIP() << "needs the private keyring session";
  VQKeychainCredentialStore store(QStringLiteral("vqchat-test-%1").arg(QCoreApplication::applicationPid()));
  EXPECT_FALSE(store.readItem("myToken").has_value());
  ASSERT_TRUE(store.writeItem("myToken", "tok-1"));
  EXPECT_EQ(store.readItem("myToken").value_or(""), "tok-1");
  ASSERT_TRUE(store.writeItem("myToken", "tok-2"));
  EXPECT_EQ(store.readItem("myToken").value_or(""), "tok-2");
  EXPECT_TRUE(store.removeItem("myToken"));
  EXPECT_FALSE(store.readItem("myToken").has_value());
}

TEST(SecretService, WithoutASecretServiceNothingIsKept) {
  if (!qEnvironmentVariableIsEmpty("VQ_PRIVATE_KEYRING")) GTEST_SKIP();
  // A bus address that leads nowhere: the process must never reach a real keyring.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vqchat-test-bus");
  VQKeychainCredentialStore store(QStringLiteral("vqchat-test"), 5000);
  EXPECT_FALSE(store.writeItem("myUserPassword", "secret"));
  EXPECT_FALSE(store.readItem("myUserPassword").has_value());
}
