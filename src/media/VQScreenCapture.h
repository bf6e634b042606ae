#pragma once
// Where the chat window's screen-capture button starts a capture.
//
// In an X11 session the screen and its window list are read directly. In a Wayland session no
// client may read the screen (and an X11 client there, under XWayland, sees only the other X11
// clients), so the screenshot comes from the desktop portal instead, without a window list: the
// area is chosen by dragging, no window is highlighted under the pointer.

class QDBusConnection;

namespace VQScreenCapture {
// True when the screen can be captured here: an X11 session, or a Wayland session whose desktop
// offers the screenshot portal.
bool available();
// Starts a capture over the main screen and answers true; where capturing is not available it
// tells the user so instead and answers false.
bool start();
// The bus the portal is asked on (the session bus unless a test gives its own).
void setPortalBus(const QDBusConnection& bus);
}  // namespace VQScreenCapture
