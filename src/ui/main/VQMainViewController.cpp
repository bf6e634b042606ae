/*
 * Builds the main screen of icon bar, list column and chat column, and keeps its profile, status
 * dot, unread badge and stored friends current. viewDidLoad() makes the panes, fills them with
 * screens, then registers the observers and starts the friend sync. Each tab action lets showTab()
 * set the list column and the icons, then covers chatView_ with its own pane and drops panes it
 * replaces, which are made anew when needed. The sync asks for one page after another; syncPage_
 * marks its progress and serverFriendIds_ gathers the ids that decide the final deletions.
 */
#include "VQMainViewController.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "VQBadge.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQMessageViewController.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQScreenFactory.h"
#include "VQServer.h"
#include "VQSettingViewController.h"
#include "VQStyle.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"

namespace {
constexpr int kLeftBarWidth = 64;
constexpr int kMiddleWidth = 250;
constexpr int kAvatarSize = 40;
constexpr int kStatusDotSize = 10;
constexpr int kTabButtonSize = 40;
constexpr int kTabIconSize = 26;
constexpr int kBadgeSize = 16;
const char* const kImageNameProperty = "imageName";


// The maker is shared by all instances and stays empty until one is installed. As a local static
// it is constructed on first use, whatever the start-up order.
VQMainViewController::MessageListMaker& installedListMaker() {
  static VQMainViewController::MessageListMaker maker;
  return maker;
}

QPushButton* makeTabButton(QWidget* parent, const QString& objectName, const QString& tip) {
  // The icon follows the chosen tab (setTabImages); the tooltip names the button.
  QPushButton* button = VQStyle::iconButton(parent, objectName, QIcon(), tip, QSize(kTabIconSize, kTabIconSize));
  button->setFixedSize(kTabButtonSize, kTabButtonSize);
  // Clicking a tab leaves the keyboard focus in the field that has it.
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  return button;
}

QWidget* makePane(QWidget* parent, const QString& objectName, const QString& style) {
  auto* pane = new QWidget(parent);
  pane->setObjectName(objectName);
  pane->setAttribute(Qt::WA_StyledBackground);
  // The rule is tied to the object name, giving for example "#leftView{...}", so the screens laid
  // into the pane do not inherit its background.
  pane->setStyleSheet(QStringLiteral("#%1{%2}").arg(objectName, style));
  return pane;
}
}  // namespace

// The maker is asked for when a main view loads, so a list that already exists is not replaced. An
// empty function brings back the VQMessageViewController default.
void VQMainViewController::setMessageListMaker(MessageListMaker maker) { installedListMaker() = std::move(maker); }

VQMainViewController::MessageListMaker VQMainViewController::messageListMaker() {
  if (installedListMaker()) return installedListMaker();
  return [](VQMainViewController* owner, QWidget* parent) { return new VQMessageViewController(owner, parent); };
}

VQMainViewController::VQMainViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQMainViewController"));
}

// The controller is itself the widget. The cast only lets a const method hand it out as a
// changeable one.
QWidget* VQMainViewController::mainView() const { return const_cast<VQMainViewController*>(this); }

VQMainViewController::~VQMainViewController() {
  // Overlays that were closed have no parent any more; they go with the window's content.
  delete myInfoVC_;
  // A holder is null when its overlay was never made or has already been deleted, and deleting
  // null does nothing. An overlay still open is deleted here too, which takes it off its parent's
  // child list before the base class deletes the children.
  delete setVC_;
}

void VQMainViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  // This has to come first: messageView_ and chatView_, made in there, are the parents of the
  // screens created below.
  buildLeftBar();

  VQUserObject::sharedInstance()->createSystemFriend();

  friendVC_ = VQScreenFactory::current().makeFriendViewController(messageView_);
  VQOverlayHost::cover(messageView_, friendVC_->view());
  // Loading the list already sends its first unread total to the badge.
  msgVC_ = messageListMaker()(this, messageView_);
  VQOverlayHost::cover(messageView_, msgVC_->view());
  chatVC_ = VQScreenFactory::current().makeChatViewController(chatView_);
  VQOverlayHost::cover(chatView_, chatVC_->view());
  // The contacts list lies hidden under the conversations, so that choosing its tab shows it (and
  // it reads what the friend sync has stored meanwhile).
  showTab(VQShowTypeMessage);

  refreshOwnProfile();

  // The observers are registered after the screens are in place, because the handlers switch panes
  // and repaint widgets of the left bar.
  observe(VQNote::kFriendSendMessageBtnActionNotification, [this](const VQNotification& n) { messageSendBtnAction(n); });
  observe(VQNote::kUpdateUserNotifaction, [this](const VQNotification& n) { updateUserNotif(n); });
  observe(VQNote::xmppLoginNotifaction, [this](const VQNotification& n) { onLoginChanged(n); });

  loginSynchronizeFriends();

  // The dot starts as offline and changes with each xmppLoginNotifaction.
  setStatusColor(kOfflineColor);
  xmppStatusBtn_->setAccessibleName(QStringLiteral("离线"));
  // The conversation list may have set a count while it loaded above, so the badge is hidden only
  // if that count is still zero or less.
  if (VQBadge::integerValue(msgNewNum_) <= 0) msgNum_->hide();
}

// Lays out the whole row, not just the bar. The bar (64), the list column (250) and the two
// dividers (1 each) are fixed and the chat column takes the rest: in a window 830 px wide that is
// 830 - 64 - 250 - 2 = 514.
void VQMainViewController::buildLeftBar() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  leftView_ = makePane(this, QStringLiteral("leftView"), QStringLiteral("background:%1;").arg(kLeftBarColor.name()));
  leftView_->setFixedWidth(kLeftBarWidth);
  messageView_ = makePane(this, QStringLiteral("messageView"), QStringLiteral("background:#FFFFFF;"));
  messageView_->setFixedWidth(kMiddleWidth);
  chatView_ = makePane(this, QStringLiteral("chatView"), QStringLiteral("background:%1;").arg(VQStyle::kPaneBackground.name()));
  // The panes are filled edge to edge by their screens, so the dividers stand between them.
  auto divider = [this] {
    auto* line = new QWidget(this);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(VQStyle::kDivider.name()));
    return line;
  };
  row->addWidget(leftView_);
  row->addWidget(divider());
  row->addWidget(messageView_);
  row->addWidget(divider());
  row->addWidget(chatView_, 1);

  auto* bar = new QVBoxLayout(leftView_);
  bar->setContentsMargins(0, 18, 0, 14);
  bar->setSpacing(6);

  // The avatar, with the status dot on its lower right.
  auto* avatarBox = new QWidget(leftView_);
  // The 44 px box leaves 2 px on each side of the 40 px avatar. The 10 px dot starts at 44 - 10 -
  // 1 = 33 and so lies over the avatar's corner, 1 px short of the box's edge.
  avatarBox->setFixedSize(kAvatarSize + 4, kAvatarSize + 4);
  headImage_ = new VQImageView(avatarBox);
  headImage_->setObjectName(QStringLiteral("headImage"));
  headImage_->setGeometry(2, 2, kAvatarSize, kAvatarSize);
  headImage_->setCornerRadius(kAvatarSize / 2.0);
  headImage_->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
  headImage_->setCursor(Qt::PointingHandCursor);
  headImage_->setImage(VQImages::named(QStringLiteral("avatar_normal"), QSize(kAvatarSize, kAvatarSize)));
  headImage_->setDelegate(this);
  headImage_->setDidTouch(VQImageView::handler([this](VQImageView*) { headImageBtnAction(); }));
  // Created after the avatar, the dot is stacked above it and gets the clicks where the two
  // overlap.
  xmppStatusBtn_ = new QPushButton(avatarBox);
  xmppStatusBtn_->setObjectName(QStringLiteral("xmppStatusBtn"));
  xmppStatusBtn_->setGeometry(kAvatarSize + 4 - kStatusDotSize - 1, kAvatarSize + 4 - kStatusDotSize - 1, kStatusDotSize,
                              kStatusDotSize);
  xmppStatusBtn_->setCursor(Qt::PointingHandCursor);
  xmppStatusBtn_->setFocusPolicy(Qt::NoFocus);
  connect(xmppStatusBtn_, &QPushButton::clicked, this, [this] { xmppStatusBtnAction(); });
  bar->addWidget(avatarBox, 0, Qt::AlignHCenter);

  name_ = new QLabel(leftView_);
  name_->setObjectName(QStringLiteral("name"));
  name_->setTextFormat(Qt::PlainText);
  name_->setAlignment(Qt::AlignHCenter);
  name_->setFixedWidth(kLeftBarWidth - 6);
  QFont nameFont = name_->font();
  nameFont.setPixelSize(11);
  name_->setFont(nameFont);
  name_->setStyleSheet(QStringLiteral("color:#4A5561;"));
  bar->addWidget(name_, 0, Qt::AlignHCenter);
  bar->addSpacing(16);

  messageBtn_ = makeTabButton(leftView_, QStringLiteral("messageBtn"), QStringLiteral("消息"));
  friendBtn_ = makeTabButton(leftView_, QStringLiteral("friendBtn"), QStringLiteral("通讯录"));
  groupBtn_ = makeTabButton(leftView_, QStringLiteral("groupBtn"), QStringLiteral("群组"));
  connect(messageBtn_, &QPushButton::clicked, this, [this] { messageBtnAction(); });
  connect(friendBtn_, &QPushButton::clicked, this, [this] { friendBtnAtion(); });
  connect(groupBtn_, &QPushButton::clicked, this, [this] { groupBtnAction(); });
  for (QPushButton* b : {messageBtn_, friendBtn_, groupBtn_}) bar->addWidget(b, 0, Qt::AlignHCenter);
  setTabImages(QStringLiteral("msg_press"), QStringLiteral("friend"), QStringLiteral("group"));

  // The unread badge sits on the upper right of the conversations button.
  msgNum_ = new VQBadge(messageBtn_);
  msgNum_->setObjectName(QStringLiteral("msgNum"));
  msgNum_->setDiameter(kBadgeSize);
  // The badge is a child of the button and moves with it. At x = 40 - 16 = 24 its right edge meets
  // the button's.
  msgNum_->move(kTabButtonSize - kBadgeSize, 0);

  bar->addStretch(1);
  settingBtn_ = makeTabButton(leftView_, QStringLiteral("settingBtn"), QStringLiteral("设置"));
  settingBtn_->setIcon(VQImages::icon(QStringLiteral("setting")));
  settingBtn_->setProperty(kImageNameProperty, QStringLiteral("setting"));
  connect(settingBtn_, &QPushButton::clicked, this, [this] { settingBtnAction(); });
  bar->addWidget(settingBtn_, 0, Qt::AlignHCenter);
}

// A QIcon cannot tell which image name it was made from, so the name is kept beside it as a
// property and read back here. A null button gives an empty string.
QString VQMainViewController::tabImageName(const QPushButton* button) const {
  return button ? button->property(kImageNameProperty).toString() : QString();
}

void VQMainViewController::setTabImages(const QString& message, const QString& friends, const QString& group) {
  const std::pair<QPushButton*, QString> images[] = {{messageBtn_, message}, {friendBtn_, friends}, {groupBtn_, group}};
  for (const auto& [button, image] : images) {
    // Icon and name are set together, or tabImageName() would report an image that is no longer
    // shown.
    button->setIcon(VQImages::icon(image));
    button->setProperty(kImageNameProperty, image);
  }
}

void VQMainViewController::refreshOwnProfile() {
  VQServer& server = VQServer::current();
  // With nobody signed in the name is blank, the avatar gets its general label and no picture is
  // requested.
  const QString mine = server.myself() ? server.myself()->userNickname : QString();
  VQStyle::setElidedText(name_, mine);
  // The avatar opens my profile: it is named by my name.
  headImage_->setAccessibleName(mine.isEmpty() ? QStringLiteral("个人资料") : mine);
  if (server.myself()) server.getHeadImageSmall(server.myself()->userId, headImage_);
}

void VQMainViewController::setStatusColor(const QColor& color) {
  statusColor_ = color;
  // A radius of half the size, 10 / 2 = 5, turns the square button into a round dot.
  xmppStatusBtn_->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid #FFFFFF;border-radius:%2px;}")
                                    .arg(color.name())
                                    .arg(kStatusDotSize / 2));
}

// ---- badge ----

void VQMainViewController::setMsgNewNum(const QString& text) {
  const VQBadge::State state = VQBadge::stateFor(text);
  msgNewNum_ = state.text;
  // The check covers a call made before buildLeftBar() has created the badge. The text is kept in
  // msgNewNum_ either way, where viewDidLoad() looks at it.
  if (msgNum_) msgNum_->setCount(text);
}

// ---- tabs ----

void VQMainViewController::dropPane(QPointer<VQBaseViewController>& pane) {
  if (!pane) return;
  // The holder is cleared before anything else, so code that runs during the removal already finds
  // the pane gone and the next visit to its tab makes a new one.
  VQBaseViewController* gone = pane;
  pane = nullptr;
  // deleteLater() keeps the object alive until the event loop runs, in case one of its own
  // handlers is still on the stack. Its observers must go at once, or it would still react to
  // notifications posted in the meantime.
  VQNotificationCenter::defaultCenter().removeObserver(gone);
  VQOverlayHost::remove(gone);
  gone->deleteLater();
}

void VQMainViewController::showTab(VQShowType type) {
  // The list column holds two lists. The groups tab has none of its own there, so it counts as
  // "not contacts" and shows the conversations.
  const bool contacts = type == VQShowTypeFriend;
  if (msgVC_) msgVC_->setVisible(!contacts);
  if (friendVC_) friendVC_->setVisible(contacts);
  // The groups pane lives for the run: away from its tab it only lies hidden, so the chosen group
  // and a join in progress survive.
  if (groupInfoVC_ && type != VQShowTypeGroup) groupInfoVC_->view()->hide();
  showType_ = type;
  switch (type) {
    case VQShowTypeMessage:
      setTabImages(QStringLiteral("msg_press"), QStringLiteral("friend"), QStringLiteral("group"));
      break;
    case VQShowTypeFriend:
      setTabImages(QStringLiteral("msg"), QStringLiteral("friend_press"), QStringLiteral("group"));
      break;
    case VQShowTypeGroup:
      setTabImages(QStringLiteral("msg"), QStringLiteral("friend"), QStringLiteral("group_press"));
      break;
  }
}

void VQMainViewController::messageBtnAction() {
  showTab(VQShowTypeMessage);
  // The other two tabs drop the chat pane, so coming back from them needs a new one. From the
  // conversations tab itself the existing pane is kept.
  if (!chatVC_) chatVC_ = VQScreenFactory::current().makeChatViewController(chatView_);
  VQOverlayHost::cover(chatView_, chatVC_->view());
  dropPane(friendInfoVC_);
  // Posted once the chat pane exists, so that a pane made just now can be among the receivers. The
  // object is set only when messageSendBtnAction() led here; a plain click on the tab sends an
  // empty one.
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageBtnActionNotification,
                                             userObj_ ? std::any(userObj_) : std::any());
}

void VQMainViewController::friendBtnAtion() {
  showTab(VQShowTypeFriend);
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendBtnActionNotification);
  if (!friendInfoVC_) friendInfoVC_ = VQScreenFactory::current().makeFriendInfoViewController(chatView_);
  VQOverlayHost::cover(chatView_, friendInfoVC_->view());
  // The chat pane goes only after the friend pane covers the column, so the column is not left
  // bare in between.
  dropPane(chatVC_);
}

void VQMainViewController::groupBtnAction() {
  // A null receiver would name every request whose receiver is gone.
  if (groupInfoVC_) VQServer::current().stopConnection(groupInfoVC_);
  showTab(VQShowTypeGroup);
  VQNotificationCenter::defaultCenter().post(VQNote::kGroupBtnActionNotification);
  if (!groupInfoVC_) groupInfoVC_ = VQScreenFactory::current().makeGroupInfoViewController(chatView_);
  VQOverlayHost::cover(chatView_, groupInfoVC_->view());
  // Either pane may already be gone, depending on the tab left behind; dropPane() then returns at
  // once.
  dropPane(friendInfoVC_);
  dropPane(chatVC_);
}

void VQMainViewController::messageSendBtnAction(const VQNotification& note) {
  // userObj_ only carries the notification's object through messageBtnAction(), which posts it. It
  // is cleared right afterwards, or the next plain click on the tab would send the same object
  // again.
  userObj_ = note.objectAs<VQMsgAndUserPtr>();
  messageBtnAction();
  userObj_.reset();
}

// ---- own profile and settings ----

void VQMainViewController::replaceOverlay(QPointer<VQBaseViewController>& holder, VQBaseViewController* overlay,
                                          QWidget* host) {
  // A holder has one overlay at a time: a second click takes the earlier one off and deletes it
  // from the event loop, with its observers removed at once as in dropPane().
  if (holder) {
    VQNotificationCenter::defaultCenter().removeObserver(holder.data());
    VQOverlayHost::remove(holder);
    holder->deleteLater();
  }
  // The new overlay was made without a parent. The holder keeps track of it even after it is
  // closed and parentless, which is what lets the destructor delete it.
  holder = overlay;
  VQOverlayHost::cover(host, overlay->view());
}

void VQMainViewController::headImageBtnAction() {
  VQServer& server = VQServer::current();
  if (server.myself()) {
    // The removal goes before the request; the other way round it could take away the picture just
    // asked for.
    server.delHeadImage(server.myself()->userId);
    server.getHeadImageSmall(server.myself()->userId, headImage_);
  }
  replaceOverlay(myInfoVC_, VQScreenFactory::current().makeMyInfoViewController(nullptr), this);
}

void VQMainViewController::updateUserNotif(const VQNotification&) { refreshOwnProfile(); }

void VQMainViewController::settingBtnAction() { replaceOverlay(setVC_, new VQSettingViewController, this); }

// ---- XMPP status ----

void VQMainViewController::onLoginChanged(const VQNotification&) {
  // The state is read from the session, not from the notification. Every state other than
  // VQLoginStateOnline is shown as offline.
  const bool online = VQXMPP::sharedInstance().isLogined() == VQLoginStateOnline;
  setStatusColor(online ? kOnlineColor : kOfflineColor);
  // The dot is named by the state it shows, in the words of its menu.
  xmppStatusBtn_->setAccessibleName(online ? QStringLiteral("在线") : QStringLiteral("离线"));
}

void VQMainViewController::xmppStatusBtnAction() {
  // The previous menu is discarded at the next click, not when it closes, so an action chosen from
  // it still finds its menu alive.
  if (statusMenu_) statusMenu_->deleteLater();
  statusMenu_ = new QMenu(this);
  statusMenu_->setObjectName(QStringLiteral("xmppStatusMenu"));
  statusMenu_->addAction(QStringLiteral("在线"), this, [this] { xmppLogin(); });
  statusMenu_->addAction(QStringLiteral("离线"), this, [this] { xmppLogout(); });
  // popup() returns at once; the menu's actions run from the event loop.
  statusMenu_->popup(xmppStatusBtn_->mapToGlobal(QPoint(0, xmppStatusBtn_->height())));
}

void VQMainViewController::xmppLogin() {
  VQXMPP& session = VQXMPP::sharedInstance();
  if (session.isLogined() != VQLoginStateOnline) session.login();
}

void VQMainViewController::xmppLogout() {
  VQXMPP& session = VQXMPP::sharedInstance();
  if (session.isLogined() != VQLoginStateOnline) return;
  // Reconnecting is switched off before logout(), so that the disconnect the user asked for is not
  // answered by a new login.
  session.setIsReconnect(false);
  session.logout();
}

// ---- friend-list synchronisation ----

void VQMainViewController::loginSynchronizeFriends() {
  VQServer& server = VQServer::current();
  const bool serverSaysUpdate = server.myself() && server.myself()->isupdate.value_or(0) == 1;
  // The sync is skipped only when the server reports no update and friends are already stored.
  // With 12 stored friends an isupdate of 1 starts it and a missing value, read as 0, does not;
  // with none stored it starts in both cases.
  if (!serverSaysUpdate && !VQUserObject::sharedInstance()->fetchAllFriendsOrNotFromLocal().empty()) return;
  // A second run would clear the ids the first one has gathered and mix its pages with the first
  // one's.
  if (isSynchronizingFriends()) return;
  serverFriendIds_.clear();
  requestFriendPage(0);
}

void VQMainViewController::requestFriendPage(int page) {
  // Set before the request goes out, because friendPageAnswered() drops an answer when no sync is
  // marked as running, and takes the next page number from here.
  syncPage_ = page;
  const QString userId = VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId);
  const auto task = VQServer::current().listAttention(page, userId, this);
  // With no task there will be no answer, so the mark is taken back here. Otherwise the sync would
  // count as running and later ones would be turned away.
  if (!task) {
    endFriendSync();
    return;
  }
  // A refused page is told with the server's text; a transport failure ends the sync silently.
  task->then([this](const VQApiAnswer& a) {
    if (a.succeeded())
      friendPageAnswered(a.array);
    else
      endFriendSync();
  }, VQConnection::FailureAlert::Shown, VQConnection::NetworkAlert::Silent);
}

void VQMainViewController::endFriendSync() {
  // -1 stands for "no sync", as real pages count from 0. This also runs after a failure, so the
  // ids of a broken-off sync do not reach the next one.
  syncPage_ = -1;
  serverFriendIds_.clear();
}

void VQMainViewController::friendPageAnswered(const QJsonArray* array) {
  if (!isSynchronizingFriends()) return;
  // A missing list is not the same as an empty one. An empty array is a valid last page and goes
  // on to the comparison below.
  if (!array) {
    // Without a list nothing shows which friends are gone.
    endFriendSync();
    return;
  }
  for (const QJsonValue& entry : *array) {
    auto user = std::make_shared<VQUserObject>();
    user->getDataFromDictSmall(entry.toObject());
    // An entry that is not a JSON object is read as an empty one. Without an id a friend can be
    // neither stored nor compared, so the entry is passed over.
    if (user->userId.isEmpty()) continue;
    // Friends are stored page by page, so a sync that breaks off keeps what it has received.
    // Deletions wait for the last page, because until then a missing id may still be on its way.
    user->insertFriend();
    serverFriendIds_.insert(user->userId);
  }
  // A full page may have a successor, a shorter one is the last. When the friends fill exactly two
  // pages, page 2 is asked for as well and comes back empty, which ends the run. The size counts
  // skipped entries too, so an entry without an id does not make a full page look like the last.
  if (array->size() >= VQServer::kPageSize) {
    requestFriendPage(syncPage_ + 1);
    return;
  }
  // Every page is in: what the server no longer lists is gone.
  for (const VQUserPtr& local : VQUserObject::sharedInstance()->fetchAllFriendsOrNotFromLocal())
    if (!serverFriendIds_.contains(local->userId)) local->deleteUser();
  // The mark is cleared only after the comparison, which still needs the gathered ids.
  endFriendSync();
}
