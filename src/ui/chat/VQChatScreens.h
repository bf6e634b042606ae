#pragma once
// The screens this folder gives the main window, through the application's factory.

class QWidget;
class VQBaseViewController;

namespace VQChatScreens {
VQBaseViewController* makeChatViewController(QWidget* parent);
VQBaseViewController* makeFaceViewController(QWidget* parent);
}  // namespace VQChatScreens
