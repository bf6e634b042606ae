#include "VQStandInUserInfo.h"

VQStandInUserInfo::VQStandInUserInfo(QWidget* parent) : VQUserInfoScreen(parent) {
  standIn_ = VQStandInScreen::fillOverlay(this, QStringLiteral("VQUserInfoViewController"), QStringLiteral("用户资料"));
}

void VQStandInUserInfo::setUser(const std::shared_ptr<VQUserObject>& user) {
  user_ = user;
  standIn_->record(QStringLiteral("setUser"));
}
