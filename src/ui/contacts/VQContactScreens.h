#pragma once
// The contact and group screens this folder gives the main window. A maker that returns null has
// no screen of its own yet, and the application's factory falls back to its stand-in.

class QWidget;
class VQBaseViewController;
class VQUserInfoScreen;
class VQMyGroupInfoScreen;
class VQUserPickerScreen;

namespace VQContactScreens {
VQBaseViewController* makeFriendViewController(QWidget* parent);
VQBaseViewController* makeFriendInfoViewController(QWidget* parent);
VQBaseViewController* makeNewFriendViewController(QWidget* parent);
VQBaseViewController* makeMyInfoViewController(QWidget* parent);
VQBaseViewController* makeSearchUserListVC(QWidget* parent);
VQUserInfoScreen* makeUserInfoViewController(QWidget* parent);
VQUserPickerScreen* makeSelectUserViewController(QWidget* parent);
}  // namespace VQContactScreens

namespace VQGroupScreens {
VQBaseViewController* makeGroupInfoViewController(QWidget* parent);
VQBaseViewController* makeCreateGroupViewController(QWidget* parent);
VQMyGroupInfoScreen* makeMyGroupInfoVC(QWidget* parent);
}  // namespace VQGroupScreens
