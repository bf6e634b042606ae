#include "VQMediaScreens.h"

namespace VQMediaScreens {
QObject* makeMeetingObject(QObject*) { return nullptr; }
}  // namespace VQMediaScreens
