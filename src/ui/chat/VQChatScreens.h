#pragma once
// The screens this folder gives the main window. A maker that returns null has no screen of its
// own yet, and the application's factory falls back to its stand-in.

class QWidget;
class VQBaseViewController;

namespace VQChatScreens {
VQBaseViewController* makeChatViewController(QWidget* parent);
VQBaseViewController* makeFaceViewController(QWidget* parent);
}  // namespace VQChatScreens
