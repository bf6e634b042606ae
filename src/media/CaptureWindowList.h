#pragma once
// The windows on the screen for the screen capture, front to back, from the X server: the root
// window's children in stacking order that are viewable, with their frames in root coordinates,
// leaving out the given window of our own. Empty away from X11 (Wayland, offscreen).

#include <QList>
#include <QRect>

namespace CaptureWindowList {
QList<QRect> onScreen(quintptr ownWindow);
}
