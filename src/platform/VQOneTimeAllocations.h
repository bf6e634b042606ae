#pragma once
// What a library allocates once and keeps for the life of the process (a platform integration and
// its screens, a loaded crypto provider) is no leak. In a build with the leak checker, allocations
// made on this thread while one of these lives are not reported; elsewhere it does nothing.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_WITH_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VQ_WITH_LEAK_CHECKER)
#define VQ_WITH_LEAK_CHECKER 1
#endif

#ifdef VQ_WITH_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

class VQOneTimeAllocations {
 public:
#ifdef VQ_WITH_LEAK_CHECKER
  VQOneTimeAllocations() { __lsan_disable(); }
  ~VQOneTimeAllocations() { __lsan_enable(); }
#else
  VQOneTimeAllocations() {}  // not trivial, so that a scope holding one raises no unused warning
  ~VQOneTimeAllocations() {}
#endif
  VQOneTimeAllocations(const VQOneTimeAllocations&) = delete;
  VQOneTimeAllocations& operator=(const VQOneTimeAllocations&) = delete;
};
