#pragma once
// The conversation selection payload: the object of "kMessageCellActionNotification", posted by
// the conversation list, the group lists and the contacts list whenever a row is chosen. It is a
// dictionary with exactly two keys: "userObj" (the chosen VQMsgAndUserObject) and "isRight" (the
// group sub-list flag of the list at the moment of posting).

#include <QVariant>
#include <QVariantMap>

#include <any>

#include "VQMsgAndUserObject.h"
#include "VQNotificationCenter.h"

Q_DECLARE_METATYPE(VQMsgAndUserPtr)

namespace VQSelectionPayload {
inline std::any make(const VQMsgAndUserPtr& userObj, bool isRight) {
  return QVariantMap{{QStringLiteral("userObj"), QVariant::fromValue(userObj)},
                     {QStringLiteral("isRight"), isRight}};
}
// The payload's pair; null when the notification carries none.
inline VQMsgAndUserPtr userObj(const VQNotification& note) {
  if (const auto* map = std::any_cast<QVariantMap>(&note.object))
    return map->value(QStringLiteral("userObj")).value<VQMsgAndUserPtr>();
  return note.objectAs<VQMsgAndUserPtr>();
}
inline bool isRight(const VQNotification& note) {
  if (const auto* map = std::any_cast<QVariantMap>(&note.object)) return map->value(QStringLiteral("isRight")).toBool();
  return false;
}
}  // namespace VQSelectionPayload
