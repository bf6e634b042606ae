#pragma once
// The group rows the group screens write to the contact table.

#include <QObject>

#include "VQUserObject.h"

namespace VQGroupRows {
// The row of a room the user has just joined, from the group row the screen holds: stored as a
// new room row when there is none; otherwise the stored row takes over only the name, the
// description, the server's room id and the read-receipt setting, so the conversation's summary,
// unread count and times survive.
void storeJoinedRoom(const VQUserObject& group);
// A copy of the five group fields of a row (the pair a screen hands to the main window).
VQUserPtr groupCopy(const VQUserObject& group);
// The receiver of the membership requests whose answer nobody waits for ("room/member/update"
// after a join or a creation): it lives for the run, so the request reaches the service even when
// the screen that sent it is gone a moment later (opening the chat takes the pane away). A failed
// answer gets the standard alert.
QObject* memberUpdateReceiver();
}  // namespace VQGroupRows
