/*
 * Builds the concrete group screens and returns them through their base types, so a caller can
 * open one without including its class's header.
 */
#include "VQContactScreens.h"

#include "VQCreateGroupViewController.h"
#include "VQGroupInfoViewController.h"
#include "VQMyGroupInfoVC.h"

namespace VQGroupScreens {
VQBaseViewController* makeGroupInfoViewController(QWidget* parent) { return new VQGroupInfoViewController(parent); }
VQBaseViewController* makeCreateGroupViewController(QWidget* parent) { return new VQCreateGroupViewController(parent); }
VQMyGroupInfoScreen* makeMyGroupInfoVC(QWidget* parent) { return new VQMyGroupInfoVC(parent); }
}  // namespace VQGroupScreens
