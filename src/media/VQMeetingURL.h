#pragma once
// The address of a web meeting page: the configured meeting base followed by the room, with the
// word "audio" between them for a group audio meeting. Rooms come from peers' messages, so an
// address is built only from a room of the expected form - a user id of decimal digits, or a room
// name of 32 lower-case hexadecimal digits - as one percent-encoded path segment after an https
// base that ends in "/". Anything else gives no address.

#include <QString>
#include <QUrl>

namespace VQMeetingURL {
// The configuration's "jitsiServer" when it is an https address ending in "/", else the built-in
// meeting host.
QString base();
bool isUserRoom(const QString& room);      // a user id: decimal digits
bool isRoomJidName(const QString& room);   // 32 lower-case hexadecimal digits
// The page of a one-to-one call (room: the caller's user id) or of a group meeting (room: the
// room's name; audio puts "audio" before it). Invalid for any other room.
QUrl callUrl(const QString& callerId);
QUrl meetingUrl(const QString& roomJid, bool audio);
// The room the message's page is on: the caller for asks, the room for invitations.
QUrl forRoom(const QString& room, bool group, bool audio);
}  // namespace VQMeetingURL
