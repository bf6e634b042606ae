#include "VQCurrentChat.h"

#include "VQResetHooks.h"

namespace {
QString& value() {
  static QString id;
  static const bool hooked = [] {
    VQResetHooks::add([] { id = QString(); });
    return true;
  }();
  (void)hooked;
  return id;
}
}  // namespace

QString current_chat_userId() { return value(); }
void setCurrent_chat_userId(const QString& peerId) { value() = peerId; }
bool isCurrentChat(const QString& peerId) { return !value().isNull() && value() == peerId; }
