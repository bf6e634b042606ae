/*
 * Tests two schedulers with the same schedule, cancel and reschedule calls: one moves only when a
 * test advances it, the other runs on the Qt event loop. Delays are in milliseconds while the
 * manual clock counts seconds. The real-timer tests pump events for at most five seconds, so a
 * timer that stays silent fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include "VQScheduler.h"

TEST(ManualScheduler, RunsTasksInDueOrderAndMovesTheClock) {
  VQManualClock clock(1000.0);
  VQManualScheduler s(&clock);
  QStringList order;
  std::vector<double> at;
  s.schedule(300, [&] { order << "300"; at.push_back(clock.now()); });
  s.schedule(100, [&] { order << "100"; at.push_back(clock.now()); });
  s.schedule(100, [&] { order << "100b"; });
  s.advance(99);
  EXPECT_TRUE(order.isEmpty());
  s.advance(1);
  EXPECT_EQ(order, (QStringList{"100", "100b"}));
  s.advance(1000);
  EXPECT_EQ(order, (QStringList{"100", "100b", "300"}));
  // While a task runs, the clock shows that task's due time and not the end of the advance: the
  // 300 ms task reads 1000.3, although advance(1000) ends at 1001.1.
  EXPECT_DOUBLE_EQ(at[0], 1000.1);
  EXPECT_DOUBLE_EQ(at[1], 1000.3);
  EXPECT_DOUBLE_EQ(clock.now(), 1001.1);
}

TEST(ManualScheduler, CancelledAndDeadContextTasksNeverRun) {
  VQManualScheduler s;
  int runs = 0;
  auto id = s.schedule(10, [&] { ++runs; });
  auto* ctx = new QObject;
  s.schedule(10, [&] { ++runs; }, ctx);
  EXPECT_TRUE(s.isPending(id));
  s.cancel(id);
  EXPECT_FALSE(s.isPending(id));
  delete ctx;
  s.advance(20);
  EXPECT_EQ(runs, 0);
}

TEST(ManualScheduler, TaskScheduledByTaskRunsWhenItsTimeComes) {
  VQManualScheduler s;
  QStringList order;
  s.schedule(10, [&] {
    order << "a";
    // Its delay counts from the due time of the first task, 10, so it is due at 20. Counted from
    // the end of advance(15), it would miss the next five milliseconds.
    s.schedule(10, [&] { order << "b"; });
  });
  s.advance(15);
  EXPECT_EQ(order, QStringList{"a"});
  s.advance(5);
  EXPECT_EQ(order, (QStringList{"a", "b"}));
}

TEST(TimerScheduler, RealTimerFiresNotEarlyAndCanBeCancelled) {
  VQTimerScheduler s;
  bool fired = false, cancelledFired = false;
  QElapsedTimer t;
  t.start();
  qint64 firedAt = -1;
  s.schedule(50, [&] { fired = true; firedAt = t.elapsed(); });
  auto id = s.schedule(10, [&] { cancelledFired = true; });
  // Its 10 ms would be over well before the 50 ms timer, so waiting for that one is long enough to
  // catch a failed cancel.
  s.cancel(id);
  while (!fired && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  EXPECT_TRUE(fired);
  EXPECT_GE(firedAt, 50);
  EXPECT_FALSE(cancelledFired);
}

// A wait restarted again and again (an idle time, a burst's quiet time) is one task moved, on the
// manual scheduler and on real timers alike.
TEST(ManualScheduler, RescheduledTaskRunsOnceAtItsNewTime) {
  VQManualScheduler s;
  int runs = 0;
  const auto id = s.schedule(100, [&] { ++runs; });
  s.advance(90);
  // Moved at 90, the task is due at 190. The next advance ends at 180, past the old due time of
  // 100, and the last 10 reach it.
  ASSERT_TRUE(s.reschedule(id, 100));
  s.advance(90);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(s.pendingCount(), 1);
  s.advance(10);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(s.reschedule(id, 100)) << "a task that ran is not brought back";
  EXPECT_EQ(s.pendingCount(), 0);
  const auto cancelled = s.schedule(10, [&] { ++runs; });
  s.cancel(cancelled);
  EXPECT_FALSE(s.reschedule(cancelled, 10));
  s.advance(100);
  EXPECT_EQ(runs, 1);
}

TEST(TimerScheduler, RescheduledTimerIsTheSameTimerAndFiresOnce) {
  VQTimerScheduler s;
  int runs = 0;
  const auto id = s.schedule(20, [&] { ++runs; });
  const auto timers = s.findChildren<QObject*>();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(s.reschedule(id, 20));
  // The same pointers after a hundred restarts mean that no timer object was added or replaced.
  EXPECT_EQ(s.findChildren<QObject*>(), timers);
  QElapsedTimer t;
  t.start();
  while (runs == 0 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(s.isPending(id));
  EXPECT_FALSE(s.reschedule(id, 20));
}
