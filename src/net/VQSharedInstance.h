#pragma once
// The one instance of a service of the run: the application installs the object it owns; before
// that (and in tests that install none) one is made on first use and dropped when the test
// harness resets the process between tests.

#include <memory>

#include "VQResetHooks.h"

template <typename T>
class VQSharedInstance {
 public:
  static T& current() {
    if (installed()) return *installed();
    auto& made = fallback();
    if (!made) made = std::make_unique<T>();
    return *made;
  }
  static void setCurrent(T* instance) { installed() = instance; }
  static bool isCurrent(const T* instance) { return installed() == instance; }

 private:
  static T*& installed() {
    static T* instance = nullptr;
    return instance;
  }
  static std::unique_ptr<T>& fallback() {
    static std::unique_ptr<T> made;
    static const bool hooked = (VQResetHooks::add([] { fallback().reset(); }), true);
    (void)hooked;
    return made;
  }
};
