#pragma once
// The sign-in form that fills the main window from launch until the first successful sign-in:
// telephone number, password, sign-in button. A sign-in is a chain of two requests, the service
// configuration ("config") and then "user/login"; on success the window grows to the main view's
// size, the main view takes the form's place and the form steps aside for good.
//
// One chain at a time: while one runs, Return in a field or another press does nothing.

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <memory>

#include "VQBaseViewController.h"
#include "VQButton.h"
#include "VQServerResult.h"
#include "VQStyle.h"
#include "VQUserObject.h"

class VQLoginViewController : public VQBaseViewController, public VQServerResult {
  Q_OBJECT
 public:
  static inline const QColor kButtonColor = VQStyle::kBrandBlue;
  // The window's content after sign-in, and the least it may be made.
  static constexpr int kMainWidth = 830;
  static constexpr int kMainHeight = 630;
  static constexpr int kMainMinHeight = 520;

  // mainView is put in the form's place after the sign-in; its view loads then.
  explicit VQLoginViewController(VQBaseViewController* mainView = nullptr, QWidget* parent = nullptr);
  ~VQLoginViewController() override;

  void setMainView(VQBaseViewController* mainView) { mainView_ = mainView; }

  VQButton* loginBtn() const { return loginBtn_; }
  QLineEdit* telePhone() const { return telePhone_; }
  QLineEdit* passworld() const { return passworld_; }
  const VQUserPtr& user() const { return user_; }
  bool isSigningIn() const { return signingIn_; }

  void loginBtnAction();

 protected:
  void viewDidLoad() override;

 private:
  // One request of the sign-in chain: next with its answer's data while signing in still goes on.
  void step(const std::shared_ptr<VQConnection>& task, std::function<void(const QJsonObject*)> next);
  void signedIn(const QJsonObject& data);
  void chainEnded();

  VQButton* loginBtn_ = nullptr;
  QLineEdit* telePhone_ = nullptr;
  QLineEdit* passworld_ = nullptr;
  VQUserPtr user_;
  QPointer<VQBaseViewController> mainView_;
  bool signingIn_ = false;
};
