#pragma once
// What a message tells the rest of the client: its announcements (new message, receipt, timeout,
// file received), with the new-message burst holding back the backlog; the read notice a received
// message asks for; a room-control event's notice; a blog notice; and the end of its file's
// download.

#include <QString>

class VQMessageObject;

class VQMessageEvents {
 public:
  enum Announcement { Receipt, MyLastSend, Timeout, FileReceived };

  // "xmppNewMsgNotifaction" now, or held back while a burst of backlog arrives.
  static void announceNew(VQMessageObject& m);
  static void announce(VQMessageObject& m, Announcement which);
  // A room-control event (type / 100 == 9) as a VQRoomRemind notification.
  static void announceRoomRemind(const VQMessageObject& m);
  // Hands a read notice for this received message to the message sender when the rules allow.
  static void sendReadNotice(VQMessageObject& m);
  // A blog notice (603) of the account "10002" becomes a blog record.
  static void storeBlogNotice(const VQMessageObject& m);

  // Where a download of content (the file's address) is kept: VQFileLayout::downloadedMediaPath,
  // named by a hash of the whole address and a known extension, never by the peer's file name.
  static QString downloadedFilePath(const VQMessageObject& m);
  // Records the download's end on the row and announces "kMsgDrawIsReceiveNotifaction".
  static void downloadEnded(VQMessageObject& m, bool ok);
};
