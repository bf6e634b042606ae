#pragma once
// A room event made from a received room-control message (9xx), posted as "xmppRoomNotifaction"
// before the store rewrites the message into a tip. Not stored.

#include <QString>

#include <memory>
#include <optional>

class VQMessageObject;

class VQRoomRemind : public std::enable_shared_from_this<VQRoomRemind> {
 public:
  // Copies the event fields of the message as received.
  void fromObject(const VQMessageObject& message);
  // Posts "xmppRoomNotifaction" synchronously with this record (a shared_ptr) as the object.
  void notify();

  const QString& userId() const { return userId_; }  // the member who acted
  void setUserId(const QString& v) { userId_ = v; }
  const QString& fromUserName() const { return fromUserName_; }
  void setFromUserName(const QString& v) { fromUserName_ = v; }
  const QString& objectId() const { return objectId_; }  // the room's XMPP id
  void setObjectId(const QString& v) { objectId_ = v; }
  std::optional<double> time() const { return time_; }
  void setTime(std::optional<double> v) { time_ = v; }
  int type() const { return type_; }  // the 9xx code, unchanged
  void setType(int v) { type_ = v; }
  const QString& roomId() const { return roomId_; }  // the server's room id (sent in fileName)
  void setRoomId(const QString& v) { roomId_ = v; }
  const QString& toUserId() const { return toUserId_; }  // the member acted upon
  void setToUserId(const QString& v) { toUserId_ = v; }
  const QString& toUserName() const { return toUserName_; }
  void setToUserName(const QString& v) { toUserName_ = v; }
  const QString& content() const { return content_; }
  void setContent(const QString& v) { content_ = v; }
  std::optional<qint64> fileSize() const { return fileSize_; }
  void setFileSize(std::optional<qint64> v) { fileSize_ = v; }

 private:
  QString userId_;
  QString fromUserName_;
  QString objectId_;
  std::optional<double> time_;
  int type_ = 0;
  QString roomId_;
  QString toUserId_;
  QString toUserName_;
  QString content_;
  std::optional<qint64> fileSize_;
};
