#pragma once
// The main window's content after sign-in: the left bar (own avatar and nickname, the three tab
// buttons, settings, the XMPP status dot with its menu, the unread badge), the middle pane (the
// conversation list above the contacts list) and the right-hand pane (chat, contact details or
// group details, by tab).
//
// Made at launch, loaded by the sign-in screen after the first successful sign-in: the set-up in
// viewDidLoad() therefore runs once and may rely on the signed-in user.
//
// The screens of later subsystems are made through the kit's screen factory; the conversation
// list through messageListMaker().

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

#include "VQBaseViewController.h"
#include "VQMainViewHost.h"
#include "VQMsgAndUserObject.h"
#include "VQServerResult.h"

class QLabel;
class QPushButton;
class VQBadge;
class VQImageView;

// The main view controller is the main-view host the launch installs (VQMainViewHost): the
// screens of other folders find the main view and the chosen tab through it.
class VQMainViewController : public VQBaseViewController, public VQServerResult, public VQMainViewHost {
  Q_OBJECT
 public:
  // Left bar colours.
  static inline const QColor kLeftBarColor{250, 253, 255};
  static inline const QColor kOfflineColor{0x8E, 0x8E, 0x93};  // the system grey
  static inline const QColor kOnlineColor{0x34, 0xC7, 0x59};   // the system green

  // The conversation list of the middle pane; tests may put another in its place.
  using MessageListMaker = std::function<VQBaseViewController*(VQMainViewController* owner, QWidget* parent)>;
  static void setMessageListMaker(MessageListMaker maker);  // empty: VQMessageViewController
  static MessageListMaker messageListMaker();

  explicit VQMainViewController(QWidget* parent = nullptr);
  ~VQMainViewController() override;

  // Read by other screens to tell whether a selection concerns them.
  VQShowType showType() const override { return showType_; }
  // VQMainViewHost: this controller's view.
  QWidget* mainView() const override;
  // The right-hand pane; panes are put into it with its bounds.
  QWidget* chatView() const { return chatView_; }

  // The unread badge. Above 0 and below 100: the text as given; 100 and more: "99"; 0 or less,
  // or no number: "0" and hidden.
  void setMsgNewNum(const QString& text);
  QString msgNewNum() const { return msgNewNum_; }

  // ---- outlets ----
  QWidget* leftView() const { return leftView_; }
  QWidget* messageView() const { return messageView_; }
  VQImageView* headImage() const { return headImage_; }
  QLabel* name() const { return name_; }
  QPushButton* messageBtn() const { return messageBtn_; }
  QPushButton* friendBtn() const { return friendBtn_; }
  QPushButton* groupBtn() const { return groupBtn_; }
  QPushButton* settingBtn() const { return settingBtn_; }
  QPushButton* xmppStatusBtn() const { return xmppStatusBtn_; }
  VQBadge* msgNum() const { return msgNum_; }
  QColor xmppStatusColor() const { return statusColor_; }
  // The picture name each tab button shows.
  QString tabImageName(const QPushButton* button) const;

  // ---- owned screens ----
  VQBaseViewController* msgVC() const { return msgVC_; }
  VQBaseViewController* friendVC() const { return friendVC_; }
  VQBaseViewController* chatVC() const { return chatVC_; }
  VQBaseViewController* friendInfoVC() const { return friendInfoVC_; }
  VQBaseViewController* groupInfoVC() const { return groupInfoVC_; }
  VQBaseViewController* myInfoVC() const { return myInfoVC_; }
  VQBaseViewController* setVC() const { return setVC_; }
  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  // The status menu last popped up (it stays until the next one).
  QMenu* statusMenu() const { return statusMenu_; }

  // ---- actions ----
  void headImageBtnAction();
  void messageBtnAction();
  void friendBtnAtion();
  void groupBtnAction();
  void settingBtnAction();
  void xmppStatusBtnAction();
  void xmppLogin();
  void xmppLogout();

  // ---- notification handlers ----
  void messageSendBtnAction(const VQNotification& note);  // "kFriendSendMessageBtnActionNotification"
  void updateUserNotif(const VQNotification& note);        // "kUpdateUserNotifaction"
  void onLoginChanged(const VQNotification& note);         // "xmppLoginNotifaction"

  // ---- friend-list synchronisation ----
  // Fetches "friends/attention/list" page after page until one holds fewer than a full page,
  // storing each friend; only when every page arrived with a list are the local friends that the
  // server no longer lists deleted. A failure or an answer without a list deletes nothing.
  void loginSynchronizeFriends();
  bool isSynchronizingFriends() const { return syncPage_ >= 0; }

  // Lays a new overlay over host in place of the one holder had, which is closed and deleted.
  static void replaceOverlay(QPointer<VQBaseViewController>& holder, VQBaseViewController* overlay, QWidget* host);

 protected:
  void viewDidLoad() override;

 private:
  void buildLeftBar();
  void refreshOwnProfile();
  void showTab(VQShowType type);
  void setTabImages(const QString& message, const QString& friends, const QString& group);
  void setStatusColor(const QColor& color);
  void requestFriendPage(int page);
  void endFriendSync();
  void friendPageAnswered(const QJsonArray* array);
  // Takes a right-hand pane out for good: hidden, unhooked from every notification at once, and
  // deleted when control is back in the event loop (it may be the one that asked for the change).
  static void dropPane(QPointer<VQBaseViewController>& pane);

  // outlets
  QWidget* leftView_ = nullptr;
  QWidget* messageView_ = nullptr;
  QWidget* chatView_ = nullptr;
  VQImageView* headImage_ = nullptr;
  QLabel* name_ = nullptr;
  QPushButton* messageBtn_ = nullptr;
  QPushButton* friendBtn_ = nullptr;
  QPushButton* groupBtn_ = nullptr;
  QPushButton* settingBtn_ = nullptr;
  QPushButton* xmppStatusBtn_ = nullptr;
  VQBadge* msgNum_ = nullptr;
  QPointer<QMenu> statusMenu_;

  // screens
  QPointer<VQBaseViewController> msgVC_;
  QPointer<VQBaseViewController> friendVC_;
  QPointer<VQBaseViewController> chatVC_;
  QPointer<VQBaseViewController> friendInfoVC_;
  QPointer<VQBaseViewController> groupInfoVC_;
  QPointer<VQBaseViewController> myInfoVC_;
  QPointer<VQBaseViewController> setVC_;

  VQShowType showType_ = VQShowTypeMessage;
  QString msgNewNum_;
  VQMsgAndUserPtr userObj_;
  QColor statusColor_ = kOfflineColor;

  // friend sync: the page asked for (-1: none running) and the server's ids so far
  int syncPage_ = -1;
  QSet<QString> serverFriendIds_;
};
