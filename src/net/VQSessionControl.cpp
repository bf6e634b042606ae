/*
 * Holds the provider in a function-local static that a reset hook empties; current() calls it on
 * every request and gives null while none is set.
 */
#include "VQSessionControl.h"

#include <QtGlobal>

#include "VQResetHooks.h"

namespace {
VQSessionControl::Provider& provider() {
  static VQSessionControl::Provider p;
  static const bool hooked = [] {
    VQResetHooks::add([] { provider() = nullptr; });
    return true;
  }();
  Q_UNUSED(hooked);
  return p;
}
}  // namespace

VQSessionControl* VQSessionControl::current() { return provider() ? provider()() : nullptr; }
void VQSessionControl::setProvider(Provider p) { provider() = std::move(p); }
