/*
 * Runs delayed one-shot tasks, either on QTimer or on a hand-driven timeline. Both schedulers map
 * an id to its pending task and remove the entry before running it, so a running task is no longer
 * pending and may schedule or cancel others. The manual one moves its time, and the clock if
 * given, to each task's due time before the call. Ids belong to the scheduler that issued them and
 * mean nothing to one installed later.
 */
#include "VQScheduler.h"

#include <QTimer>

namespace {
VQScheduler* installed = nullptr;
}

VQScheduler& VQScheduler::current() {
  if (installed) return *installed;
  // Never deleted, so objects destroyed at exit can still cancel their tasks.
  static VQTimerScheduler* real = new VQTimerScheduler;
  return *real;
}

void VQScheduler::setCurrent(VQScheduler* scheduler) { installed = scheduler; }

VQScheduler::TaskId VQTimerScheduler::schedule(int ms, std::function<void()> task, QObject* context) {
  // Ids start at 1, which leaves 0 free to mean "no task", as VQKeepAlive uses it.
  const TaskId id = next_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  // A null guard alone can't tell "no context given" from "context destroyed"; this flag does.
  const bool hasContext = context != nullptr;
  QPointer<QObject> guard(context);
  connect(timer, &QTimer::timeout, this, [this, id, timer, hasContext, guard, task = std::move(task)]() {
    timers_.erase(id);
    // Deferred, because the timer is still emitting and its connection owns this very lambda with
    // the task in it.
    timer->deleteLater();
    if (hasContext && guard.isNull()) return;
    task();
  });
  timers_[id] = timer;
  timer->start(qMax(0, ms));
  return id;
}

void VQTimerScheduler::cancel(TaskId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // deleteLater() only posts the deletion, so the timer is still alive for stop() on the next
  // line.
  it->second->deleteLater();
  static_cast<QTimer*>(it->second)->stop();
  timers_.erase(it);
}

bool VQTimerScheduler::isPending(TaskId id) const { return timers_.count(id) != 0; }

bool VQTimerScheduler::reschedule(TaskId id, int ms) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  // Starting a running QTimer restarts its wait; the connection, and with it the task and id,
  // stays.
  static_cast<QTimer*>(it->second)->start(qMax(0, ms));
  return true;
}

VQScheduler::TaskId VQManualScheduler::schedule(int ms, std::function<void()> task, QObject* context) {
  const TaskId id = next_++;
  // At nowMs_ 500 a delay of 1000 gives due 1500; a negative delay counts as 0.
  tasks_[id] = Task{nowMs_ + qMax(0, ms), id, context != nullptr, QPointer<QObject>(context), std::move(task)};
  return id;
}

void VQManualScheduler::cancel(TaskId id) { tasks_.erase(id); }

bool VQManualScheduler::isPending(TaskId id) const { return tasks_.count(id) != 0; }

bool VQManualScheduler::reschedule(TaskId id, int ms) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return false;
  it->second.due = nowMs_ + qMax(0, ms);
  return true;
}

int VQManualScheduler::pendingCount() const { return int(tasks_.size()); }

qint64 VQManualScheduler::nextDueInMs() const {
  // Due times are never negative, so -1 can mark "none found". With nowMs_ 200 and tasks due at
  // 700 and 1200 the answer is 500.
  qint64 best = -1;
  for (const auto& [id, t] : tasks_)
    if (best < 0 || t.due < best) best = t.due;
  return best < 0 ? -1 : best - nowMs_;
}

bool VQManualScheduler::runNextDue(qint64 limit) {
  // Earliest due first; among equal due times, the one scheduled first.
  auto pick = tasks_.end();
  // The map runs in id order and the comparison is strict, so the lower id wins a tie. A
  // rescheduled task keeps its id and thus its old place among equals.
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
    if (it->second.due <= limit && (pick == tasks_.end() || it->second.due < pick->second.due)) pick = it;
  if (pick == tasks_.end()) return false;
  // Taken out of the map first, since the task may change the map while it runs.
  Task t = std::move(pick->second);
  tasks_.erase(pick);
  if (t.due > nowMs_) {
    // The clock counts in seconds: 1500 ms becomes 1.5.
    if (clock_) clock_->advance(double(t.due - nowMs_) / 1000.0);
    nowMs_ = t.due;
  }
  // A task whose context died is dropped but still counts as a round and has moved the time.
  if (!(t.hasContext && t.context.isNull())) t.fn();
  return true;
}

void VQManualScheduler::advance(int ms) {
  // Fixed before the loop, as nowMs_ moves with each task. From 0, advance(1000) with a task that
  // re-schedules itself every 300 ms runs it at 300, 600 and 900, then moves the last 100 ms
  // below.
  const qint64 limit = nowMs_ + ms;
  while (runNextDue(limit)) {
  }
  if (limit > nowMs_) {
    if (clock_) clock_->advance(double(limit - nowMs_) / 1000.0);
    nowMs_ = limit;
  }
}

void VQManualScheduler::runAll(int maxRounds) {
  // One round is one task; the bound ends the loop when tasks keep scheduling new ones.
  for (int i = 0; i < maxRounds && runNextDue(std::numeric_limits<qint64>::max()); ++i) {
  }
}
