#pragma once
// The own profile editor: nickname, sex, birthday and avatar of the signed-in user, saved with
// "user/update" and then, for a newly picked avatar, one upload; after a save the main window
// shows the new nickname and avatar ("kUpdateUserNotifaction").

#include <QImage>

#include <functional>

#include "VQBaseViewController.h"
#include "VQServerResult.h"
#include "VQUserObject.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class VQButton;
class VQImageView;

class VQMyInfoViewController : public VQBaseViewController, public VQServerResult {
  Q_OBJECT
 public:
  // Asks the person for one "png" or "jpg" file; an empty path when cancelled. The default is a
  // file dialog; tests install their own.
  using ImageChooser = std::function<QString(QWidget* parent)>;
  static void setImageChooser(ImageChooser chooser);

  explicit VQMyInfoViewController(QWidget* parent = nullptr);
  ~VQMyInfoViewController() override;

  const VQUserPtr& user() const { return user_; }
  const QImage& image() const { return image_; }

  QWidget* contentView() const { return contentView_; }
  VQImageView* headImageView() const { return headImageView_; }
  QLineEdit* name() const { return name_; }
  QComboBox* sex() const { return sex_; }
  QDateEdit* age() const { return age_; }
  VQButton* updateBtn() const { return updateBtn_; }
  QPushButton* closeBtn() const { return closeBtn_; }

  void headImageViewAction();
  void updateBtnAction();
  void backBtnAction();
  void closeBtnAction();

 protected:
  void viewDidLoad() override;

 private:
  void saved();
  // done runs with the answer's data when task succeeds; a failure stops the busy overlay.
  void expect(const std::shared_ptr<VQConnection>& task, std::function<void(const QJsonObject*)> done);
  void profileAnswered(const QJsonObject* dict);

  QWidget* contentView_ = nullptr;
  VQImageView* headImageView_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* sex_ = nullptr;
  QDateEdit* age_ = nullptr;
  VQButton* updateBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  VQUserPtr user_;
  QImage image_;
  bool birthdayShown_ = false;  // the date control shows a stored birthday (not a default)
};
