#include "VQStandInMeetingObject.h"

#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

VQStandInMeetingObject::VQStandInMeetingObject(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("VQMeetingObject"));
  auto& center = VQNotificationCenter::defaultCenter();
  center.addObserver(this, VQNote::xmppNewMsgNotifaction, [this](const VQNotification&) { ++newMessages_; });
  center.addObserver(this, VQNote::kCallAnswerNotification, [this](const VQNotification&) { ++callAnswers_; });
}
