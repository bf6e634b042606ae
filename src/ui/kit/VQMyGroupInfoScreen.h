#pragma once
// What the lists rely on of the group settings overlay: setUserObj(), setChatRoom() and setRoom(),
// called in that order; setRoom() fills it.

#include <memory>

#include "VQBaseViewController.h"

class VQMsgAndUserObject;
class VQRoomObject;
class roomData;

class VQMyGroupInfoScreen : public VQBaseViewController {
  Q_OBJECT
 public:
  using VQBaseViewController::VQBaseViewController;
  virtual void setUserObj(const std::shared_ptr<VQMsgAndUserObject>& userObj) = 0;
  virtual void setChatRoom(VQRoomObject* chatRoom) = 0;  // owned by the room pool
  virtual void setRoom(const std::shared_ptr<roomData>& room) = 0;
};
