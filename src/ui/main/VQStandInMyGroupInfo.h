#pragma once
// Stand-in of the group settings overlay: remembers the row, room object and room it was given.

#include "VQMyGroupInfoScreen.h"
#include "VQStandInScreen.h"

class VQStandInMyGroupInfo : public VQMyGroupInfoScreen {
  Q_OBJECT
 public:
  explicit VQStandInMyGroupInfo(QWidget* parent = nullptr);
  void setUserObj(const std::shared_ptr<VQMsgAndUserObject>& userObj) override;
  void setChatRoom(VQRoomObject* chatRoom) override;
  void setRoom(const std::shared_ptr<roomData>& room) override;

  std::shared_ptr<VQMsgAndUserObject> userObj() const { return userObj_; }
  VQRoomObject* chatRoom() const { return chatRoom_; }
  std::shared_ptr<roomData> room() const { return room_; }
  VQStandInScreen* standIn() const { return standIn_; }

 private:
  VQStandInScreen* standIn_;
  std::shared_ptr<VQMsgAndUserObject> userObj_;
  VQRoomObject* chatRoom_ = nullptr;
  std::shared_ptr<roomData> room_;
};
