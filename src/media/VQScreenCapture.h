#pragma once
// Where the chat window's screen-capture button starts a capture.

class QWidget;

namespace VQScreenCapture {
// True when the screen can be captured here: an X11 session. Under Wayland the client cannot read
// other applications' windows, and a capture would only copy a black picture.
bool available();
// Starts a capture over the main screen and answers true; where capturing is not available it
// tells the user so instead and answers false.
bool start();
}  // namespace VQScreenCapture
