/*
 * Returns the coordinator as a plain QObject, hiding its class from callers.
 */
#include "VQMediaScreens.h"

#include "VQMeetingObject.h"

namespace VQMediaScreens {
QObject* makeMeetingObject(QObject* parent) { return new VQMeetingObject(parent); }
}  // namespace VQMediaScreens
