#pragma once
// What the lists rely on of the other-user profile card: it is filled by setUser().

#include <memory>

#include "VQBaseViewController.h"

class VQUserObject;

class VQUserInfoScreen : public VQBaseViewController {
  Q_OBJECT
 public:
  using VQBaseViewController::VQBaseViewController;
  virtual void setUser(const std::shared_ptr<VQUserObject>& user) = 0;
};
