/*
 * Fills the pane for a chosen group and opens its chat. A selection notification sets userObj_ and
 * roomId_ and starts a room request, whose answer becomes room_ and fills the notice, the count
 * and the member grid. The button works from userObj_ alone: it takes the chat room from the pool
 * and either opens the chat at once or joins first, in which case xmppRoomDidJoin finishes the
 * job. While it waits for that join, this controller is the delegate of chatRoom_.
 */
#include "VQGroupInfoViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "VQButton.h"
#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQGroupRows.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQMainViewHost.h"
#include "VQMemberGrid.h"
#include "VQNotificationNames.h"
#include "VQRoomPool.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQXMPP.h"

namespace {
constexpr int kAvatar = 80;
}

VQGroupInfoViewController::VQGroupInfoViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQGroupInfoViewController"));
}

// The chat room is shared and may outlive this pane, so it must not keep a pointer to it. The
// comparison leaves alone a delegate that someone else has set since.
VQGroupInfoViewController::~VQGroupInfoViewController() {
  if (chatRoom_ && chatRoom_->delegate() == this) chatRoom_->setDelegate(nullptr);
}

void VQGroupInfoViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#VQGroupInfoViewController{background:#FFFFFF;}"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 50, 40, 30);
  column->setSpacing(10);
  headImage_ = VQImageView::makeRound(this, QStringLiteral("headImage"), kAvatar);
  headImage_->setImage(VQImages::named(QStringLiteral("groupImage"), QSize(kAvatar, kAvatar)));
  column->addWidget(headImage_, 0, Qt::AlignHCenter);
  groupName_ = VQStyle::label(this, QStringLiteral("groupName"), 18, QColor(0x22, 0x22, 0x22));
  note_ = VQStyle::label(this, QStringLiteral("note"), 13, QColor(0x66, 0x66, 0x66));
  note_->setWordWrap(true);
  memberNum_ = VQStyle::label(this, QStringLiteral("memberNum"), 13, QColor(0x88, 0x88, 0x88));
  for (QLabel* l : {groupName_, note_, memberNum_}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  grid_ = new VQMemberGrid(this);
  grid_->setObjectName(QStringLiteral("roomMemberContentView"));
  grid_->setFixedSize(VQMemberGrid::kWidth, 226);
  grid_->setStyleSheet(QStringLiteral("#roomMemberContentView{background:rgb(245,246,248);}"));
  // The tile index can be used directly on room_->members, because createMemberHeader adds the
  // entries in that order.
  grid_->onTile = [this](int index, qint64) { onUser(index); };
  column->addWidget(grid_, 0, Qt::AlignHCenter);
  sendBtn_ = new VQButton(QStringLiteral("发消息"), this);
  sendBtn_->setObjectName(QStringLiteral("sendBtn"));
  sendBtn_->setFixedSize(200, 38);
  VQStyle::actionButton(sendBtn_);
  connect(sendBtn_, &QPushButton::clicked, this, [this] { sendBtnAction(); });
  column->addWidget(sendBtn_, 0, Qt::AlignHCenter);
  column->addStretch();

  // Lies over the whole pane outside the layout, which is why resizeEvent has to give it its size.
  emptyView_ = VQStyle::placeholder(this, VQConstant::L(QStringLiteral("VQEmpty_ChooseGroup")));

  // Registered after all the widgets exist, as the handlers use them without checking for null.
  observe(VQNote::kMessageCellActionNotification, [this](const VQNotification& n) { messageCellActionNotif(n); });
  observe(VQNote::kIsHideChatVC, [this](const VQNotification& n) { isHideChatVCNotif(n); });
}

void VQGroupInfoViewController::resizeEvent(QResizeEvent* event) {
  VQBaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the placeholder.
  if (emptyView_) emptyView_->setGeometry(rect());
}

void VQGroupInfoViewController::messageCellActionNotif(const VQNotification& note) {
  // Only a group chosen in the groups tab, and only one the service knows.
  // Selections of the other tabs are not this pane's.
  const VQMainViewHost* host = VQMainViewHost::current();
  if (!host || host->showType() != VQShowTypeGroup) return;
  const VQMsgAndUserPtr pair = VQSelectionPayload::userObj(note);
  if (!pair || !pair->user || pair->user->roomId.isEmpty()) return;
  emptyView_->hide();
  userObj_ = pair;
  // The flag changes the wording of the button and nothing in what sendBtnAction does, which joins
  // whenever the room is not connected.
  isAllGroup_ = VQSelectionPayload::isRight(note);
  sendBtn_->setText(isAllGroup_ ? QStringLiteral("加入并聊天") : QStringLiteral("发消息"));
  sendBtn_->setAccessibleName(sendBtn_->text());
  sendBtn_->setTextColor(Qt::white);
  roomId_ = pair->user->roomId;
  groupName_->setText(QStringLiteral("群名: %1").arg(pair->user->userNickname));
  // Empties the grid at once, so the members of the previous group do not stand under the new name
  // while the request runs.
  grid_->build({}, {}, false);
  VQServer& server = VQServer::current();
  // Must come before getRoom, since the new request is made for the same receiver. roomAnswered
  // does not check which group an answer belongs to, so an earlier request should not be left
  // running.
  server.stopConnection(this);
  wait()->start();
  // Every failure stops the busy overlay and is told.
  VQConnection::expect(server.getRoom(roomId_, this), [this](const QJsonObject* dict) { roomAnswered(dict); },
                       [this] { wait()->stop(); });
}

// Needs room_ to be set, so roomAnswered assigns it before calling this.
void VQGroupInfoViewController::createMemberHeader() {
  std::vector<VQMemberGrid::Entry> entries;
  for (const memberPtr& m : room_->members) entries.push_back({m->userId, m->userNickName});
  grid_->build(entries, {}, true);
}

// Parses into a new object, so nothing of the previous group is carried over; without a dict the
// room keeps its default values. The count is the length of the member list, so three members give
// "共3人".
void VQGroupInfoViewController::roomAnswered(const QJsonObject* dict) {
  auto room = std::make_shared<roomData>();
  if (dict) room->getDataFromDict(*dict);
  room_ = room;
  note_->setText(room_->note);
  memberNum_->setText(QStringLiteral("共%1人").arg(room_->members.size()));
  createMemberHeader();
  wait()->stop();
}

void VQGroupInfoViewController::sendBtnAction() {
  if (!userObj_ || !userObj_->user) return;
  VQRoomPool* pool = VQXMPP::sharedInstance().roomPool();
  if (!pool) return;
  const VQUserObject& group = *userObj_->user;
  // The chat room is found by userId, while roomId is the id used for server requests about the
  // group; the two are not interchangeable.
  chatRoom_ = pool->joinRoom(group.userId, group.userNickname, true);
  if (!chatRoom_) return;
  // A connected room needs no join, so there is no join callback to wait for and the chat is
  // opened from here.
  if (chatRoom_->isConnected()) {
    VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, userObj_);
    return;
  }
  // Set before joining, so that the callback cannot be missed however soon it comes.
  chatRoom_->setDelegate(this);
  chatRoom_->joinRoom(true);
}

void VQGroupInfoViewController::xmppRoomDidJoin(QXmppMucRoom*) {
  // Gives up the delegate role first, so that a later join of the same room does not open the chat
  // again from here.
  if (chatRoom_) chatRoom_->setDelegate(nullptr);
  if (!userObj_ || !userObj_->user) return;
  const VQUserObject& group = *userObj_->user;
  VQGroupRows::storeJoinedRoom(group);
  if (const VQUserPtr& me = VQServer::current().myself())
    VQServer::current().addRoomMember(group.roomId, me->userId, me->userNickname, VQGroupRows::memberUpdateReceiver());
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, userObj_);
}

void VQGroupInfoViewController::onUser(int index) {
  // Does nothing until a room has been answered, if the room's isLook is not set, or if the index
  // lies outside the member list.
  if (!room_ || !room_->isLook || index < 0 || index >= int(room_->members.size())) return;
  // As the service expects of a visible group's member list; the answer is not used.
  VQConnection::expect(VQServer::current().getUser(QString::number(room_->members[size_t(index)]->userId), this), {},
                       [this] { wait()->stop(); });
}

void VQGroupInfoViewController::isHideChatVCNotif(const VQNotification& note) {
  const QString id = note.objectAs<QString>();
  // The id may match either the JID from the server's answer or the userId of the selection; the
  // second also works while room_ is still null.
  const bool shown = (room_ && id == room_->roomJid) || (userObj_ && userObj_->user && id == userObj_->user->userId);
  emptyView_->setVisible(shown);
  if (shown) emptyView_->raise();
}
