/*
 * Makes the chat pane and the face panel as base-class pointers, so callers need neither concrete
 * header.
 */
#include "VQChatScreens.h"

#include "FaceViewController.h"
#include "VQChatViewController.h"

namespace VQChatScreens {
VQBaseViewController* makeChatViewController(QWidget* parent) { return new VQChatViewController(parent); }
VQBaseViewController* makeFaceViewController(QWidget* parent) { return new FaceViewController(parent); }
}  // namespace VQChatScreens
