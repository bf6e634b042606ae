#include "VQMessageViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "VQCurrentChat.h"
#include "VQImages.h"
#include "VQMessageCell.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQRowTable.h"
#include "VQScreenFactory.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQUserDefaults.h"
#include "VQConfirm.h"

namespace {
constexpr int kHeaderHeight = 50;

QPushButton* makeStripButton(QWidget* parent, const QString& name, const QString& title) {
  QPushButton* button = VQStyle::textButton(parent, name, title);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}
}  // namespace

VQMessageViewController::VQMessageViewController(VQMainViewController* owner, QWidget* parent)
    : VQBaseViewController(parent), owner_(owner), list_(new VQConversationList(this)) {
  setObjectName(QStringLiteral("VQMessageViewController"));
  connect(list_, &VQConversationList::rowsReset, this, [this] { reloadTable(); });
  connect(list_, &VQConversationList::rowChanged, this, [this](const QString& key) {
    if (tableView_) tableView_->reloadRow(list_->rowOf(key));
  });
  connect(list_, &VQConversationList::unreadTotalChanged, this, [this](int total) {
    if (owner_) owner_->setMsgNewNum(QString::number(qMax(0, total)));
  });
}

VQMessageViewController::~VQMessageViewController() {
  if (chatRoom_ && chatRoom_->delegate() == this) chatRoom_->setDelegate(nullptr);
  // The panel and the overlays are shown in other views, or in none once closed.
  for (QPointer<VQBaseViewController>* screen : {&friendVC_, &searchListVC_, &createGroupVC_, &userInfoVC_, &myGroupInfoVC_})
    delete screen->data();
}

VQUserInfoScreen* VQMessageViewController::userInfoVC() const { return qobject_cast<VQUserInfoScreen*>(userInfoVC_); }

VQMyGroupInfoScreen* VQMessageViewController::myGroupInfoVC() const {
  return qobject_cast<VQMyGroupInfoScreen*>(myGroupInfoVC_);
}

VQShowType VQMessageViewController::showType() const { return owner_ ? owner_->showType() : VQShowTypeMessage; }

QString VQMessageViewController::myUserId() {
  return VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId);
}

void VQMessageViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("VQMessageViewController{background:%1;}").arg(kBackgroundColor.name()));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  headerView_ = new QWidget(this);
  headerView_->setObjectName(QStringLiteral("headerView"));
  headerView_->setFixedHeight(kHeaderHeight);
  headerView_->setAttribute(Qt::WA_StyledBackground);
  headerView_->setStyleSheet(QStringLiteral("#headerView{background:%1;}").arg(kBackgroundColor.name()));
  auto* header = new QHBoxLayout(headerView_);
  header->setContentsMargins(14, 0, 10, 0);
  titleLabel_ = VQStyle::label(headerView_, QStringLiteral("titleLabel"), 16, QColor(), QStringLiteral("消息"));
  titleLabel_->setFont(VQStyle::font(16, true));
  header->addWidget(titleLabel_);
  header->addStretch(1);
  addBtn_ = VQStyle::iconButton(headerView_, QStringLiteral("addBtn"), VQImages::icon(QStringLiteral("add")),
                                 QStringLiteral("添加"), QSize(20, 20));
  addBtn_->setFixedSize(28, 28);
  addBtn_->setFocusPolicy(Qt::NoFocus);
  connect(addBtn_, &QPushButton::clicked, this, [this] { addFriendBtnAction(); });
  header->addWidget(addBtn_);
  column->addWidget(headerView_);

  // The strip of the two group sub-lists, with a grey border; hidden (height 0) outside the groups tab.
  selectContentView_ = new QWidget(this);
  selectContentView_->setObjectName(QStringLiteral("selectContentView"));
  selectContentView_->setAttribute(Qt::WA_StyledBackground);
  selectContentView_->setStyleSheet(
      QStringLiteral("#selectContentView{border:1px solid %1;background:#FFFFFF;}").arg(VQStyle::kBorderGrey.name()));
  selectContentView_->setFixedHeight(0);
  auto* strip = new QHBoxLayout(selectContentView_);
  strip->setContentsMargins(1, 1, 1, 1);
  strip->setSpacing(0);
  selectLeftBtn_ = makeStripButton(selectContentView_, QStringLiteral("selectLeftBtn"), QStringLiteral("我的群组"));
  selectRightBtn_ = makeStripButton(selectContentView_, QStringLiteral("selectRightBtn"), QStringLiteral("全部群组"));
  connect(selectLeftBtn_, &QPushButton::clicked, this, [this] { selectLeftBtnAction(); });
  connect(selectRightBtn_, &QPushButton::clicked, this, [this] { selectRightBtnAction(); });
  strip->addWidget(selectLeftBtn_, 1);
  strip->addWidget(selectRightBtn_, 1);
  column->addWidget(selectContentView_);

  tableView_ = new VQRowTable(this);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setRowHeight(VQMessageCell::kRowHeight);
  tableView_->setAccessibleName(titleLabel_->text());
  // Reached with Tab for the arrows and Return; a click leaves the focus where it was (the composer).
  tableView_->setFocusPolicy(Qt::TabFocus);
  tableView_->viewport()->setAutoFillBackground(true);
  QPalette palette = tableView_->viewport()->palette();
  palette.setColor(QPalette::Window, kBackgroundColor);
  tableView_->viewport()->setPalette(palette);
  column->addWidget(tableView_, 1);

  groupPage_ = 0;
  isRight_ = false;
  tableView_->setDataSource(this);
  connect(tableView_, &VQRowTable::selectionChanged, this, [this] {
    if (!quietSelection_) tableViewSelectionDidChange();
  });
  connect(tableView_, &VQRowTable::rowMenuRequested, this, [this](int row, const QPoint& at) {
    menuKey_ = list_->keyAt(row);
    if (rowMenu_) rowMenu_->deleteLater();
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("rowMenu"));
    menuNeedsUpdate(rowMenu_);
    // popup() returns at once; an empty menu is not shown at all.
    if (!rowMenu_->isEmpty()) rowMenu_->popup(at);
  });
  // The bounds of the visible area change on every scroll and resize.
  connect(tableView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { prepareForNewDisplay(); });
  connect(tableView_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { prepareForNewDisplay(); });

  list_->clear();
  getServerData();

  friendVC_ = VQScreenFactory::current().makeNewFriendViewController(nullptr);

  observe(VQNote::xmppNewMsgNotifaction, [this](const VQNotification& n) { newMsgCome(n); });
  observe(VQNote::xmppMyLastSendNotifaction, [this](const VQNotification& n) { newMsgSend(n); });
  observe(VQNote::xmppAllMsgNotifaction, [this](const VQNotification& n) { allMsgCome(n); });
  observe(VQNote::kMessageListRefreshLastContent, [this](const VQNotification& n) { messageLastContentRefresh(n); });
  observe(VQNote::kMessageBtnActionNotification, [this](const VQNotification& n) { messageBtnActionNotif(n); });
  observe(VQNote::kMessageListRefresh, [this](const VQNotification& n) { roomNotifaction(n); });
  observe(VQNote::kGroupBtnActionNotification, [this](const VQNotification& n) { groupBtnActionNotif(n); });
  observe(VQNote::xmppReceiptNotifaction, [this](const VQNotification& n) { newReceipt(n); });
  observe(VQNote::xmppRoomNotifaction, [this](const VQNotification& n) { onReceiveRoomRemind(n); });
  observe(VQNote::kFriendDelBlack, [this](const VQNotification& n) { delBlackNotif(n); });
  observe(VQNote::kQuitRoomNotifaction, [this](const VQNotification& n) { onQuitRoom(n); });
}

int VQMessageViewController::selectContentViewHeight() const {
  return selectContentView_ ? selectContentView_->maximumHeight() : 0;
}

// ---- table ----

QString VQMessageViewController::keyForRow(int row) const { return list_->keyAt(row); }

VQTableRowView* VQMessageViewController::makeRowView(QWidget* parent) { return new VQMessageCell(owner_, parent); }

void VQMessageViewController::fillRowView(VQTableRowView* view, int row) {
  auto* cell = static_cast<VQMessageCell*>(view);
  cell->setDelegate(this);
  cell->setIndex(row);
  cell->setCellData(list_->at(row));
}

// The name, the last line and, in the conversations tab, the unread count.
QString VQMessageViewController::accessibleTextOfRow(int row) const {
  const VQMsgAndUserPtr pair = list_->at(row);
  if (!pair || !pair->user) return QString();
  QStringList parts{pair->user->userNickname};
  const QString last = pair->message ? pair->message->getLastContent() : QString();
  if (!last.isEmpty()) parts << VQRowEngine::bounded(last);
  const int unread = pair->user->msgsNew.value_or(0);
  if (showType() == VQShowTypeMessage && unread > 0 && pair->user->userId != VQSystemAccount::kNewFriend)
    parts << QStringLiteral("%1条未读").arg(unread);
  return parts.join(QStringLiteral(", "));
}

VQMessageCell* VQMessageViewController::cellAtRow(int row) const {
  return tableView_ ? static_cast<VQMessageCell*>(tableView_->viewAtRow(row)) : nullptr;
}

void VQMessageViewController::reloadTable() {
  if (tableView_) tableView_->reloadData();
}

int VQMessageViewController::rowOf(const QString& userId) const { return list_->rowOf(userId); }

void VQMessageViewController::selectQuietly(int row) {
  quietSelection_ = true;
  tableView_->selectRow(row);
  quietSelection_ = false;
}

// ---- reload and counts ----

void VQMessageViewController::getServerData() {
  ++reloadCount_;
  // The rows and their total from one read: the same store state.
  list_->loadRecentChats();
}

void VQMessageViewController::getTotalNewMsgCount() { list_->recountFromStore(); }

void VQMessageViewController::doRefresh(const std::shared_ptr<VQMessageObject>& m, bool showNumber) {
  if (!m) return;
  const QString key = m->getTableName();
  const bool counts = !m->getIsMySend() && showNumber;
  if (const VQMsgAndUserPtr pair = list_->find(key)) {
    if (!pair->message) pair->message = std::make_shared<VQMessageObject>();
    pair->message->setContent(m->getLastContent());
    pair->message->setType(m->type());
    pair->message->setTimeSend(m->timeSend());
    if (isCurrentChat(key))
      pair->user->msgsNew = 0;
    else if (counts)
      pair->user->msgsNew = pair->user->msgsNew.value_or(0) + 1;
    if (pair->user->topTime) {
      pair->user->topTime = VQClock::current().now();
      pair->user->updateTopTime();
    }
    list_->putFirst(pair);
  } else if (VQUserPtr user = VQUserObject::sharedInstance()->getUserById(key)) {
    if (isCurrentChat(key))
      user->msgsNew = 0;
    else if (counts && key == VQSystemAccount::kNewFriend)
      user->msgsNew = 1;
    list_->putFirst(VQMsgAndUserObject::unionWithMessage(m->copy(), user));
  }
  // The store counted the message already: only its own row is read again.
  if (counts) list_->conversationStored(key);
}

// ---- live updates ----

void VQMessageViewController::newMsgCome(const VQNotification& note) {
  const auto m = note.objectAs<VQMessagePtr>();
  if (!m) return;
  if (showType() != VQShowTypeMessage) {
    list_->conversationStored(m->getTableName());
    return;
  }
  const bool invite = m->type() == VQMessageType::kVideoMeeting || m->type() == VQMessageType::kAudioMeeting;
  const bool showNumber = !(m->toUserId() == myUserId() && invite);
  if (m->isVisible() || m->isAddFriendMsg()) doRefresh(m, showNumber);
}

void VQMessageViewController::newMsgSend(const VQNotification& note) {
  const auto m = note.objectAs<VQMessagePtr>();
  if (!m || showType() != VQShowTypeMessage) return;
  if (m->isVisible() || m->isAddFriendMsg()) doRefresh(m, false);
}

void VQMessageViewController::allMsgCome(const VQNotification&) {
  if (showType() == VQShowTypeMessage)
    getServerData();
  else
    getTotalNewMsgCount();
}

void VQMessageViewController::roomNotifaction(const VQNotification& note) {
  switch (showType()) {
    case VQShowTypeMessage:
      // A renamed group changes its row in place: the store lists no group without messages.
      if (const auto renamed = note.objectAs<VQUserPtr>()) {
        if (const VQMsgAndUserPtr pair = list_->find(renamed->userId)) {
          pair->user->userNickname = renamed->userNickname;
          list_->changed(renamed->userId);
        }
        break;
      }
      getServerData();
      break;
    case VQShowTypeGroup:
      groupPage_ = 0;
      getGroupData();
      break;
    case VQShowTypeFriend: break;
  }
}

void VQMessageViewController::messageLastContentRefresh(const VQNotification& note) {
  const auto m = note.objectAs<VQMessagePtr>();
  if (!m || !m->getIsMySend()) return;
  const VQMsgAndUserPtr pair = list_->find(m->toUserId());
  if (!pair) return;
  if (!pair->message) pair->message = std::make_shared<VQMessageObject>();
  // The kind's display text, as for a received message: an attachment on its way holds its
  // upload key as content.
  pair->message->setContent(m->getLastContent());
  pair->message->setType(m->type());
  list_->changed(m->toUserId());
}

// ---- choosing a row ----

void VQMessageViewController::showFriendPanel(bool shown) {
  if (!friendVC_) return;
  if (shown && owner_)
    VQOverlayHost::cover(owner_->chatView(), friendVC_->view());
  else if (!shown && VQOverlayHost::hostOf(friendVC_))
    VQOverlayHost::remove(friendVC_);
}

void VQMessageViewController::postSelection(const VQMsgAndUserPtr& pair) {
  if (showType() == VQShowTypeMessage && pair && pair->user) setLastOpenedChatUserId(pair->user->userId);
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                             VQSelectionPayload::make(pair, isRight_));
}

void VQMessageViewController::tableViewSelectionDidChange() {
  const VQMsgAndUserPtr pair = list_->at(tableView_->selectedRow());
  if (!pair || !pair->user) return;
  list_->clearUnread(pair->user->userId);
  if (pair->user->userId == VQSystemAccount::kNewFriend) {
    showFriendPanel(true);
    return;
  }
  showFriendPanel(false);
  postSelection(pair);
}

void VQMessageViewController::messageBtnActionNotif(const VQNotification& note) {
  titleLabel_->setText(QStringLiteral("消息"));
  tableView_->setAccessibleName(titleLabel_->text());
  selectContentView_->setFixedHeight(0);
  getServerData();
  const auto p = note.objectAs<VQMsgAndUserPtr>();
  if (p && p->user) {
    int row = rowOf(p->user->userId);
    if (row < 0) {
      list_->putFirst(p);
      tableView_->scrollRowToVisible(0);
      row = 0;
    }
    selectQuietly(row);
    // One payload, with the pair asked for; the row's count goes as when the user chose it.
    list_->clearUnread(p->user->userId);
    showFriendPanel(false);
    postSelection(p);
    return;
  }
  const int row = rowOf(lastOpenedChatUserId());
  if (row < 0) return;
  selectQuietly(row);
  // A new chat pane shows nothing yet: the highlighted row is opened in it once.
  if (!isCurrentChat(lastOpenedChatUserId())) tableViewSelectionDidChange();
}

// ---- row menu ----

void VQMessageViewController::menuNeedsUpdate(QMenu* menu) {
  menu->clear();
  const QString id = menuKey_;
  if (!list_->find(id)) return;
  if (id == VQSystemAccount::kSystem || id == VQSystemAccount::kNewFriend) return;
  QString title;
  if (showType() == VQShowTypeMessage)
    title = QStringLiteral("删除");
  else if (showType() == VQShowTypeGroup)
    title = isRight_ ? QStringLiteral("加入群组并聊天") : QStringLiteral("删除并退出群组");
  if (title.isEmpty()) return;
  // The action keeps the key, not the row: the row may move before it is chosen.
  QAction* action = menu->addAction(title, this, [this, id] { menuDeleteAction(id); });
  action->setShortcut(QKeySequence());
}

void VQMessageViewController::menuDeleteAction(const QString& key) {
  const VQMsgAndUserPtr pair = list_->find(key);
  if (!pair) return;
  userObj_ = pair;
  if (showType() == VQShowTypeGroup) {
    roomJid_ = pair->user->userId;
    if (isRight_)
      joinAndChat(pair);
    else
      leaveOrDissolve(pair);
    return;
  }
  if (showType() != VQShowTypeMessage) return;
  QPointer<VQMessageViewController> self(this);
  VQConfirm::deleteConversation(pair->user->userNickname, [self, key] {
    if (self) self->deleteConversation(key);
  });
}

void VQMessageViewController::deleteConversation(const QString& key) {
  const VQMsgAndUserPtr pair = list_->find(key);
  if (!pair) return;
  const VQUserPtr user = pair->user;
  if (user->roomFlag.value_or(0) >= 1 || !user->roomId.isEmpty()) roomJid_ = user->userId;
  user->reset();
  if (pair->message) pair->message->deleteAll();
  list_->remove(key);
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, user->userId);
}

// ---- overlays ----

void VQMessageViewController::replaceOverlay(QPointer<VQBaseViewController>& holder, VQBaseViewController* overlay) {
  VQMainViewController::replaceOverlay(holder, overlay, owner_);
}

void VQMessageViewController::addFriendBtnAction() {
  if (showType() == VQShowTypeGroup)
    replaceOverlay(createGroupVC_, VQScreenFactory::current().makeCreateGroupViewController(nullptr));
  else
    replaceOverlay(searchListVC_, VQScreenFactory::current().makeSearchUserListVC(nullptr));
}
