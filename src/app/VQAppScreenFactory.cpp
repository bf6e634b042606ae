#include "VQAppScreenFactory.h"

#include "VQChatScreens.h"
#include "VQContactScreens.h"
#include "VQMediaScreens.h"

// Type carries its own asterisk, so the condition declares a pointer and tests it for null in one
// step. The owner needs a static maker of the same name, and both makers receive the same parent.
// Arg is a parameter because makeMeetingObject takes a QObject rather than a QWidget.
#define VQ_SCREEN(Type, method, owner, Arg)                                       \
  Type VQAppScreenFactory::method(Arg parent) {                                   \
    if (Type screen = owner::method(parent)) return screen;                       \
    return VQStandInScreenFactory::method(parent);                                \
  }

VQ_SCREEN(VQBaseViewController*, makeChatViewController, VQChatScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeFaceViewController, VQChatScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeFriendViewController, VQContactScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeFriendInfoViewController, VQContactScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeNewFriendViewController, VQContactScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeMyInfoViewController, VQContactScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeSearchUserListVC, VQContactScreens, QWidget*)
VQ_SCREEN(VQUserInfoScreen*, makeUserInfoViewController, VQContactScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeGroupInfoViewController, VQGroupScreens, QWidget*)
VQ_SCREEN(VQBaseViewController*, makeCreateGroupViewController, VQGroupScreens, QWidget*)
VQ_SCREEN(VQMyGroupInfoScreen*, makeMyGroupInfoVC, VQGroupScreens, QWidget*)
VQ_SCREEN(VQUserPickerScreen*, makeSelectUserViewController, VQContactScreens, QWidget*)
VQ_SCREEN(QObject*, makeMeetingObject, VQMediaScreens, QObject*)

#undef VQ_SCREEN
