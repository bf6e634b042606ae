/*
 * Collects a name, a description and members, then creates the group in steps that wait on one
 * another. createBtnAction asks the pool for the room and starts a timeout; xmppRoomDidCreate ends
 * the timeout and registers the room with the server; roomAdded stores the group, sends the
 * members and opens the chat. room_ holds the record for the server and chatRoom_ the live room,
 * while the disabled create button marks a creation under way. The other ways out are
 * creationTimedOut, when the room does not report itself in time, and creationFailed, when the
 * server call fails.
 */
#include "VQCreateGroupViewController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QUuid>
#include <QVBoxLayout>

#include "VQButton.h"
#include "VQClock.h"
#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQGroupRows.h"
#include "VQMainViewHost.h"
#include "VQMemberGrid.h"
#include "VQMsgAndUserObject.h"
#include "VQNotificationNames.h"
#include "VQRoomPool.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQXMPP.h"

VQCreateGroupViewController::VQCreateGroupViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQCreateGroupViewController"));
}

VQCreateGroupViewController::~VQCreateGroupViewController() {
  // The room can outlive this overlay and would be left with a dangling delegate. A delegate that
  // is someone else by now stays in place.
  if (chatRoom_ && chatRoom_->delegate() == this) chatRoom_->setDelegate(nullptr);
  // The picker is made without a parent, so it is deleted here; the QPointer is null if it has
  // already gone.
  delete selectUserVC_;
}

void VQCreateGroupViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  contentView_ = VQStyle::centredPanel(this, QSize(360, 470));

  closeBtn_ = VQContactsHost::makeCloseButton(contentView_);
  VQContactsHost::onBackgroundPress(contentView_, [this] { backBtnAction(); });
  connect(closeBtn_, &QPushButton::clicked, this, [this] { closeBtnAction(); });

  auto* column = new QVBoxLayout(contentView_);
  column->setContentsMargins(30, 40, 30, 24);
  column->setSpacing(12);
  auto* form = new QFormLayout;
  groupName_ = new QLineEdit(contentView_);
  groupName_->setObjectName(QStringLiteral("groupName"));
  groupName_->setAccessibleName(QStringLiteral("群名称"));
  groupDesc_ = new QLineEdit(contentView_);
  groupDesc_->setObjectName(QStringLiteral("groupDesc"));
  groupDesc_->setAccessibleName(QStringLiteral("群描述"));
  form->addRow(QStringLiteral("群名称"), groupName_);
  form->addRow(QStringLiteral("群描述"), groupDesc_);
  column->addLayout(form);
  invitationBtn_ = new VQButton(QStringLiteral("邀请好友"), contentView_);
  invitationBtn_->setObjectName(QStringLiteral("InvitationBtn"));
  invitationBtn_->setAccessibleName(invitationBtn_->text());
  invitationBtn_->setFixedHeight(30);
  VQStyle::actionButton(invitationBtn_, 2);
  VQStyle::fitToText(invitationBtn_);
  connect(invitationBtn_, &QPushButton::clicked, this, [this] { InvitationBtnAction(); });
  column->addWidget(invitationBtn_, 0, Qt::AlignLeft);
  grid_ = new VQMemberGrid(contentView_);
  grid_->setObjectName(QStringLiteral("friendImageContentView"));
  grid_->setFixedSize(VQMemberGrid::kWidth, 220);
  grid_->onBadge = [this](int, qint64 id) { onDelete(id); };
  column->addWidget(grid_, 1, Qt::AlignHCenter);
  createBtn_ = new VQButton(QStringLiteral("创建"), contentView_);
  createBtn_->setObjectName(QStringLiteral("createBtn"));
  createBtn_->setAccessibleName(createBtn_->text());
  createBtn_->setFixedHeight(36);
  VQStyle::actionButton(createBtn_);
  connect(createBtn_, &QPushButton::clicked, this, [this] { createBtnAction(); });
  column->addWidget(createBtn_);
}

// Rebuilds the whole grid from selectUserArr_, so every change to that list has to be followed by
// a call. The ids go in as numbers, the form in which onBadge hands them back to onDelete.
void VQCreateGroupViewController::createImage() {
  std::vector<VQMemberGrid::Entry> entries;
  for (const VQUserPtr& user : selectUserArr_) entries.push_back({user->userId.toLongLong(), user->userNickname});
  grid_->build(entries, [](int) { return true; }, false);
}

void VQCreateGroupViewController::backBtnAction() {
  // Asks the window, not the overlay, for the focus, so editing ends wherever in the window the
  // cursor is.
  if (QWidget* focus = window()->focusWidget()) focus->clearFocus();
}

void VQCreateGroupViewController::InvitationBtnAction() {
  backBtnAction();
  // A picker from an earlier press is taken away first, so there is one at a time. The new one
  // starts from the current members, and its answer replaces the list instead of adding to it.
  if (selectUserVC_) {
    VQContactsHost::close(selectUserVC_);
    selectUserVC_->deleteLater();
  }
  selectUserVC_ = new VQSelectUserViewController;
  selectUserVC_->setSelectArray(selectUserArr_);
  selectUserVC_->setDidSelect(this, [this](VQUserPickerScreen* p) { onAfterAddMember(p); });
  selectUserVC_->present(VQMainViewHost::overlayHost(this));
}

void VQCreateGroupViewController::onAfterAddMember(VQUserPickerScreen* picker) {
  selectUserArr_ = picker->selectArray();
  createImage();
}

void VQCreateGroupViewController::onDelete(qint64 userId) {
  // The badge names its member, not a position.
  const auto it = std::find_if(selectUserArr_.begin(), selectUserArr_.end(),
                               [userId](const VQUserPtr& u) { return u->userId.toLongLong() == userId; });
  // A member who is no longer in the list leaves list and grid as they are.
  if (it == selectUserArr_.end()) return;
  selectUserArr_.erase(it);
  createImage();
}

void VQCreateGroupViewController::createBtnAction() {
  // The checks come before any state is touched: an empty field or a missing pool leaves room_,
  // chatRoom_ and the button unchanged.
  if (groupName_->text().isEmpty()) {
    VQContactsHost::alertKey(QStringLiteral("VQ_InputRoomName"));
    return;
  }
  if (groupDesc_->text().isEmpty()) {
    VQContactsHost::alertKey(QStringLiteral("VQNewRoomVC_InputExplain"));
    return;
  }
  VQRoomPool* pool = VQXMPP::sharedInstance().roomPool();
  if (!pool) return;
  // A random UUID without its dashes, 32 hex digits, names the room; the typed name is only for
  // display.
  const QString jid = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).toLower();
  room_ = std::make_shared<roomData>();
  room_->roomJid = jid;
  room_->name = groupName_->text();
  room_->desc = groupDesc_->text();
  // Without an own user the owner fields keep their defaults and the creation goes on.
  if (const VQUserPtr& me = VQServer::current().myself()) {
    room_->userId = me->userId.toLongLong();
    room_->userNickName = me->userNickname;
  }
  // One creation at a time.
  createBtn_->setEnabled(false);
  chatRoom_ = pool->createRoom(jid, room_->name);
  // No room means no callback and no timeout to wait for, so the button is given back at once.
  if (!chatRoom_) {
    createBtn_->setEnabled(true);
    return;
  }
  chatRoom_->setDelegate(this);
  VQScheduler::current().cancel(createTimeout_);
  createTimeout_ = VQScheduler::current().schedule(kRoomCreateTimeoutMs, [this] { creationTimedOut(); }, this);
}

void VQCreateGroupViewController::creationTimedOut() {
  // An enabled button means that no creation is waiting, so a late timeout has nothing to give up.
  if (!chatRoom_ || createBtn_->isEnabled()) return;
  // A room that comes up later must not stand without its server record: it is left and dropped.
  chatRoom_->setDelegate(nullptr);
  // The jid is read from chatRoom_, so the pool has to be told before the pointer is reset.
  if (VQRoomPool* pool = VQXMPP::sharedInstance().roomPool()) pool->delRoom(chatRoom_->roomJid());
  chatRoom_.reset();
  room_.reset();
  createBtn_->setEnabled(true);
  VQContactsHost::alert(kCreateTimedOut);
}

void VQCreateGroupViewController::xmppRoomDidCreate(QXmppMucRoom*) {
  // The room stands, so the timeout must not drop it while the server's answer is awaited.
  VQScheduler::current().cancel(createTimeout_);
  if (!room_) return;
  VQConnection::expect(VQServer::current().addRoom(*room_, false, this),
                       [this](const QJsonObject* dict) { roomAdded(dict); }, [this] { creationFailed(); });
  // Room events are not needed while the server registers the group; creationFailed takes the
  // delegate back if the room has to go.
  if (chatRoom_) chatRoom_->setDelegate(nullptr);
}

// Last step after creationFailed: once the room is destroyed, the pool's entry and the pointer
// held here go too.
void VQCreateGroupViewController::xmppRoomDidDestroy(QXmppMucRoom*) {
  if (!chatRoom_) return;
  chatRoom_->setDelegate(nullptr);
  if (VQRoomPool* pool = VQXMPP::sharedInstance().roomPool()) pool->delRoom(chatRoom_->roomJid());
  chatRoom_.reset();
}

void VQCreateGroupViewController::roomAdded(const QJsonObject* dict) {
  if (!room_) return;
  // The group id comes from the server's answer and is empty when there is no dictionary. It is
  // needed below for the stored row and for the member update.
  room_->roomId = dict ? dict->value(QStringLiteral("id")).toVariant().toString() : QString();
  VQUserObject group;
  group.userNickname = room_->name;
  group.userId = room_->roomJid;
  group.userDescription = room_->desc;
  group.roomId = room_->roomId;
  group.showRead = room_->showRead;
  group.groupStatus = 0;
  // The stored row and the posted pair each get their own copy of group.
  auto row = std::make_shared<VQUserObject>(group);
  row->insertRoom();

  auto message = std::make_shared<VQMessageObject>();
  message->setContent(QString(QLatin1String("")));
  message->setTimeSend(VQClock::nowSeconds());
  const auto pair = VQMsgAndUserObject::unionWithMessage(message, std::make_shared<VQUserObject>(group));

  QStringList ids;
  for (const VQUserPtr& user : selectUserArr_) ids << user->userId;
  // The answer goes to a receiver other than this overlay, which closes a few lines on.
  VQServer::current().addRoomMember(room_->roomId, ids, VQGroupRows::memberUpdateReceiver());
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, pair);
  createBtn_->setEnabled(true);
  closeBtnAction();
}

void VQCreateGroupViewController::creationFailed() {
  // No group without its server record: the room made for it goes again.
  if (chatRoom_) {
    // The delegate was cleared in xmppRoomDidCreate; without it xmppRoomDidDestroy would not be
    // called and the room would stay in the pool.
    chatRoom_->setDelegate(this);
    chatRoom_->destroyRoom();
  }
  createBtn_->setEnabled(true);
}

// Cancels no timeout and drops no room: a creation under way goes on while the object lives.
void VQCreateGroupViewController::closeBtnAction() { VQContactsHost::close(this); }
