#include "VQMessageSender.h"

namespace {
VQMessageSender* installed = nullptr;
}

VQMessageSender* VQMessageSender::current() { return installed; }
void VQMessageSender::setCurrent(VQMessageSender* sender) { installed = sender; }
