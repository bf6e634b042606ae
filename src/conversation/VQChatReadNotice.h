#pragma once
// Read notices of displayed or played messages go out once per message: the message is asked for
// its notice (the store's rules decide whether one is due), and a received message is then marked
// read in memory and in the store, so no later display, page or reload asks again.

#include "VQMessageObject.h"

namespace VQChatReadNotice {
// True when the message was unread and received, i.e. this call handed its notice on.
bool sendOnce(const VQMessagePtr& msg);
}  // namespace VQChatReadNotice
