/*
 * Keeps one process-wide pointer to the installed host and answers the static lookups from it,
 * with fallbacks while it is null.
 */
#include "VQMainViewHost.h"

#include "VQWaitView.h"

namespace {
VQMainViewHost* installed = nullptr;
}  // namespace

VQMainViewHost::~VQMainViewHost() {
  // A host already replaced through setCurrent() can die without uninstalling its successor.
  if (installed == this) installed = nullptr;
}

VQMainViewHost* VQMainViewHost::current() { return installed; }

void VQMainViewHost::setCurrent(VQMainViewHost* host) { installed = host; }

VQShowType VQMainViewHost::chosenTab(VQShowType fallback) { return installed ? installed->showType() : fallback; }

QWidget* VQMainViewHost::overlayHost(const QWidget* from) {
  if (installed)
    if (QWidget* main = installed->mainView()) return main;
  if (from) return const_cast<QWidget*>(from)->window();
  return VQWaitView::keyContentView();
}
