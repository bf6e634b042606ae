#pragma once
// The stand-ins of the chat, contact, group and call screens, which live beside the main window
// until those subsystems bring their screens. The main window makes them the default of
// VQScreenFactory (installAsDefault) when no factory was installed.

#include "VQScreenFactory.h"

class VQStandInScreenFactory : public VQScreenFactory {
 public:
  // Making any stand-in factory (the application's, a test's) also installs the shared default.
  VQStandInScreenFactory();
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
  VQBaseViewController* makeFaceViewController(QWidget* parent) override;
  QObject* makeMeetingObject(QObject* parent) override;

  // Makes one shared set of stand-ins VQScreenFactory's default; later calls change nothing.
  static void installAsDefault();
};
