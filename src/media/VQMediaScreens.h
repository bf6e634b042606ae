#pragma once
// What the media folder gives the launch. A maker that returns null has no object of its own
// yet, and the application's factory falls back to its stand-in.

class QObject;

namespace VQMediaScreens {
QObject* makeMeetingObject(QObject* parent);  // the call coordinator, kept for the run
}  // namespace VQMediaScreens
