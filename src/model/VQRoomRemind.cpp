/*
 * Copies the fields of a room-control message into a record of its own, which can then be posted
 * to observers of room events.
 */
#include "VQRoomRemind.h"

#include "VQMessageObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

void VQRoomRemind::fromObject(const VQMessageObject& m) {
  userId_ = m.fromUserId();
  fromUserName_ = m.fromUserName();
  objectId_ = m.objectId();
  time_ = m.timeSend();
  type_ = m.type();
  roomId_ = m.fileName();
  toUserId_ = m.toUserId();
  toUserName_ = m.toUserName();
  content_ = m.content();
  fileSize_ = m.fileSize();
}

void VQRoomRemind::notify() {
  // The record must already be owned by a shared_ptr; otherwise shared_from_this() throws
  // std::bad_weak_ptr.
  VQNotificationCenter::defaultCenter().post(VQNote::xmppRoomNotifaction, shared_from_this());
}
