#pragma once
// Stand-in of the other-user profile card: remembers the user it was given.

#include "VQStandInScreen.h"
#include "VQUserInfoScreen.h"

class VQStandInUserInfo : public VQUserInfoScreen {
  Q_OBJECT
 public:
  explicit VQStandInUserInfo(QWidget* parent = nullptr);
  void setUser(const std::shared_ptr<VQUserObject>& user) override;
  std::shared_ptr<VQUserObject> user() const { return user_; }
  VQStandInScreen* standIn() const { return standIn_; }

 private:
  VQStandInScreen* standIn_;
  std::shared_ptr<VQUserObject> user_;
};
