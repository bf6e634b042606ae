/*
 * Builds the sign-in form, runs the requests behind it and hands the window to the main view. A
 * click or Return enters loginBtnAction(), which copies the fields into user_ and starts the wait
 * display. step() then carries the chain from the settings answer to the login answer, and
 * signedIn() fills the session, enlarges the window and swaps the views. Failure and success both
 * leave through chainEnded(), which clears signingIn_ and so lets the form be used again.
 */
#include "VQLoginViewController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "CustomWindow.h"
#include "VQConstant.h"
#include "VQImages.h"
#include "VQOverlayHost.h"
#include "VQServer.h"
#include "versionManage.h"

namespace {

QLineEdit* makeField(QWidget* parent, const QString& objectName, const QString& placeholder) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setPlaceholderText(placeholder);
  // The hint goes once the field is typed in; the name stays.
  field->setAccessibleName(placeholder);
  field->setFixedHeight(36);
  field->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #D5DCE4;border-radius:3px;padding:0 10px;background:#FFFFFF;}"
                                      "QLineEdit:focus{border-color:%1;}")
                           .arg(VQStyle::css(VQStyle::kBrandBlue)));
  return field;
}
}  // namespace

VQLoginViewController::VQLoginViewController(VQBaseViewController* mainView, QWidget* parent)
    : VQBaseViewController(parent), mainView_(mainView) {
  setObjectName(QStringLiteral("VQLoginViewController"));
}

VQLoginViewController::~VQLoginViewController() = default;

void VQLoginViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(36, 48, 36, 36);
  layout->setSpacing(12);

  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setPixmap(VQImages::pixmap(QStringLiteral("avatar_normal"), QSize(72, 72), devicePixelRatioF()));
  logo->setAlignment(Qt::AlignHCenter);
  layout->addWidget(logo);
  auto* title = new QLabel(QStringLiteral("VQ Chat"), this);
  title->setAlignment(Qt::AlignHCenter);
  QFont titleFont = title->font();
  titleFont.setPixelSize(20);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color:#2B3440;"));
  layout->addWidget(title);
  layout->addSpacing(18);

  telePhone_ = makeField(this, QStringLiteral("telePhone"), QStringLiteral("手机号码"));
  passworld_ = makeField(this, QStringLiteral("passworld"), QStringLiteral("密码"));
  passworld_->setEchoMode(QLineEdit::Password);
  layout->addWidget(telePhone_);
  layout->addWidget(passworld_);
  layout->addSpacing(8);

  loginBtn_ = new VQButton(QStringLiteral("登录"), this);
  loginBtn_->setObjectName(QStringLiteral("loginBtn"));
  loginBtn_->setFixedHeight(38);
  loginBtn_->setCursor(Qt::PointingHandCursor);
  loginBtn_->setStyleSheet(QStringLiteral("VQButton{background:%1;border:none;border-radius:3px;}"
                                          "VQButton:pressed{background:#3F86E0;}")
                               .arg(kButtonColor.name()));
  loginBtn_->setTextColor(Qt::white);
  layout->addWidget(loginBtn_);
  layout->addStretch(1);

  connect(loginBtn_, &QPushButton::clicked, this, [this] { loginBtnAction(); });
  connect(telePhone_, &QLineEdit::returnPressed, this, [this] { loginBtnAction(); });
  connect(passworld_, &QLineEdit::returnPressed, this, [this] { loginBtnAction(); });

  if (const VQUserPtr& saved = VQServer::current().myself()) {
    if (!saved->telephone.isEmpty()) telePhone_->setText(saved->telephone);
  }
  // The remembered password comes from the credential store when it answers; what the user typed
  // meanwhile stays.
  VQServer::current().whenSavedSessionRead(this, [this] {
    // The user is looked up again when the store answers instead of being captured while the form
    // is built, so a session filled in between is seen.
    const VQUserPtr& saved = VQServer::current().myself();
    if (saved && !saved->password.isEmpty() && passworld_->text().isEmpty()) passworld_->setText(saved->password);
  });
}

void VQLoginViewController::loginBtnAction() {
  if (signingIn_) return;
  signingIn_ = true;
  // As typed: the server judges empty or malformed values.
  user_ = std::make_shared<VQUserObject>();
  // The values go into an object made for this attempt. Typing while the requests run changes
  // neither what login() is given nor what signedIn() passes to doLoginOK().
  user_->telephone = telePhone_->text();
  user_->password = passworld_->text();
  wait()->start(VQConstant::L(QStringLiteral("VQ_Logining")));
  step(VQServer::current().getSetting(this), [this](const QJsonObject* dict) {
    // An answer that cannot be applied completely does not stop the chain.
    if (dict) versionManage::current().didReceive(*dict);
    // The login request is created inside the first answer's callback, so it is not sent before
    // the settings have been handled. A login answer without an object goes on as an empty one.
    step(VQServer::current().login(user_, this), [this](const QJsonObject* dict) { signedIn(dict ? *dict : QJsonObject()); });
  });
}

void VQLoginViewController::step(const std::shared_ptr<VQConnection>& task, std::function<void(const QJsonObject*)> next) {
  // Without a task no callback would ever come, and signingIn_ would stay true and block every
  // later attempt.
  if (!task) {
    chainEnded();
    return;
  }
  // A failure of either kind ends the chain with its alert.
  VQConnection::expect(task, [this, next = std::move(next)](const QJsonObject* dict) {
    // An answer that comes in after the chain has ended is dropped here.
    if (signingIn_) next(dict);
  }, [this] { chainEnded(); });
}

void VQLoginViewController::signedIn(const QJsonObject& data) {
  // The main view's set-up reads the signed-in user, so the session is filled first.
  VQServer::current().doLoginOK(data, user_);

  QWidget* window = this->window();
  // This must come before the resize: the window was fixed at 300 x 420, and that maximum would
  // hold it to its old size.
  if (auto* custom = qobject_cast<CustomWindow*>(window)) custom->setMainStyleMask();
  // A form shown on its own is its own window and keeps its size.
  if (window && window != this) {
    const QRect before = window->frameGeometry();
    window->setMinimumSize(kMainWidth, kMainMinHeight);
    window->resize(kMainWidth, kMainHeight);
    // The window grows around its centre, and stays on its screen.
    QRect frame = window->frameGeometry();
    // Frame rectangles are used throughout because move() places the frame, not the content.
    // Leaving borders aside, a 300 px window at x = 500 has its centre at 649, so the 830 px one
    // starts at 235.
    frame.moveCenter(before.center());
    if (const QScreen* screen = window->screen()) {
      const QRect area = screen->availableGeometry();
      // qBound() needs an upper limit that is not below the lower one, hence the qMax(). On an 800
      // px wide area starting at 0, an 830 px frame gives 799 - 830 = -31, which is raised to 0:
      // the left edge stays in view and the right one runs over.
      frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width())));
      frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height())));
    }
    window->move(frame.topLeft());
  }
  if (auto* custom = qobject_cast<CustomWindow*>(window)) custom->styleTitleBar();

  QWidget* content = parentWidget();
  // The main view is laid down before the form is taken away, and the wait display stops last,
  // after the swap. mainView_ is a guarded pointer and may be null; the form then leaves without a
  // successor.
  if (mainView_ && content) VQOverlayHost::cover(content, mainView_->view());
  VQOverlayHost::remove(this);
  chainEnded();
}

void VQLoginViewController::chainEnded() {
  signingIn_ = false;
  wait()->stop();
}
