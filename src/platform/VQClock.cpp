/*
 * Every reading goes through the installed clock, or the system clock when there is none.
 */
#include "VQClock.h"

namespace {
VQSystemClock systemClock;
VQClock* installed = nullptr;
}  // namespace

VQClock& VQClock::current() { return installed ? *installed : systemClock; }
void VQClock::setCurrent(VQClock* clock) { installed = clock; }

QDateTime VQClock::nowDateTime() {
  // Whole milliseconds are kept and any finer fraction is cut: 1.5 seconds gives 1500.
  return QDateTime::fromMSecsSinceEpoch(qint64(current().now() * 1000.0));
}

double VQSystemClock::now() const { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
