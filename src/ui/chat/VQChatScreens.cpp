#include "VQChatScreens.h"

namespace VQChatScreens {
VQBaseViewController* makeChatViewController(QWidget*) { return nullptr; }
VQBaseViewController* makeFaceViewController(QWidget*) { return nullptr; }
}  // namespace VQChatScreens
