/*
 * Runs the settings of one group from what setUserObj, setChatRoom and setRoom hand in. setRoom
 * comes last, because it reads the chat room's connection to choose the button title and whether
 * the pencils show. The grid and the count are drawn from selectUserArr_, while roles are looked
 * up in room_. Edits and removals go to the service first, and a good answer continues in
 * roomUpdated, roomDeleted, quitAnswered or memberRemoved, which bring the local data in line.
 * Joining takes another path: the chat room reports back through xmppRoomDidJoin.
 */
#include "VQMyGroupInfoVC.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TimeUtil.h"
#include "VQButton.h"
#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQGroupRows.h"
#include "VQMainViewHost.h"
#include "VQMemberGrid.h"
#include "VQNotificationNames.h"
#include "VQRoomPool.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "VQConfirm.h"

namespace {
const QString kNotInRoom = QStringLiteral("不是群成员，没有权限操作");

// The button text is a bare symbol, so the tip doubles as the accessible name.
QPushButton* smallButton(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFlat(true);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}
}  // namespace

VQMyGroupInfoVC::VQMyGroupInfoVC(QWidget* parent) : VQMyGroupInfoScreen(parent) {
  setObjectName(QStringLiteral("VQMyGroupInfoVC"));
}

VQMyGroupInfoVC::~VQMyGroupInfoVC() {
  // The chat room can outlive this overlay and must not keep a pointer to it. The comparison
  // leaves a delegate that somebody else has set meanwhile in place.
  if (chatRoom_ && chatRoom_->delegate() == this) chatRoom_->setDelegate(nullptr);
  // onShowAdd creates the picker without a parent, so it is deleted here. If it is gone already
  // the QPointer is null and the delete does nothing.
  delete selectUserVC_;
}

void VQMyGroupInfoVC::viewDidLoad() {
  VQMyGroupInfoScreen::viewDidLoad();
  contentView_ = VQStyle::centredPanel(this, QSize(360, 560));
  closeBtn_ = VQContactsHost::makeCloseButton(contentView_);
  // A press beside the controls takes the focus from an open field, which ends its editing and
  // sends the change.
  VQContactsHost::onBackgroundPress(contentView_, [this] { backBtnAction(); });
  connect(closeBtn_, &QPushButton::clicked, this, [this] { closeBtnAction(); });

  auto* column = new QVBoxLayout(contentView_);
  column->setContentsMargins(30, 36, 30, 24);
  column->setSpacing(10);
  // edit and button are references to the member pointers, so each call fills in two members. The
  // connection below captures edit by value, which copies the pointer and stays valid after this
  // function returns.
  auto field = [this, column](QLineEdit*& edit, QPushButton*& button, const QString& name, int tag,
                              const QString& label) {
    auto* row = new QHBoxLayout;
    auto* caption = VQStyle::label(contentView_, name + QStringLiteral("Caption"), 13, QColor(0x88, 0x88, 0x88));
    caption->setText(label);
    caption->setFixedWidth(44);
    edit = new QLineEdit(contentView_);
    edit->setObjectName(name);
    edit->setProperty("tag", tag);
    edit->setAccessibleName(label);
    edit->setReadOnly(true);
    edit->setFrame(false);
    button = smallButton(contentView_, name + QStringLiteral("EditBtn"), QStringLiteral("✎"), QStringLiteral("编辑") + label);
    button->setFixedSize(26, 26);
    // A click must not take the focus from the field: losing it would end the editing before the
    // press is handled, and the press would start it again. Tab still reaches the pencil.
    button->setFocusPolicy(Qt::TabFocus);
    row->addWidget(caption);
    row->addWidget(edit, 1);
    row->addWidget(button);
    column->addLayout(row);
    // editingFinished comes on Return as well as on losing the focus, so one edit can signal
    // twice; endEditing ignores the second.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { endEditing(edit); });
  };
  field(groupName_, groupNameEditBtn_, QStringLiteral("groupName"), 1000, QStringLiteral("群名称"));
  field(groupNotice_, groupNoticeEditBtn_, QStringLiteral("groupNotice"), 2000, QStringLiteral("群公告"));
  connect(groupNameEditBtn_, &QPushButton::clicked, this, [this] { groupNameEditBtnAction(); });
  connect(groupNoticeEditBtn_, &QPushButton::clicked, this, [this] { groupNoticeEditBtnAction(); });
  groupTime_ = VQStyle::label(contentView_, QStringLiteral("groupTime"), 12, QColor(0x99, 0x99, 0x99));
  column->addWidget(groupTime_);

  auto* members = new QHBoxLayout;
  memberNum_ = VQStyle::label(contentView_, QStringLiteral("memberNum"), 13, QColor(0x33, 0x33, 0x33));
  addBtn_ = smallButton(contentView_, QStringLiteral("addBtn"), QStringLiteral("＋"), QStringLiteral("添加成员"));
  delBtn_ = smallButton(contentView_, QStringLiteral("delBtn"), QStringLiteral("－"), QStringLiteral("移除成员"));
  for (QPushButton* b : {addBtn_, delBtn_}) b->setFixedSize(28, 28);
  members->addWidget(memberNum_, 1);
  members->addWidget(addBtn_);
  members->addWidget(delBtn_);
  column->addLayout(members);
  connect(addBtn_, &QPushButton::clicked, this, [this] { onShowAdd(); });
  connect(delBtn_, &QPushButton::clicked, this, [this] { onShowDel(); });

  grid_ = new VQMemberGrid(contentView_);
  grid_->setObjectName(QStringLiteral("roomMemberContentView"));
  grid_->setFixedSize(VQMemberGrid::kWidth, 240);
  // The index is dropped because it refers to the grid as it was built; the id still names the
  // member after the list has changed.
  grid_->onBadge = [this](int, qint64 id) { onDelete(id); };
  column->addWidget(grid_, 1, Qt::AlignHCenter);

  quitBtn_ = new VQButton(kQuitTitle, contentView_);
  quitBtn_->setObjectName(QStringLiteral("quitBtn"));
  quitBtn_->setFixedHeight(36);
  VQStyle::actionButton(quitBtn_);
  connect(quitBtn_, &QPushButton::clicked, this, [this] { quitBtnAction(); });
  column->addWidget(quitBtn_);
}

// The key for the stored row, its messages and the notifications. The row handed in by setUserObj
// wins over the room's own roomJid; with neither, the result is empty.
QString VQMyGroupInfoVC::roomJid() const {
  if (userObj_ && userObj_->user) return userObj_->user->userId;
  return room_ ? room_->roomJid : QString();
}

// Empty without a room, without a signed-in user, or when that user is not among the room's
// members. allowedToManage and the badge rule both treat empty as no right to manage.
std::optional<int> VQMyGroupInfoVC::myRole() const {
  const VQUserPtr& me = VQServer::current().myself();
  if (!room_ || !me) return std::nullopt;
  const memberPtr member = room_->getMember(me->userId);
  return member ? member->role : std::nullopt;
}

// Compares the room's userId with one's own and does not look at the role, so a member with the
// owner role who is not that user is offered quitting, not dissolving.
bool VQMyGroupInfoVC::isCreator() const {
  const VQUserPtr& me = VQServer::current().myself();
  return room_ && me && me->userId.toLongLong() == room_->userId;
}

void VQMyGroupInfoVC::setRoom(const std::shared_ptr<roomData>& room) {
  // The widgets written below are created in viewDidLoad, so the view has to be loaded first.
  view();
  room_ = room;
  if (!room_) return;
  groupName_->setText(room_->name);
  groupNotice_->setText(room_->note);
  // createTime counts seconds while fromMSecsSinceEpoch takes milliseconds: 60 becomes 60000.
  groupTime_->setText(TimeUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(room_->createTime * 1000)),
                                           QStringLiteral("yyyy-MM-dd HH:mm")));
  // The members are copied into user rows, the form that the picker takes and returns. Later
  // changes to this list leave room_->members alone.
  selectUserArr_.clear();
  for (const memberPtr& m : room_->members) {
    auto user = std::make_shared<VQUserObject>();
    user->userId = QString::number(m->userId);
    user->userNickname = m->userNickName;
    selectUserArr_.push_back(user);
  }
  // Reset before createMemberHeader, which applies the mode to the new badges.
  delMode_ = false;
  createMemberHeader();
  const bool connected = chatRoom_ && chatRoom_->isConnected();
  // The title is also the state that quitBtnAction tests, so it has to be exactly one of the two
  // constants.
  quitBtn_->setText(connected ? kQuitTitle : kJoinTitle);
  quitBtn_->setAccessibleName(quitBtn_->text());
  groupNameEditBtn_->setVisible(connected);
  groupNoticeEditBtn_->setVisible(connected);
  quitBtn_->setTextColor(Qt::white);
}

// Redraws the count and the grid from selectUserArr_. A member just added through the picker is
// counted although room_ does not list it yet; its role is then empty and the badge rule takes it
// as an ordinary member.
void VQMyGroupInfoVC::createMemberHeader() {
  memberNum_->setText(QStringLiteral("群成员(%1人)").arg(selectUserArr_.size()));
  std::vector<VQMemberGrid::Entry> entries;
  for (const VQUserPtr& u : selectUserArr_) entries.push_back({u->userId.toLongLong(), u->userNickname});
  const VQUserPtr& me = VQServer::current().myself();
  // 0 stands for nobody signed in; it matches no real member, whose id is above 0.
  const qint64 myId = me ? me->userId.toLongLong() : 0;
  const std::optional<int> role = myRole();
  grid_->build(
      entries,
      [&](int i) {
        const qint64 id = entries[size_t(i)].id;
        const memberPtr member = room_ ? room_->getMember(QString::number(id)) : nullptr;
        return VQMemberGrid::hasRemoveBadge(role, member ? member->role : std::nullopt, id == myId);
      },
      true);
  // build has just made new badges, so the removal mode is applied to them again.
  grid_->setBadgesVisible(delMode_);
}

// The pencil is a toggle, with the field's read-only flag as its state: a second press ends the
// editing. The text at the start is kept so that endEditing can tell whether anything changed.
void VQMyGroupInfoVC::groupNameEditBtnAction() {
  if (!groupName_->isReadOnly()) {
    endEditing(groupName_);
    return;
  }
  oldGroupName_ = groupName_->text();
  groupName_->setReadOnly(false);
  groupName_->setFocus();
}

void VQMyGroupInfoVC::groupNoticeEditBtnAction() {
  if (!groupNotice_->isReadOnly()) {
    endEditing(groupNotice_);
    return;
  }
  oldGroupNotice_ = groupNotice_->text();
  groupNotice_->setReadOnly(false);
  groupNotice_->setFocus();
}

// Closes either field and sends a request only for a changed text. Reached from the pencil, from
// Return and from the loss of focus.
void VQMyGroupInfoVC::endEditing(QLineEdit* field) {
  if (field->isReadOnly() || !room_) return;  // editing ended already
  // Set before clearFocus, which can raise editingFinished and call this method again; the check
  // at the top then returns at once.
  field->setReadOnly(true);
  field->clearFocus();
  const QString text = field->text();
  if (field == groupName_) {
    if (text == oldGroupName_) return;
    // The request is built from *room_, so the new text has to be in it before the call. Updating
    // the old text as well keeps a repeated end of editing from sending it twice.
    room_->name = text;
    oldGroupName_ = text;
    whenRoomUpdated(VQServer::current().updateRoom(*room_, this));
  } else {
    if (text == oldGroupNotice_) return;
    room_->note = text;
    oldGroupNotice_ = text;
    whenRoomUpdated(VQServer::current().updateRoomNotify(*room_, this));
  }
}

// Clears the focus of whichever widget in the window has it. For an open field that raises
// editingFinished, so its text is handled by endEditing.
void VQMyGroupInfoVC::backBtnAction() {
  if (QWidget* focus = window()->focusWidget()) focus->clearFocus();
}

// Shows the reason itself before returning false, so callers just return. The connection is tested
// first: outside the room the user is told so, whatever the role.
bool VQMyGroupInfoVC::allowedToManage() {
  if (!chatRoom_ || !chatRoom_->isConnected()) {
    VQContactsHost::alert(kNotInRoom);
    return false;
  }
  const std::optional<int> role = myRole();
  // An empty role differs from both values and is therefore refused.
  if (role != VQMemberRole::kOwner && role != VQMemberRole::kAdmin) {
    VQContactsHost::alertKey(QStringLiteral("VQRoomMemberVC_NotAdminCannotDoThis"));
    return false;
  }
  return true;
}

void VQMyGroupInfoVC::onShowAdd() {
  // Ends a running edit before the picker covers the fields.
  backBtnAction();
  if (!allowedToManage()) return;
  // One picker at a time: an earlier one is closed and deleted once control is back in the event
  // loop.
  if (selectUserVC_) {
    VQContactsHost::close(selectUserVC_);
    selectUserVC_->deleteLater();
  }
  selectUserVC_ = new VQSelectUserViewController;
  // The picker starts with the current members chosen, which lets onAfterAddMember find the new
  // ones by comparison.
  selectUserVC_->setSelectArray(selectUserArr_);
  selectUserVC_->setDidSelect(this, [this](VQUserPickerScreen* p) { onAfterAddMember(p); });
  selectUserVC_->present(VQMainViewHost::overlayHost(this));
}

// Works out who is new before the list is replaced; afterwards the two would be equal. With
// members 1 and 2 and a choice of 1, 2 and 3, only 3 goes into the request, while all three are
// shown.
void VQMyGroupInfoVC::onAfterAddMember(VQUserPickerScreen* picker) {
  QStringList added;
  for (const VQUserPtr& chosen : picker->selectArray()) {
    const bool member = std::any_of(selectUserArr_.begin(), selectUserArr_.end(),
                                    [&](const VQUserPtr& u) { return u->userId == chosen->userId; });
    if (!member) added << chosen->userId;
  }
  selectUserArr_ = picker->selectArray();
  createMemberHeader();
  if (!room_) return;
  // Nothing follows the answer; a failure of either kind is told.
  VQConnection::expect(VQServer::current().addRoomMember(room_->roomId, added, this), {});
}

// Only shows or hides badges. Which tiles have one was settled by role when the grid was built.
void VQMyGroupInfoVC::onShowDel() {
  if (!allowedToManage()) return;
  delMode_ = !delMode_;
  grid_->setBadgesVisible(delMode_);
}

void VQMyGroupInfoVC::onDelete(qint64 userId) {
  if (!room_) return;
  QString name;
  for (const memberPtr& m : room_->members)
    if (m->userId == userId) name = m->userNickName;
  // The question may be answered after the overlay has gone, so the callback holds a QPointer
  // instead of this.
  QPointer<VQMyGroupInfoVC> self(this);
  VQConfirm::removeMember(name, [self, userId] {
    if (self) self->deleteMember(userId);
  });
}

// Takes the member off selectUserArr_ at once, but count and grid are redrawn in memberRemoved,
// after the service has agreed. With five members the list holds four while the title still says
// five.
void VQMyGroupInfoVC::deleteMember(qint64 userId) {
  if (!room_) return;
  const auto it = std::find_if(selectUserArr_.begin(), selectUserArr_.end(),
                               [userId](const VQUserPtr& u) { return u->userId.toLongLong() == userId; });
  if (it != selectUserArr_.end()) selectUserArr_.erase(it);
  VQConnection::expect(VQServer::current().delRoomMember(room_->roomId, userId, this),
                       [this, userId](const QJsonObject*) { memberRemoved(userId); });
}

void VQMyGroupInfoVC::quitBtnAction() {
  // By the title shown: an offer to join never quits or dissolves.
  if (quitBtn_->text() == kJoinTitle) {
    // Without a chat room, the pool is asked for one under the group's id and name. chatRoom_ does
    // not own the result; if there is still none, the press has no effect.
    if (!chatRoom_ && userObj_ && userObj_->user)
      if (VQRoomPool* pool = VQXMPP::sharedInstance().roomPool())
        chatRoom_ = pool->joinRoom(userObj_->user->userId, userObj_->user->userNickname, true).get();
    if (!chatRoom_) return;
    // Set before joining, so that the answer reaches xmppRoomDidJoin.
    chatRoom_->setDelegate(this);
    chatRoom_->joinRoom(true);
    return;
  }
  // Asked first: the owner's quit dissolves the group for every member.
  const QString name = userObj_ && userObj_->user ? userObj_->user->userNickname : QString();
  // Both questions are answered later, possibly after this overlay has been destroyed.
  QPointer<VQMyGroupInfoVC> self(this);
  if (isCreator())
    VQConfirm::dissolveGroup(name, [self] {
      if (self) self->onDelRoom();
    });
  else
    VQConfirm::quitGroup(name, [self] {
      if (self) self->onQuitRoom();
    });
}

// Sends the request and closes the overlay without waiting. Deleting the row and leaving the chat
// room are left to roomDeleted.
void VQMyGroupInfoVC::onDelRoom() {
  if (!room_) return;
  VQConnection::expect(VQServer::current().delRoom(room_->roomId, this), [this](const QJsonObject*) { roomDeleted(); });
  closeBtnAction();
}

void VQMyGroupInfoVC::onQuitRoom() {
  if (!room_) return;
  const VQUserPtr& me = VQServer::current().myself();
  const qint64 myId = me ? me->userId.toInt() : 0;
  // The row and history go only once the service agreed.
  VQConnection::expect(VQServer::current().delRoomMember(room_->roomId, myId, this),
                       [this](const QJsonObject*) { quitAnswered(); });
  closeBtnAction();
}

// Finishes a join: stores the group's row, registers the membership with the service, passes the
// group on to open its chat and closes the overlay.
void VQMyGroupInfoVC::xmppRoomDidJoin(QXmppMucRoom*) {
  // One join is handled once: with the delegate cleared, later events of this room no longer come
  // here.
  if (chatRoom_) chatRoom_->setDelegate(nullptr);
  if (!userObj_ || !userObj_->user) return;
  const VQUserObject& group = *userObj_->user;
  VQGroupRows::storeJoinedRoom(group);
  const VQUserPtr& me = VQServer::current().myself();
  // The overlay closes right after this, so the request goes to the receiver that lives for the
  // whole run. Without a signed-in user there is no membership to register.
  if (me) VQServer::current().addRoomMember(group.roomId, me->userId, me->userNickname, VQGroupRows::memberUpdateReceiver());
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, userObj_);
  closeBtnAction();
}

// Drops a member from room_ and from the local store. Callers must have checked room_, which is
// used here without a test.
void VQMyGroupInfoVC::removedFromRoom(qint64 userId) {
  memberPtr member;
  for (auto it = room_->members.begin(); it != room_->members.end(); ++it) {
    if ((*it)->userId != userId) continue;
    member = *it;
    room_->members.erase(it);
    // erase invalidates the iterator, so the loop has to stop here.
    break;
  }
  // Somebody added while the overlay was open is not in room_->members; a fresh memberData with
  // the id takes its place so that remove() still runs.
  if (!member) {
    member = std::make_shared<memberData>();
    member->userId = userId;
  }
  // remove() is called on the member alone, so the member must carry its room id as well as its
  // user id by then.
  member->roomId = room_->roomId;
  member->remove();
}

// The common end of dissolving and quitting. It is called after the row has been deleted, so a
// list reloaded on the refresh no longer finds the group; the last notification carries the id of
// the chat concerned.
void VQMyGroupInfoVC::announceLeft() {
  VQContactsHost::inform(QStringLiteral("退出成功"));
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh);
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, roomJid());
}

void VQMyGroupInfoVC::whenRoomUpdated(const std::shared_ptr<VQConnection>& task) {
  // Every failure is told, a refused change too: the field still shows the new text.
  if (!task) return;
  task->then([this](const VQApiAnswer& a) {
    if (a.succeeded()) roomUpdated(a.dict);
  }, VQConnection::FailureAlert::Shown, VQConnection::NetworkAlert::Shown);
}

void VQMyGroupInfoVC::roomUpdated(const QJsonObject* dict) {
  // The stored row is touched only when the answer carries showRead and the row exists; the
  // notification below goes out in either case. dict may be null.
  if (dict && dict->contains(QStringLiteral("showRead"))) {
    if (const VQUserPtr stored = VQUserObject::sharedInstance()->getUserById(roomJid())) {
      stored->userNickname = groupName_->text();
      stored->update();
    }
  }
  // The group travels with the refresh under its name, so that the list row and an open chat take
  // it at once, also for a group without messages, which a reload from the store would not list.
  auto renamed = std::make_shared<VQUserObject>();
  renamed->userId = roomJid();
  renamed->userNickname = groupName_->text();
  // The row this overlay was opened with takes the name too, since later questions and a join read
  // it from there.
  if (userObj_ && userObj_->user) userObj_->user->userNickname = renamed->userNickname;
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefresh, VQUserPtr(renamed));
}

// Runs once the service has dissolved the group. The row and messages go even when there is no
// chat room to destroy.
void VQMyGroupInfoVC::roomDeleted() {
  VQUserObject::deleteUserAndMsg(roomJid());
  if (chatRoom_) {
    chatRoom_->setDelegate(this);
    chatRoom_->destroyRoom();
  }
  announceLeft();
}

void VQMyGroupInfoVC::quitAnswered() {
  if (!room_) return;
  // My quit: leave the room (no kick of my own nick), forget my membership, then the row.
  const VQUserPtr& me = VQServer::current().myself();
  if (chatRoom_) {
    chatRoom_->setDelegate(this);
    chatRoom_->leave();
  }
  // Needs room_ for the room id; without a signed-in user there is no membership to forget.
  if (me) removedFromRoom(me->userId.toLongLong());
  VQUserObject::deleteUserAndMsg(roomJid());
  announceLeft();
}

// Runs once the service has removed the member: kicks the user from the chat room if there is one,
// drops the local membership, then redraws from the list that deleteMember has already shortened.
// The removal mode stays on, so several members can be removed in a row.
void VQMyGroupInfoVC::memberRemoved(qint64 removed) {
  if (!room_) return;
  if (chatRoom_) {
    memberData kicked;
    kicked.userId = removed;
    chatRoom_->removeUser(kicked);
  }
  removedFromRoom(removed);
  createMemberHeader();
}

void VQMyGroupInfoVC::closeBtnAction() { VQContactsHost::close(this); }
