#include "VQCurrentChat.h"

#include "VQResetHooks.h"

namespace {
struct Chats {
  QString shown;
  QString lastOpened;
};

Chats& chats() {
  static Chats value;
  static const bool hooked = [] {
    VQResetHooks::add([] { value = Chats(); });
    return true;
  }();
  (void)hooked;
  return value;
}
}  // namespace

QString current_chat_userId() { return chats().shown; }
void setCurrent_chat_userId(const QString& peerId) { chats().shown = peerId; }
bool isCurrentChat(const QString& peerId) { return !chats().shown.isNull() && chats().shown == peerId; }

QString lastOpenedChatUserId() { return chats().lastOpened; }
void setLastOpenedChatUserId(const QString& peerId) { chats().lastOpened = peerId; }
