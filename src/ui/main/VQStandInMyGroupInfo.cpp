#include "VQStandInMyGroupInfo.h"

VQStandInMyGroupInfo::VQStandInMyGroupInfo(QWidget* parent) : VQMyGroupInfoScreen(parent) {
  standIn_ = VQStandInScreen::fillOverlay(this, QStringLiteral("VQMyGroupInfoVC"), QStringLiteral("群设置"));
}

void VQStandInMyGroupInfo::setUserObj(const std::shared_ptr<VQMsgAndUserObject>& userObj) {
  userObj_ = userObj;
  standIn_->record(QStringLiteral("setUserObj"));
}

void VQStandInMyGroupInfo::setChatRoom(VQRoomObject* chatRoom) {
  chatRoom_ = chatRoom;
  standIn_->record(QStringLiteral("setChatRoom"));
}

void VQStandInMyGroupInfo::setRoom(const std::shared_ptr<roomData>& room) {
  room_ = room;
  standIn_->record(QStringLiteral("setRoom"));
}
