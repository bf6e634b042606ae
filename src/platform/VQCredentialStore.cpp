/*
 * Hands out the installed store, or an in-memory one made on first use and shared from then on.
 */
#include "VQCredentialStore.h"

namespace {
VQCredentialStore* installed = nullptr;
}

VQCredentialStore& VQCredentialStore::current() {
  if (installed) return *installed;
  static VQMemoryCredentialStore memory;
  return memory;
}

void VQCredentialStore::setCurrent(VQCredentialStore* store) { installed = store; }
