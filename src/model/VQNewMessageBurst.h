#pragma once
// The new-message burst: after the session is made and after each sign-out, announcements of
// visible messages for closed conversations are held back while the backlog arrives. Once 3 s pass
// without a held-back message, one "xmppAllMsgNotifaction" tells the screens to refresh, and from
// then on every message is announced at once until the next sign-out.
//
// The counters belong to the session: it calls reset() when it signs out.

#include <QString>

#include "VQScheduler.h"

class VQNewMessageBurst {
 public:
  static VQNewMessageBurst& sharedInstance();

  int newMsgCount() const { return newMsgCount_; }
  double lastNewMsgTime() const { return lastNewMsgTime_; }
  bool isHoldingBack() const { return newMsgCount_ == 0; }

  // A message announced at once.
  void countAnnounced() { ++newMsgCount_; }
  // A held-back message: remembers its time and checks again 3 s later.
  void holdBack();
  // The delayed check: ends the burst when nothing was held back for 3 s.
  void burstEnd();
  // Sign-out: hold back again. Checks still scheduled for messages held back before it are void:
  // they would otherwise end the next sign-in's hold-back before its backlog has arrived.
  void reset();

 private:
  VQNewMessageBurst() = default;
  int newMsgCount_ = 0;
  double lastNewMsgTime_ = 0;
  int holdBackPeriod_ = 0;  // counts the sign-outs
  VQScheduler::TaskId check_ = 0;          // the pending check of this period, 0 when none
  VQScheduler* checkScheduler_ = nullptr;  // where it is pending
};
