#pragma once
// The pair shown by one conversation-list entry, or handed to a screen that opens a chat: the row
// (a contact, a room or a system account) and its last message (or a placeholder).
//
// For a room the row's userId is the room's XMPP JID, its userNickname the group's name, its roomId
// the server's room id, its userDescription the group's description and its showRead the group's
// read-receipt setting.

#include <memory>

#include "VQMessageObject.h"
#include "VQUserObject.h"

class VQMsgAndUserObject;
using VQMsgAndUserPtr = std::shared_ptr<VQMsgAndUserObject>;

class VQMsgAndUserObject {
 public:
  VQMessagePtr message;
  VQUserPtr user;

  static VQMsgAndUserPtr unionWithMessage(VQMessagePtr message, VQUserPtr user) {
    auto pair = std::make_shared<VQMsgAndUserObject>();
    pair->message = std::move(message);
    pair->user = std::move(user);
    return pair;
  }
};
