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
#include "VQUserDefaults.h"

namespace {
constexpr int kHeaderHeight = 50;

QPushButton* makeStripButton(QWidget* parent, const QString& name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}
}  // namespace

VQMessageViewController::VQMessageViewController(VQMainViewController* owner, QWidget* parent)
    : VQBaseViewController(parent), owner_(owner) {
  setObjectName(QStringLiteral("VQMessageViewController"));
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
  titleLabel_ = new QLabel(QStringLiteral("消息"), headerView_);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  QFont titleFont = titleLabel_->font();
  titleFont.setPixelSize(16);
  titleFont.setBold(true);
  titleLabel_->setFont(titleFont);
  header->addWidget(titleLabel_);
  header->addStretch(1);
  addBtn_ = new QPushButton(headerView_);
  addBtn_->setObjectName(QStringLiteral("addBtn"));
  addBtn_->setToolTip(QStringLiteral("添加"));
  addBtn_->setAccessibleName(QStringLiteral("添加"));
  addBtn_->setIcon(VQImages::icon(QStringLiteral("add")));
  addBtn_->setIconSize(QSize(20, 20));
  addBtn_->setFixedSize(28, 28);
  addBtn_->setFlat(true);
  addBtn_->setFocusPolicy(Qt::NoFocus);
  addBtn_->setCursor(Qt::PointingHandCursor);
  connect(addBtn_, &QPushButton::clicked, this, [this] { addFriendBtnAction(); });
  header->addWidget(addBtn_);
  column->addWidget(headerView_);

  // The strip of the two group sub-lists, with a grey border; hidden (height 0) outside the groups tab.
  selectContentView_ = new QWidget(this);
  selectContentView_->setObjectName(QStringLiteral("selectContentView"));
  selectContentView_->setAttribute(Qt::WA_StyledBackground);
  selectContentView_->setStyleSheet(QStringLiteral("#selectContentView{border:1px solid #C8CDD2;background:#FFFFFF;}"));
  selectContentView_->setFixedHeight(0);
  auto* strip = new QHBoxLayout(selectContentView_);
  strip->setContentsMargins(1, 1, 1, 1);
  strip->setSpacing(0);
  selectLeftBtn_ = makeStripButton(selectContentView_, QStringLiteral("selectLeftBtn"));
  selectRightBtn_ = makeStripButton(selectContentView_, QStringLiteral("selectRightBtn"));
  connect(selectLeftBtn_, &QPushButton::clicked, this, [this] { selectLeftBtnAction(); });
  connect(selectRightBtn_, &QPushButton::clicked, this, [this] { selectRightBtnAction(); });
  strip->addWidget(selectLeftBtn_, 1);
  strip->addWidget(selectRightBtn_, 1);
  column->addWidget(selectContentView_);

  tableView_ = new VQRowTable(this);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setRowHeight(VQMessageCell::kRowHeight);
  // The table never takes the keyboard focus.
  tableView_->setFocusPolicy(Qt::NoFocus);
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
  connect(tableView_, &VQRowTable::rowMenuRequested, this, [this](int, const QPoint& at) {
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

  array_.clear();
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

QString VQMessageViewController::keyForRow(int row) const {
  const VQMsgAndUserPtr& pair = array_[size_t(row)];
  return pair && pair->user ? pair->user->userId : QString();
}

VQTableRowView* VQMessageViewController::makeRowView(QWidget* parent) { return new VQMessageCell(owner_, parent); }

void VQMessageViewController::fillRowView(VQTableRowView* view, int row) {
  auto* cell = static_cast<VQMessageCell*>(view);
  cell->setDelegate(this);
  cell->setIndex(row);
  cell->setCellData(array_[size_t(row)]);
}

VQMessageCell* VQMessageViewController::cellAtRow(int row) const {
  return tableView_ ? static_cast<VQMessageCell*>(tableView_->viewAtRow(row)) : nullptr;
}

void VQMessageViewController::reloadTable() {
  if (tableView_) tableView_->reloadData();
}

int VQMessageViewController::rowOf(const QString& userId) const {
  for (size_t i = 0; i < array_.size(); ++i)
    if (array_[i] && array_[i]->user && array_[i]->user->userId == userId) return int(i);
  return -1;
}

void VQMessageViewController::selectQuietly(int row) {
  quietSelection_ = true;
  tableView_->selectRow(row);
  quietSelection_ = false;
}

// ---- reload and counts ----

void VQMessageViewController::getServerData() {
  ++reloadCount_;
  array_.clear();
  std::vector<VQMsgAndUserPtr> rows = VQMessageObject::sharedInstance()->fetchRecentChat();
  array_ = rows;
  reloadTable();
  // The total of the rows just read: the same store state as a second read would give.
  showTotalOf(rows);
}

void VQMessageViewController::getTotalNewMsgCount() { showTotalOf(VQMessageObject::sharedInstance()->fetchRecentChat()); }

void VQMessageViewController::showTotalOf(const std::vector<VQMsgAndUserPtr>& rows) {
  int total = 0;
  for (const VQMsgAndUserPtr& pair : rows)
    if (pair && pair->user && pair->user->userId != VQSystemAccount::kNewFriend) total += pair->user->msgsNew.value_or(0);
  setMsgTotal(total);
  if (owner_) owner_->setMsgNewNum(QString::number(total));
}

void VQMessageViewController::doRefresh(const std::shared_ptr<VQMessageObject>& m, bool showNumber) {
  if (!m) return;
  const QString key = m->getTableName();
  const bool counts = !m->getIsMySend() && showNumber;
  const int row = rowOf(key);
  if (row >= 0) {
    VQMsgAndUserPtr pair = array_[size_t(row)];
    if (!pair->message) pair->message = std::make_shared<VQMessageObject>();
    pair->message->setContent(m->getLastContent());
    pair->message->setType(m->type());
    pair->message->setTimeSend(m->timeSend());
    if (isCurrentChat(key))
      pair->user->msgsNew = 0;
    else if (counts)
      pair->user->msgsNew = pair->user->msgsNew.value_or(0) + 1;
    array_.erase(array_.begin() + row);
    if (pair->user->topTime) {
      pair->user->topTime = VQClock::current().now();
      pair->user->updateTopTime();
    }
    array_.insert(array_.begin(), pair);
    reloadTable();
  } else if (VQUserPtr user = VQUserObject::sharedInstance()->getUserById(key)) {
    if (isCurrentChat(key))
      user->msgsNew = 0;
    else if (counts && key == VQSystemAccount::kNewFriend)
      user->msgsNew = 1;
    array_.insert(array_.begin(), VQMsgAndUserObject::unionWithMessage(m->copy(), user));
    reloadTable();
  }
  if (counts) getTotalNewMsgCount();
}

// ---- live updates ----

void VQMessageViewController::newMsgCome(const VQNotification& note) {
  const auto m = note.objectAs<VQMessagePtr>();
  if (!m) return;
  if (showType() != VQShowTypeMessage) {
    getTotalNewMsgCount();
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

void VQMessageViewController::roomNotifaction(const VQNotification&) {
  switch (showType()) {
    case VQShowTypeMessage: getServerData(); break;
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
  const int row = rowOf(m->toUserId());
  if (row < 0) return;
  VQMsgAndUserPtr& pair = array_[size_t(row)];
  if (!pair->message) pair->message = std::make_shared<VQMessageObject>();
  pair->message->setContent(m->content());
  tableView_->reloadRow(row);
}

// ---- choosing a row ----

void VQMessageViewController::showFriendPanel(bool shown) {
  if (!friendVC_) return;
  if (shown && owner_)
    VQOverlayHost::cover(owner_->chatView(), friendVC_->view());
  else if (!shown && VQOverlayHost::hostOf(friendVC_))
    VQOverlayHost::remove(friendVC_);
}

void VQMessageViewController::clearUnread(int row) {
  const VQMsgAndUserPtr& pair = array_[size_t(row)];
  pair->user->msgsNew = 0;
  if (pair->message) pair->message->updateNewMsgsTo0();
  tableView_->reloadRow(row);
}

void VQMessageViewController::postSelection(const VQMsgAndUserPtr& pair) {
  if (showType() == VQShowTypeMessage && pair && pair->user) setLastOpenedChatUserId(pair->user->userId);
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                             VQSelectionPayload::make(pair, isRight_));
}

void VQMessageViewController::tableViewSelectionDidChange() {
  const int row = tableView_->selectedRow();
  if (row < 0 || row >= int(array_.size()) || !array_[size_t(row)]->user) return;
  const VQMsgAndUserPtr pair = array_[size_t(row)];
  if (pair->user->userId == VQSystemAccount::kNewFriend) {
    showFriendPanel(true);
    clearUnread(row);
    return;
  }
  clearUnread(row);
  getTotalNewMsgCount();
  showFriendPanel(false);
  postSelection(pair);
}

void VQMessageViewController::messageBtnActionNotif(const VQNotification& note) {
  titleLabel_->setText(QStringLiteral("消息"));
  selectContentView_->setFixedHeight(0);
  getServerData();
  const auto p = note.objectAs<VQMsgAndUserPtr>();
  if (p && p->user) {
    int row = rowOf(p->user->userId);
    if (row < 0) {
      array_.insert(array_.begin(), p);
      reloadTable();
      tableView_->scrollRowToVisible(0);
      row = 0;
    }
    selectQuietly(row);
    // One payload, with the pair asked for; the row's count goes as when the user chose it.
    clearUnread(row);
    getTotalNewMsgCount();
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
  const int row = tableView_->clickedRow();
  if (row < 0 || row >= int(array_.size()) || !array_[size_t(row)]->user) return;
  const QString id = array_[size_t(row)]->user->userId;
  if (id == VQSystemAccount::kSystem || id == VQSystemAccount::kNewFriend) return;
  QString title;
  if (showType() == VQShowTypeMessage)
    title = QStringLiteral("删除");
  else if (showType() == VQShowTypeGroup)
    title = isRight_ ? QStringLiteral("加入群组并聊天") : QStringLiteral("删除并退出群组");
  if (title.isEmpty()) return;
  QAction* action = menu->addAction(title, this, [this] { menuDeleteAction(); });
  action->setShortcut(QKeySequence());
}

void VQMessageViewController::menuDeleteAction() {
  const int row = tableView_->clickedRow();
  if (row < 0 || row >= int(array_.size()) || !array_[size_t(row)]->user) return;
  const VQMsgAndUserPtr pair = array_[size_t(row)];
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
  const VQUserPtr user = pair->user;
  if (user->roomFlag.value_or(0) >= 1 || !user->roomId.isEmpty()) roomJid_ = user->userId;
  user->reset();
  if (pair->message) pair->message->deleteAll();
  array_.erase(array_.begin() + row);
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, user->userId);
  reloadTable();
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
