/*
 * Polls the condition from a 2 ms timer inside a nested event loop, so other slots of the program
 * can run during the wait.
 */
#include "StackWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace StackWait {
bool until(const std::function<bool()>& condition, int timeoutMs) {
  if (condition()) return true;
  QEventLoop loop;
  QElapsedTimer elapsed;
  elapsed.start();
  bool met = false;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // Tested before the deadline, so a condition met in the last round still counts.
    met = condition();
    if (met || elapsed.elapsed() >= timeoutMs) loop.quit();
  });
  poll.start(2);
  loop.exec();
  return met;
}
}  // namespace StackWait
