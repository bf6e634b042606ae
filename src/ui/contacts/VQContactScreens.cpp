/*
 * Builds a new screen on each call and returns it as a base or screen type, so callers do not need
 * the concrete class's header. A screen made with a null parent is the caller's to delete.
 */
#include "VQContactScreens.h"

#include "VQFriendInfoViewController.h"
#include "VQFriendViewController.h"
#include "VQMyInfoViewController.h"
#include "VQNewFriendViewController.h"
#include "VQSearchUserListVC.h"
#include "VQSelectUserViewController.h"
#include "VQUserInfoViewController.h"

namespace VQContactScreens {
VQBaseViewController* makeFriendViewController(QWidget* parent) { return new VQFriendViewController(parent); }
VQBaseViewController* makeFriendInfoViewController(QWidget* parent) { return new VQFriendInfoViewController(parent); }
VQBaseViewController* makeNewFriendViewController(QWidget* parent) { return new VQNewFriendViewController(parent); }
VQBaseViewController* makeMyInfoViewController(QWidget* parent) { return new VQMyInfoViewController(parent); }
VQBaseViewController* makeSearchUserListVC(QWidget* parent) { return new VQSearchUserListVC(parent); }
VQUserInfoScreen* makeUserInfoViewController(QWidget* parent) { return new VQUserInfoViewController(parent); }
// Returned as a picker rather than a plain view controller, because callers read the chosen users
// from it through selectArray.
VQUserPickerScreen* makeSelectUserViewController(QWidget* parent) { return new VQSelectUserViewController(parent); }
}  // namespace VQContactScreens
