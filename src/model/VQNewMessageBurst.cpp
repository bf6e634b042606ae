#include "VQNewMessageBurst.h"

#include <QtGlobal>

#include "VQClock.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQResetHooks.h"
#include "VQScheduler.h"

VQNewMessageBurst& VQNewMessageBurst::sharedInstance() {
  static VQNewMessageBurst burst;
  static const bool hooked = [] {
    VQResetHooks::add([] { burst = VQNewMessageBurst(); });
    return true;
  }();
  (void)hooked;
  return burst;
}

void VQNewMessageBurst::holdBack() {
  lastNewMsgTime_ = VQClock::nowSeconds();
  // One check pending for the whole burst, moved to 3 s after each held-back message: a backlog
  // of thousands arms no timer of its own per message.
  VQScheduler& scheduler = VQScheduler::current();
  if (check_ && checkScheduler_ == &scheduler && scheduler.reschedule(check_, VQTimers::kBurstEndMs)) return;
  checkScheduler_ = &scheduler;
  check_ = scheduler.schedule(VQTimers::kBurstEndMs, [period = holdBackPeriod_] {
    VQNewMessageBurst& burst = sharedInstance();
    if (period != burst.holdBackPeriod_) return;
    burst.check_ = 0;
    burst.burstEnd();
  });
}

void VQNewMessageBurst::burstEnd() {
  if (newMsgCount_ != 0) return;
  // The check runs when its timer fires, 3 s after the message that armed it; counted in whole
  // milliseconds, so that the check of the last held-back message always sees its 3 s.
  const qint64 quietMs = qRound64((VQClock::nowSeconds() - lastNewMsgTime_) * 1000.0);
  if (quietMs < VQTimers::kBurstEndMs) return;
  newMsgCount_ = 1;
  VQNotificationCenter::defaultCenter().post(VQNote::xmppAllMsgNotifaction);
}

void VQNewMessageBurst::reset() {
  newMsgCount_ = 0;
  ++holdBackPeriod_;
  // A check still pending is void (its period is over); the next hold-back arms a new one.
  check_ = 0;
}
