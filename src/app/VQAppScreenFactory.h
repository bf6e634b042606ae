#pragma once
// The screens of the whole client: each maker asks the folder that owns the screen, and a folder
// that has no screen of its own yet leaves the stand-in in its place.

#include "VQStandInScreenFactory.h"

class VQAppScreenFactory : public VQStandInScreenFactory {
 public:
  VQBaseViewController* makeChatViewController(QWidget* parent) override;
  VQBaseViewController* makeFriendViewController(QWidget* parent) override;
  VQBaseViewController* makeFriendInfoViewController(QWidget* parent) override;
  VQBaseViewController* makeGroupInfoViewController(QWidget* parent) override;
  VQBaseViewController* makeNewFriendViewController(QWidget* parent) override;
  VQBaseViewController* makeMyInfoViewController(QWidget* parent) override;
  VQBaseViewController* makeSearchUserListVC(QWidget* parent) override;
  VQBaseViewController* makeCreateGroupViewController(QWidget* parent) override;
  VQUserInfoScreen* makeUserInfoViewController(QWidget* parent) override;
  VQMyGroupInfoScreen* makeMyGroupInfoVC(QWidget* parent) override;
  VQUserPickerScreen* makeSelectUserViewController(QWidget* parent) override;
  VQBaseViewController* makeFaceViewController(QWidget* parent) override;
  QObject* makeMeetingObject(QObject* parent) override;
};
