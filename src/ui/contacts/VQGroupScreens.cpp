#include "VQContactScreens.h"

namespace VQGroupScreens {
VQBaseViewController* makeGroupInfoViewController(QWidget*) { return nullptr; }
VQBaseViewController* makeCreateGroupViewController(QWidget*) { return nullptr; }
VQMyGroupInfoScreen* makeMyGroupInfoVC(QWidget*) { return nullptr; }
}  // namespace VQGroupScreens
