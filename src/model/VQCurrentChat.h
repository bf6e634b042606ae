#pragma once
// current_chat_userId: the user or room id of the conversation the chat pane shows; null when it
// shows none. The chat pane sets it; the store reads it so that the open conversation's messages
// are neither counted unread nor held back.

#include <QString>

QString current_chat_userId();
void setCurrent_chat_userId(const QString& peerId);
// True when peerId is the open conversation (a null current id matches nothing).
bool isCurrentChat(const QString& peerId);
