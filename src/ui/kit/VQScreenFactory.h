#pragma once
// The main window, the conversation list and the launch make the screens of the chat, contact,
// group and call subsystems through this factory. Each made screen belongs to parent (or to the
// caller when parent is null). Without an installed factory the default is used: the main
// window's folder sets its stand-ins (VQStandInScreenFactory) as the default; before that, blank
// screens that carry only the class name of the screen they stand for.

#include <QObject>
#include <QWidget>

#include "VQBaseViewController.h"
#include "VQMyGroupInfoScreen.h"
#include "VQUserInfoScreen.h"
#include "VQUserPickerScreen.h"

class VQScreenFactory {
 public:
  virtual ~VQScreenFactory() = default;

  // Panes of the main window.
  virtual VQBaseViewController* makeChatViewController(QWidget* parent) = 0;        // right pane, conversations tab
  virtual VQBaseViewController* makeFriendViewController(QWidget* parent) = 0;      // middle pane, contacts tab
  virtual VQBaseViewController* makeFriendInfoViewController(QWidget* parent) = 0;  // right pane, contacts tab
  virtual VQBaseViewController* makeGroupInfoViewController(QWidget* parent) = 0;   // right pane, groups tab
  virtual VQBaseViewController* makeNewFriendViewController(QWidget* parent) = 0;   // right pane, "10001" row

  // Overlays laid over the main view; each closes itself by taking its view off.
  virtual VQBaseViewController* makeMyInfoViewController(QWidget* parent) = 0;
  virtual VQBaseViewController* makeSearchUserListVC(QWidget* parent) = 0;
  virtual VQBaseViewController* makeCreateGroupViewController(QWidget* parent) = 0;
  virtual VQUserInfoScreen* makeUserInfoViewController(QWidget* parent) = 0;
  virtual VQMyGroupInfoScreen* makeMyGroupInfoVC(QWidget* parent) = 0;
  // The user picker (see VQUserPickerScreen); the default picks nothing and never calls back.
  virtual VQUserPickerScreen* makeSelectUserViewController(QWidget* parent);

  // Made by the launch and kept for the run.
  virtual VQBaseViewController* makeFaceViewController(QWidget* parent) = 0;  // the face panel
  virtual QObject* makeMeetingObject(QObject* parent) = 0;                    // the call coordinator

  static VQScreenFactory& current();
  static void setCurrent(VQScreenFactory* factory);  // nullptr restores the default
  static void setDefault(VQScreenFactory* factory);  // nullptr restores the blank screens
};
