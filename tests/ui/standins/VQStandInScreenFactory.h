#pragma once
// Recording stand-ins of the chat, contact, group and call screens, for tests of the screens that
// make them (the main window, the lists). A test that wants them makes them VQScreenFactory's
// default (installAsDefault) or installs a factory of its own derived from this one.

#include "VQScreenFactory.h"

class VQStandInScreenFactory : public VQScreenFactory {
 public:
  // Making any stand-in factory also installs the shared default.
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
