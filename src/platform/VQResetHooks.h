#pragma once
// Process-wide objects that cache something of the current user's folders (the open database,
// the defaults file, loaded texts) register here how to let it go. The test harness runs the hooks
// between tests, when every test gets fresh folders.

#include <functional>

namespace VQResetHooks {
void add(std::function<void()> hook);
void runAll();
}  // namespace VQResetHooks
