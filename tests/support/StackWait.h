#pragma once
// Waiting for a condition while the event loop runs. Unlike QTest::qWaitFor, which sleeps 10 ms
// between rounds, the loop here blocks in the event dispatcher, so every network round trip is
// served as soon as it arrives; the condition is looked at every 2 ms. A sign-in of a dozen round
// trips then takes tens of milliseconds instead of hundreds.

#include <functional>

namespace StackWait {
// True as soon as condition() is; false when timeoutMs passes first.
bool until(const std::function<bool()>& condition, int timeoutMs);
}  // namespace StackWait
