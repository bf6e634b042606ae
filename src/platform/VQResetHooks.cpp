/*
 * Keeps a process-wide list of callbacks and runs them in the order they were added; they stay
 * registered, so each runAll() calls them again.
 */
#include "VQResetHooks.h"

#include <vector>

namespace VQResetHooks {
namespace {
std::vector<std::function<void()>>& hooks() {
  // Built on first use, so add() works even from another source's static initialiser.
  static std::vector<std::function<void()>> h;
  return h;
}
}  // namespace
void add(std::function<void()> hook) { hooks().push_back(std::move(hook)); }
void runAll() {
  // A hook may call add() while the loop runs; the copy keeps the iteration valid, and the new
  // hook waits for the next runAll().
  const auto copy = hooks();
  for (const auto& h : copy) h();
}
}  // namespace VQResetHooks
