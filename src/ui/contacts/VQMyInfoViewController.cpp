/*
 * Loads the signed-in user's profile into a form and writes the edited values back. viewDidLoad
 * builds the controls and asks for the profile behind the busy overlay; profileAnswered fills the
 * controls and sets user_, and until then updateBtnAction does nothing. A save is a chain: the
 * text fields go first, a newly picked image_ is uploaded only after they succeed, and saved()
 * ends either path. The profile, update and upload requests go through expect, so a failed step
 * ends the chain without reaching saved().
 */
#include "VQMyInfoViewController.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "VQButton.h"
#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQImageView.h"
#include "VQNotificationNames.h"
#include "VQPaths.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQUserDefaults.h"

namespace {
constexpr int kAvatar = 90;
// One chooser is shared by all instances and built on first use. It starts empty, which
// headImageViewAction takes as the sign to open the file dialog.
VQMyInfoViewController::ImageChooser& chooser() {
  static VQMyInfoViewController::ImageChooser c;
  return c;
}
// Takes seconds since the epoch, fractions allowed, and gives the date in local time.
// updateBtnAction stores local midnight, so both directions must keep using the same time zone or
// a birthday could shift by a day.
QDate dateOf(double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000)).date(); }
}  // namespace

void VQMyInfoViewController::setImageChooser(ImageChooser c) { chooser() = std::move(c); }

VQMyInfoViewController::VQMyInfoViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQMyInfoViewController"));
}

VQMyInfoViewController::~VQMyInfoViewController() = default;

void VQMyInfoViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  contentView_ = VQStyle::centredPanel(this, QSize(340, 400));

  closeBtn_ = VQContactsHost::makeCloseButton(contentView_);
  // The background handler only drops the keyboard focus through backBtnAction; closing is left to
  // closeBtn_.
  VQContactsHost::onBackgroundPress(contentView_, [this] { backBtnAction(); });
  connect(closeBtn_, &QPushButton::clicked, this, [this] { closeBtnAction(); });

  auto* column = new QVBoxLayout(contentView_);
  column->setContentsMargins(36, 36, 36, 28);
  column->setSpacing(14);
  headImageView_ = VQImageView::makeRound(contentView_, QStringLiteral("headImageView"), kAvatar);
  headImageView_->setAccessibleName(QStringLiteral("更换头像"));
  headImageView_->setToolTip(QStringLiteral("更换头像"));
  headImageView_->setDelegate(this);
  headImageView_->setDidTouch(VQImageView::handler([this](VQImageView*) { headImageViewAction(); }));
  column->addWidget(headImageView_, 0, Qt::AlignHCenter);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  name_ = new QLineEdit(contentView_);
  name_->setObjectName(QStringLiteral("name"));
  name_->setAccessibleName(QStringLiteral("昵称"));
  sex_ = new QComboBox(contentView_);
  sex_->setObjectName(QStringLiteral("sex"));
  sex_->setAccessibleName(QStringLiteral("性别"));
  sex_->addItems({QStringLiteral("女"), QStringLiteral("男")});  // index 1 is male
  age_ = new QDateEdit(contentView_);
  age_->setObjectName(QStringLiteral("age"));
  age_->setAccessibleName(QStringLiteral("出生日期"));
  age_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  age_->setCalendarPopup(true);
  form->addRow(QStringLiteral("昵称"), name_);
  form->addRow(QStringLiteral("性别"), sex_);
  form->addRow(QStringLiteral("出生日期"), age_);
  column->addLayout(form);
  column->addStretch();
  updateBtn_ = new VQButton(QStringLiteral("保存"), contentView_);
  updateBtn_->setObjectName(QStringLiteral("updateBtn"));
  updateBtn_->setAccessibleName(updateBtn_->text());
  updateBtn_->setFixedHeight(36);
  VQStyle::actionButton(updateBtn_);
  connect(updateBtn_, &QPushButton::clicked, this, [this] { updateBtnAction(); });
  column->addWidget(updateBtn_);

  wait()->start();
  expect(VQServer::current().getUser(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId), this),
         [this](const QJsonObject* dict) { profileAnswered(dict); });
}

// The overlay is stopped here on failure only, so a success callback for a request started behind
// it has to stop it itself, as profileAnswered does.
void VQMyInfoViewController::expect(const std::shared_ptr<VQConnection>& task, std::function<void(const QJsonObject*)> done) {
  // Every failure stops the busy overlay and is told.
  VQConnection::expect(task, std::move(done), [this] { wait()->stop(); });
}

void VQMyInfoViewController::headImageViewAction() {
  // Works on a copy, so the running chooser stays alive even if another one is installed while it
  // waits for the person.
  ImageChooser choose = chooser();
  const QString path = choose ? choose(this)
                              : QFileDialog::getOpenFileName(this, QString(), VQPaths::picturesOrHome(),
                                                             QStringLiteral("Images (*.png *.jpg)"));
  if (path.isEmpty()) return;
  // A file that cannot be decoded gives a null QImage; returning then keeps an earlier pick and
  // the shown avatar.
  const QImage picked(path);
  if (picked.isNull()) return;
  image_ = picked;
  headImageView_->setImage(image_);
}

void VQMyInfoViewController::updateBtnAction() {
  // Without a loaded profile there is no user object to edit, and a save would have nothing to
  // send.
  if (!user_) return;
  user_->userNickname = name_->text();
  user_->sex = sex_->currentIndex() == 1 ? 1 : 0;
  // A birthday the server never had stays unset unless the person changed the date.
  if (birthdayShown_ || age_->date() != QDate(1970, 1, 1))
    user_->birthday = double(QDateTime(age_->date(), QTime(0, 0)).toSecsSinceEpoch());
  expect(VQServer::current().updateUser(*user_, this), [this](const QJsonObject*) {
    if (!image_.isNull())
      expect(VQServer::current().uploadHeadImage(user_->userId, image_, this), [this](const QJsonObject*) {
        // Cleared once uploaded, so that the next save without a new pick sends the fields alone.
        image_ = QImage();
        VQServer::current().delHeadImage(user_->userId);
        saved();
      });
    else
      saved();
  });
}

void VQMyInfoViewController::backBtnAction() {
  if (QWidget* focus = window()->focusWidget()) focus->clearFocus();
}

void VQMyInfoViewController::closeBtnAction() { VQContactsHost::close(this); }

void VQMyInfoViewController::saved() {
  VQContactsHost::inform(VQConstant::L(QStringLiteral("VQAlert_UpdateOK")));
  VQServer::current().setMyNickname(user_->userNickname);
  VQNotificationCenter::defaultCenter().post(VQNote::kUpdateUserNotifaction, static_cast<QObject*>(this));
}

// A null dict leaves a default user: empty texts, sex index 0 and the date 1970-01-01. With
// birthdayShown_ false that date is a placeholder, which updateBtnAction recognises by the same
// value and does not store.
void VQMyInfoViewController::profileAnswered(const QJsonObject* dict) {
  auto user = std::make_shared<VQUserObject>();
  if (dict) user->getDataFromDict(*dict);
  VQServer::current().getHeadImageSmall(user->userId, headImageView_);
  name_->setText(user->userNickname);
  birthdayShown_ = user->birthday.has_value();
  age_->setDate(birthdayShown_ ? dateOf(*user->birthday) : QDate(1970, 1, 1));
  // The choice matching the shown text, so that saving untouched keeps the stored sex.
  sex_->setCurrentIndex(user->sex.value_or(0) != 0 ? 1 : 0);
  // Set after the controls are filled; from here on a press on the save button takes effect.
  user_ = user;
  wait()->stop();
}
