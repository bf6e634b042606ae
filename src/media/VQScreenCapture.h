#pragma once
// Where the chat window's screen-capture button starts a capture.

namespace VQScreenCapture {
// True when the screen can be captured here: an X11 session. Under Wayland no client may read the
// screen, and an X11 client inside a Wayland session (XWayland) sees only the other X11 clients,
// so a capture there would copy a black picture.
bool available();
// Starts a capture over the main screen and answers true; where capturing is not available it
// tells the user so instead and answers false.
bool start();
}  // namespace VQScreenCapture
