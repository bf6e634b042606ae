#pragma once
// One small interface for every timer of the client, so that tests run them on a manual clock.
// Tasks run on the main thread. A task whose context object is destroyed never runs.

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

#include "VQClock.h"

// The durations of the design, in milliseconds.
namespace VQTimers {
constexpr int kLoginRetryMs = 10000;      // XMPP login retry after a failed or lost login
constexpr int kReloginQuestionMs = 500;   // the re-login question after a lost session
constexpr int kXmppLoginDelayMs = 1000;   // XMPP login after a successful sign-in
constexpr int kResendCheckMs = 20000;     // resend check after every send
constexpr int kBurstEndMs = 3000;         // end of the new-message burst
constexpr int kDebounceMs = 1000;         // click debounce
constexpr int kRingTickMs = 1000;         // incoming-call ring
constexpr int kRingTicks = 30;
constexpr int kVoiceAnimationMs = 300;
constexpr int kHistoryPagingGuardMs = 2000;
constexpr int kPingReplyMs = 10000;       // keep-alive reply time
}  // namespace VQTimers

class VQScheduler {
 public:
  using TaskId = quint64;
  virtual ~VQScheduler() = default;
  // Runs task once after ms milliseconds. With a context, the task is dropped when the context dies.
  virtual TaskId schedule(int ms, std::function<void()> task, QObject* context = nullptr) = 0;
  virtual void cancel(TaskId id) = 0;
  virtual bool isPending(TaskId id) const = 0;
  // Moves a pending task to ms milliseconds from now, keeping its task, context and id, for the
  // timers armed again and again (an idle wait restarted by every stanza): one timer for all its
  // armings. False when id is not pending here (it ran or was cancelled): nothing is scheduled then.
  // A scheduler that cannot move tasks answers false, and the caller schedules anew.
  virtual bool reschedule(TaskId id, int ms) {
    (void)id;
    (void)ms;
    return false;
  }

  static VQScheduler& current();
  // Replaces the scheduler (tests); nullptr restores the real one. The caller keeps ownership.
  static void setCurrent(VQScheduler* scheduler);
};

// Real timers: QTimer with Qt::PreciseTimer, since the rules compare against exact durations.
class VQTimerScheduler : public QObject, public VQScheduler {
  Q_OBJECT
 public:
  TaskId schedule(int ms, std::function<void()> task, QObject* context = nullptr) override;
  void cancel(TaskId id) override;
  bool isPending(TaskId id) const override;
  bool reschedule(TaskId id, int ms) override;

 private:
  std::map<TaskId, QObject*> timers_;
  TaskId next_ = 1;
};

// Manual timers for tests: nothing runs until advance(); advance() also moves the manual clock
// (when one is given) to each task's due time before running it.
class VQManualScheduler : public VQScheduler {
 public:
  explicit VQManualScheduler(VQManualClock* clock = nullptr) : clock_(clock) {}
  TaskId schedule(int ms, std::function<void()> task, QObject* context = nullptr) override;
  void cancel(TaskId id) override;
  bool isPending(TaskId id) const override;
  bool reschedule(TaskId id, int ms) override;
  // Tasks scheduled so far (a rescheduled task counts once).
  int scheduledCount() const { return int(next_ - 1); }

  // Moves time forward by ms, running every task that falls due, in due order.
  void advance(int ms);
  // Runs every pending task (and those they schedule) up to a limit of rounds.
  void runAll(int maxRounds = 1000);
  int pendingCount() const;
  qint64 elapsedMs() const { return nowMs_; }
  // Delay of the pending task that comes due first, or -1.
  qint64 nextDueInMs() const;

 private:
  struct Task {
    qint64 due;
    TaskId id;
    bool hasContext;
    QPointer<QObject> context;
    std::function<void()> fn;
  };
  bool runNextDue(qint64 limit);
  VQManualClock* clock_;
  std::map<TaskId, Task> tasks_;
  TaskId next_ = 1;
  qint64 nowMs_ = 0;
};
