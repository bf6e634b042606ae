#pragma once
// The windows on the main screen as the X server knows them, for the capture to highlight: the
// root window's children from front to back that are mapped and viewable, without the capture's
// own window. Ordinary windows are layer 0; override-redirect windows (menus, tooltips, other
// overlays) lie above that layer and are listed with layer 1.
// Off X11 (Wayland, the offscreen platform) the list is empty.

#include <vector>

#include "VQCaptureLogic.h"

class QWidget;

namespace VQCaptureWindowList {
// Bounds are in the main screen's coordinates with a top-left origin, border included.
std::vector<VQCaptureLogic::WindowInfo> onScreen(const QWidget* own);
}  // namespace VQCaptureWindowList
