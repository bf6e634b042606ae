#pragma once
// current_chat_userId: the user or room id of the conversation the chat pane shows right now;
// null when it shows none (dropped, placeholder shown, or its conversation deleted). The chat pane
// sets and clears it; the store reads it so that the shown conversation's messages are not counted
// unread.
//
// The last opened conversation is kept apart: the conversation list reselects it after a reload
// even while the pane is dropped, and it never stops a message from being counted.

#include <QString>

QString current_chat_userId();
void setCurrent_chat_userId(const QString& peerId);
// True when peerId is the shown conversation (a null current id matches nothing).
bool isCurrentChat(const QString& peerId);

QString lastOpenedChatUserId();
void setLastOpenedChatUserId(const QString& peerId);
