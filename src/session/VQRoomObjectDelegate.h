#pragma once
// What a room object tells the screen that looks after it. Every method is optional: the defaults
// do nothing, so a delegate overrides only the events it cares about. Each call comes after the
// room object's isConnected was updated, with the library room as argument.
//
// A delegate is a QObject that also derives from this class; the room object holds it weakly.

class QXmppMucRoom;

class VQRoomObjectDelegate {
 public:
  virtual ~VQRoomObjectDelegate() = default;
  // The server made the room on our join (status code 201).
  virtual void xmppRoomDidCreate(QXmppMucRoom* room) {}
  virtual void xmppRoomDidJoin(QXmppMucRoom* room) {}
  virtual void xmppRoomDidLeave(QXmppMucRoom* room) {}
  virtual void xmppRoomDidDestroy(QXmppMucRoom* room) {}
};
