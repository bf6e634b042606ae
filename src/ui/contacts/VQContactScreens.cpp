#include "VQContactScreens.h"

namespace VQContactScreens {
VQBaseViewController* makeFriendViewController(QWidget*) { return nullptr; }
VQBaseViewController* makeFriendInfoViewController(QWidget*) { return nullptr; }
VQBaseViewController* makeNewFriendViewController(QWidget*) { return nullptr; }
VQBaseViewController* makeMyInfoViewController(QWidget*) { return nullptr; }
VQBaseViewController* makeSearchUserListVC(QWidget*) { return nullptr; }
VQUserInfoScreen* makeUserInfoViewController(QWidget*) { return nullptr; }
}  // namespace VQContactScreens
