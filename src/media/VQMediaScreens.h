#pragma once
// What the media folder gives the launch, through the application's factory.

class QObject;

namespace VQMediaScreens {
QObject* makeMeetingObject(QObject* parent);  // the call coordinator, kept for the run
}  // namespace VQMediaScreens
