#include "Sentinel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <memory>

bool settleQueuedEvents(int timeoutMs) {
  // Twice: a handler of the first round may itself queue the event the test looks for.
  for (int round = 0; round < 2; ++round) {
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&] { return *ran; }, timeoutMs)) return false;
  }
  return true;
}
