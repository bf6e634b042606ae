#include "VQChatScreens.h"

#include "VQChatViewController.h"

namespace VQChatScreens {
VQBaseViewController* makeChatViewController(QWidget* parent) { return new VQChatViewController(parent); }
VQBaseViewController* makeFaceViewController(QWidget*) { return nullptr; }
}  // namespace VQChatScreens
