/*
 * Exercises the shared notification center: tests register lambdas under string names, post, and
 * compare what ran, how often and in which order. The center is reached through one accessor and
 * outlives a test, while registrations end with their QObject, so a name such as "n" can serve in
 * several tests. The lambdas write to test locals by reference and must therefore not run after
 * the test body has ended.
 */
#include <gtest/gtest.h>

#include <QObject>

#include <memory>

#include "NotificationSpy.h"
#include "VQNotificationCenter.h"

namespace {
VQNotificationCenter& nc() { return VQNotificationCenter::defaultCenter(); }
}

TEST(NotificationCenter, PostRunsObserversSynchronouslyInRegistrationOrder) {
  QObject a, b;
  QStringList order;
  nc().addObserver(&a, "n1", [&](const VQNotification&) { order << "a"; });
  nc().addObserver(&b, "n1", [&](const VQNotification&) { order << "b"; });
  // Registered under a name that is not posted here, so an "x" in the list would show that names
  // do not separate observers.
  nc().addObserver(&b, "other", [&](const VQNotification&) { order << "x"; });
  nc().post("n1");
  EXPECT_EQ(order, (QStringList{"a", "b"}));
}

TEST(NotificationCenter, PayloadArrivesAsPosted) {
  QObject a;
  auto payload = std::make_shared<int>(42);
  std::shared_ptr<int> got;
  nc().addObserver(&a, "n", [&](const VQNotification& n) { got = n.objectAs<std::shared_ptr<int>>(); });
  nc().post("n", payload);
  EXPECT_EQ(got, payload);
  nc().post("n", QString("text"));
  EXPECT_EQ(got, nullptr);  // a payload of another type reads as empty
}

TEST(NotificationCenter, HandlerMayPostAgain) {
  QObject a;
  QStringList seen;
  nc().addObserver(&a, "outer", [&](const VQNotification&) {
    seen << "outer";
    // The nested post has to finish before it returns; a queued one would put "inner" after
    // "outer-end".
    nc().post("inner");
    seen << "outer-end";
  });
  nc().addObserver(&a, "inner", [&](const VQNotification&) { seen << "inner"; });
  nc().post("outer");
  EXPECT_EQ(seen, (QStringList{"outer", "inner", "outer-end"}));
}

TEST(NotificationCenter, ObserverAddedDuringPostMissesThatPost) {
  QObject a, late;
  int lateCalls = 0;
  nc().addObserver(&a, "n", [&](const VQNotification&) {
    nc().addObserver(&late, "n", [&](const VQNotification&) { ++lateCalls; });
  });
  nc().post("n");
  EXPECT_EQ(lateCalls, 0);
  // The handler of a would register late again on the next post. With it gone, one registration is
  // left and the count is exactly 1.
  nc().removeObserver(&a);
  nc().post("n");
  EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenter, ObserverRemovedOrDestroyedDuringPostIsSkipped) {
  QObject first;
  QObject second;
  auto* third = new QObject;
  int secondCalls = 0, thirdCalls = 0;
  // Being registered first, this handler runs before the other two and takes both away, by removal
  // and by deletion, while the post is still under way.
  nc().addObserver(&first, "n", [&](const VQNotification&) {
    nc().removeObserver(&second);
    delete third;
  });
  nc().addObserver(&second, "n", [&](const VQNotification&) { ++secondCalls; });
  nc().addObserver(third, "n", [&](const VQNotification&) { ++thirdCalls; });
  nc().post("n");
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(thirdCalls, 0);
  nc().removeObserver(&first);
}

TEST(NotificationCenter, DestroyedObserverIsRemoved) {
  int calls = 0;
  {
    QObject temp;
    nc().addObserver(&temp, "gone", [&](const VQNotification&) { ++calls; });
    EXPECT_EQ(nc().observerCount("gone"), 1);
  }
  EXPECT_EQ(nc().observerCount("gone"), 0);
  nc().post("gone");
  EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, RemoveByNameKeepsOtherNames) {
  QObject a;
  int n1 = 0, n2 = 0;
  nc().addObserver(&a, "n1", [&](const VQNotification&) { ++n1; });
  nc().addObserver(&a, "n2", [&](const VQNotification&) { ++n2; });
  nc().removeObserver(&a, "n1");
  nc().post("n1");
  nc().post("n2");
  EXPECT_EQ(n1, 0);
  EXPECT_EQ(n2, 1);
  nc().removeObserver(&a);
}

TEST(NotificationCenter, SpyRecordsNamesInOrder) {
  NotificationSpy spy({"a", "b"});
  nc().post("a");
  // The spy was not given this name, so the post must leave no trace in names().
  nc().post("c");
  nc().post("b", QString("x"));
  EXPECT_EQ(spy.names(), (QStringList{"a", "b"}));
  EXPECT_EQ(spy.objects<QString>("b"), std::vector<QString>{"x"});
}
