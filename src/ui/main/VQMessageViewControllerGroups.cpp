// The groups tab of the conversation list: the two sub-lists, paging, the avatar click and its
// overlays, joining, leaving and dissolving.

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

#include "VQAlertService.h"
#include "VQConfirm.h"
#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQMessageCell.h"
#include "VQMessageViewController.h"
#include "VQMyGroupInfoScreen.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQRoomPool.h"
#include "VQRowTable.h"
#include "VQScreenFactory.h"
#include "VQServer.h"
#include "VQUserInfoScreen.h"
#include "VQXMPP.h"
#include "memberData.h"
#include "roomData.h"


namespace {
// The pool can be null, so every caller here tests the result before using it.
VQRoomPool* pool() { return VQXMPP::sharedInstance().roomPool(); }

void alert(const QString& text) { VQAlertService::current().showAlert(text); }

// A group row from one room of a list answer.
VQMsgAndUserPtr groupRow(const QJsonObject& room, const QString& me) {
  auto user = std::make_shared<VQUserObject>();
  user->userNickname = room.value(QStringLiteral("name")).toString();
  user->userId = room.value(QStringLiteral("jid")).toString();
  user->userDescription = room.value(QStringLiteral("desc")).toString();
  // Read through QVariant, so a numeric id becomes text as well; QJsonValue::toString() would give
  // an empty string for a number. A room without an id keeps a null roomId, and messageCell would
  // then take the row for a person.
  user->roomId = room.value(QStringLiteral("id")).toVariant().toString();
  // A number, a numeric string or a boolean all work here: 1, "1" and true give true. A missing
  // field gives 0, so false.
  user->showRead = room.value(QStringLiteral("showRead")).toVariant().toInt() != 0;
  user->timeCreate = double(room.value(QStringLiteral("createTime")).toVariant().toLongLong());
  user->roomFlag = 1;
  user->status = VQFriendStatus::kFriend;
  auto message = std::make_shared<VQMessageObject>();
  message->setContent(user->userDescription);
  // From the room to me, so that the message names the room's conversation.
  message->setFromUserId(user->userId);
  message->setToUserId(me);
  return VQMsgAndUserObject::unionWithMessage(std::move(message), std::move(user));
}
}  // namespace

// ---- requests and their intents ----

// Each request carries what it was made for (the row, the room, the page) in its continuation.
void VQMessageViewController::expect(const std::shared_ptr<VQConnection>& task,
                                     std::function<void(const QJsonObject*)> done) {
  // The last argument runs on failure and takes down the busy overlay that a caller may have
  // started. On success the overlay is left to the caller's own continuation.
  VQConnection::expect(task, std::move(done), [this] { wait()->stop(); });
}

// ---- the tab and its sub-lists ----

void VQMessageViewController::groupBtnActionNotif(const VQNotification&) {
  titleLabel_->setText(QStringLiteral("群组"));
  tableView_->setAccessibleName(titleLabel_->text());
  selectLeftBtn_->setText(QStringLiteral("我的群组"));
  selectRightBtn_->setText(QStringLiteral("全部群组"));
  // Gives the strip its height, so that the two sub-list buttons can be seen and used in this tab.
  selectContentView_->setFixedHeight(kStripHeight);
  selectLeftBtnAction();
}

void VQMessageViewController::selectLeftBtnAction() { selectSubList(false); }
void VQMessageViewController::selectRightBtnAction() { selectSubList(true); }

void VQMessageViewController::selectSubList(bool right) {
  // Set before getGroupData(), because requestPage() copies this flag to choose the request and to
  // recognise its answer.
  isRight_ = right;
  list_->clear();
  const QString chosen = QStringLiteral("QPushButton{border:none;background:rgb(179,179,179);}");
  const QString other = QStringLiteral("QPushButton{border:none;background:transparent;}");
  selectLeftBtn_->setStyleSheet(right ? other : chosen);
  selectRightBtn_->setStyleSheet(right ? chosen : other);
  // Page 0 makes getGroupData() forget the request in flight and restart the paging, so the other
  // sub-list's answer cannot land in this one.
  groupPage_ = 0;
  getGroupData();
}

void VQMessageViewController::getGroupData() {
  if (groupPage_ == 0) {
    // nextPage_ is zeroed before the rows go. An empty list with nextPage_ 0 is what
    // prepareForNewDisplay() takes as waiting for its first page, so a scroll change caused by
    // clearing asks for nothing.
    nextPage_ = 0;
    pageTask_.reset();
    list_->clear();
  }
  // groupPage_ is -1 once a list is complete. It is raised to 0 here, so a refresh then asks for
  // the first page again and its answer replaces the rows.
  requestPage(qMax(0, groupPage_));
}

void VQMessageViewController::requestPage(int page) {
  VQServer& server = VQServer::current();
  // A new request replaces the one in flight: the answer of the old one is not used.
  const bool isRight = isRight_;
  const std::shared_ptr<VQConnection> task =
      isRight ? server.listRoom(page, this) : server.listHisRoom(page, kMyGroupsPageSize, this);
  // Held weakly: the pane does not keep the request alive, and a request that has gone no longer
  // counts as in flight.
  pageTask_ = task;
  // Without a request no answer will come. pageTask_ is empty too, so nothing blocks a later
  // attempt.
  if (!task) return;
  task->then([this, isRight, page](const VQApiAnswer& a) {
    // Only the latest request may deliver. When a newer one has replaced it, or getGroupData() has
    // reset pageTask_, the pointers differ and the answer is dropped without disturbing the newer
    // request.
    if (pageTask_.lock().get() != a.request) return;
    // Cleared before the page is used: pageAnswered() may ask for the next page at once, and
    // prepareForNewDisplay() refuses while a page is in flight. After a failure nextPage_ is
    // unchanged, so the same page is the one asked for next.
    pageTask_.reset();
    if (a.succeeded())
      pageAnswered(isRight, page, a.array);
    else
      wait()->stop();
  }, VQConnection::FailureAlert::Shown, VQConnection::NetworkAlert::Shown);
}

// Worked out from the row count, not from the scroll bar. Rows that fill the viewport exactly do
// not count as short.
bool VQMessageViewController::contentShorterThanView() const {
  return list_->count() * VQMessageCell::kRowHeight < tableView_->viewport()->height();
}

void VQMessageViewController::prepareForNewDisplay() {
  // tableView_ is null until the view is built, and a resize before then has nothing to load.
  if (!tableView_) return;
  QScrollBar* bar = tableView_->verticalScrollBar();
  // When the rows fit the view, value and maximum are both 0, so this also holds for a table that
  // cannot scroll. askForMoreWhileShort() relies on that.
  const bool atBottom = bar->value() >= bar->maximum();
  if (!atBottom) return;
  // Only "全部群组" is paged. A negative groupPage_ means its last page has arrived, and the in-flight
  // test keeps several scroll events at the bottom from asking for the same page twice.
  if (showType() != VQShowTypeGroup || !isRight_ || groupPage_ < 0 || isPageInFlight()) return;
  // An empty list has not had its first page yet.
  if (list_->count() == 0 && nextPage_ == 0) return;
  requestPage(nextPage_);
}

void VQMessageViewController::askForMoreWhileShort() {
  // A list shorter than the view cannot be scrolled, so no scroll would ever ask for more. Each
  // answer comes back through here, until the view is full or the last page has set groupPage_ to
  // -1.
  if (contentShorterThanView()) prepareForNewDisplay();
}

void VQMessageViewController::pageAnswered(bool isRight, int pageAsked, const QJsonArray* array) {
  // The user may have changed tab or sub-list since asking. The list may now hold conversations,
  // which these rooms must not replace.
  if (showType() != VQShowTypeGroup || isRight != isRight_) return;
  std::vector<VQMsgAndUserPtr> page;
  const QString me = myUserId();
  // An answer without an array counts as an empty page: it ends the paging, and as page 0 it
  // leaves the list empty.
  const QJsonArray rooms = array ? *array : QJsonArray();
  for (const QJsonValue& value : rooms) {
    VQMsgAndUserPtr row = groupRow(value.toObject(), me);
    if (!isRight) {
      // My groups are kept: a stored room only takes the new name.
      if (row->user->haveTheUser())
        row->user->updateUserNickname();
      else
        row->user->insertRoom();
    }
    page.push_back(std::move(row));
  }
  // Both paging fields are settled before askForMoreWhileShort() reads them below. After page 2,
  // for example, nextPage_ is 3.
  nextPage_ = pageAsked + 1;
  // A page with fewer than kPageSize rooms is the last. If the final page happens to be exactly
  // full, one more request brings an empty page, and that one ends the paging.
  if (isRight)
    groupPage_ = rooms.size() < VQServer::kPageSize ? -1 : pageAsked;
  else
    groupPage_ = -1;  // one page holds all of my groups
  // The first page replaces the rows, so asking for it again does not double them; later pages go
  // below.
  if (pageAsked == 0)
    list_->setRows(std::move(page));
  else
    list_->append(std::move(page));
  askForMoreWhileShort();
}

void VQMessageViewController::showMyGroupsOrReload() {
  if (showType() == VQShowTypeGroup)
    selectLeftBtnAction();
  else
    getServerData();
}

void VQMessageViewController::showAllGroupsOrReload() {
  if (showType() == VQShowTypeGroup)
    selectRightBtnAction();
  else
    getServerData();
}

// In the groups tab this moves to "全部群组", even if "我的群组" was showing.
void VQMessageViewController::delBlackNotif(const VQNotification&) { showAllGroupsOrReload(); }

void VQMessageViewController::onQuitRoom(const VQNotification& note) {
  const auto room = note.objectAs<VQRoomPtr>();
  if (!room) return;
  // The row is taken out in place; the full reload is only for when remove() reports false.
  if (!list_->remove(room->roomJid())) reloadTable();
  list_->conversationStored(room->roomJid());
}

// ---- avatar click ----

void VQMessageViewController::messageCell(VQMessageCell* cell, qint64 index) {
  // The cell's own row comes first, as it is the one that was clicked. The index serves only when
  // the cell gives no row, and only within the list's range.
  VQMsgAndUserPtr row = cell ? cell->userObj() : nullptr;
  if (!row && index >= 0 && index < qint64(list_->count())) row = list_->at(int(index));
  if (!row || !row->user) return;
  const QString id = row->user->userId;
  // These two built-in accounts have neither a profile nor group settings to open.
  if (id == VQSystemAccount::kNewFriend || id == VQSystemAccount::kSystem) return;
  // Remembered for later receipts: newReceipt() acts on the contact only when the receipt's user
  // is the one in userObj_.
  userObj_ = row;
  VQServer& server = VQServer::current();
  // A room id marks a group. A row without one is a person and goes on to the profile request
  // below.
  if (!row->user->roomId.isNull()) {
    const int status = row->user->groupStatus.value_or(VQGroupStatus::kNormal);
    if (status == VQGroupStatus::kRemoved) {
      alert(VQConstant::L(QStringLiteral("VQ_OutOfTheGroup1")));
      return;
    }
    if (status == VQGroupStatus::kDissolved) {
      alert(VQConstant::L(QStringLiteral("VQ_DissolutionGroup1")));
      return;
    }
    wait()->start();
    // The continuation holds the clicked row itself, so another click that changes userObj_
    // meanwhile cannot swap the group.
    expect(server.getRoom(row->user->roomId, this), [this, row](const QJsonObject* dict) {
      if (dict) roomGetAnswered(RoomIntent::OpenSettings, row, *dict);
      wait()->stop();
    });
    return;
  }
  wait()->start();
  expect(server.getUser(id, this), [this](const QJsonObject* dict) {
    if (!dict) return;
    // The profile is filled from the answer into a new object; the clicked row keeps its own data.
    auto user = std::make_shared<VQUserObject>();
    user->getDataFromDict(*dict);
    VQUserInfoScreen* overlay = VQScreenFactory::current().makeUserInfoViewController(nullptr);
    replaceOverlay(userInfoVC_, overlay);
    overlay->setUser(user);
    wait()->stop();
  });
}

// ---- join, leave, dissolve ----

void VQMessageViewController::joinAndChat(const VQMsgAndUserPtr& row) {
  VQRoomPool* rooms = pool();
  if (!rooms) return;
  const QString jid = row->user->userId;
  VQRoomPtr room = rooms->getRoom(jid);
  if (room && room->isConnected()) {
    // Already in the room: its chat opens at once.
    VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, row);
    return;
  }
  const bool pooled = room != nullptr;
  if (!pooled) room = rooms->joinRoom(jid, row->user->userNickname, true);
  if (!room) return;
  chatRoom_ = room;
  // One entry per room: choosing the same group again before the join completes replaces the
  // earlier row, so the join opens a single chat.
  joining_.erase(std::remove_if(joining_.begin(), joining_.end(), [&](const auto& e) { return e.first == room; }),
                 joining_.end());
  joining_.emplace_back(room, row);
  // Set before the join below, so that its completion reaches xmppRoomDidJoin(), which opens the
  // chat.
  room->setDelegate(this);
  // A room new to the pool is already joining.
  if (pooled) room->joinRoom(true);
}

void VQMessageViewController::leaveOrDissolve(const VQMsgAndUserPtr& row) {
  if (VQRoomPool* rooms = pool()) chatRoom_ = rooms->getRoom(row->user->userId);
  // Even a room that is not joined here is left on the server.
  expect(VQServer::current().getRoom(row->user->roomId, this), [this, row](const QJsonObject* dict) {
    // Membership and ownership are judged from this fresh answer, not from the row.
    if (dict) roomGetAnswered(RoomIntent::LeaveOrDissolve, row, *dict);
    wait()->stop();
  });
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, row->user->userId);
}

void VQMessageViewController::roomGetAnswered(RoomIntent intent, const VQMsgAndUserPtr& row, const QJsonObject& data) {
  auto room = std::make_shared<roomData>();
  room->getDataFromDict(data);
  const QString jid = row->user->userId;
  if (intent == RoomIntent::OpenSettings) {
    VQMyGroupInfoScreen* overlay = VQScreenFactory::current().makeMyGroupInfoVC(nullptr);
    replaceOverlay(myGroupInfoVC_, overlay);
    overlay->setUserObj(row);
    // Looked up only: opening the settings joins nothing.
    VQRoomPtr chat = pool() ? pool()->getRoom(jid) : nullptr;
    // The screen gets a plain pointer, null when the pool has no such room.
    overlay->setChatRoom(chat.get());
    overlay->setRoom(room);
    wait()->stop();
    return;
  }
  VQServer& server = VQServer::current();
  // The signed-in account's id is preferred; myUserId() stands in when there is no account object.
  const QString me = server.myself() ? server.myself()->userId : myUserId();
  // Checked before any question is put: someone who is not a member has nothing to leave.
  if (!room->isMember(me)) {
    alert(VQConstant::L(QStringLiteral("VQ_NotEnterRoom")));
    return;
  }
  room_ = room;
  // Asked first: the owner's leave dissolves the group for every member.
  QPointer<VQMessageViewController> self(this);
  const QString name = row->user->userNickname;
  // The owner id is a number and mine is text, hence the conversion. The owner deletes the whole
  // room; anyone else removes only their own membership.
  if (room->userId == me.toLongLong()) {
    VQConfirm::dissolveGroup(name, [self, row, room] {
      if (!self) return;
      self->expect(VQServer::current().delRoom(room->roomId, self),
                   [self, row, room](const QJsonObject*) {
                     if (self) self->leaveAnswered(row, room, true);
                   });
    });
  } else {
    VQConfirm::quitGroup(name, [self, row, room, meId = me.toLongLong()] {
      if (!self) return;
      self->expect(VQServer::current().delRoomMember(room->roomId, meId, self),
                   [self, row, room](const QJsonObject*) {
                     if (self) self->leaveAnswered(row, room, false);
                   });
    });
  }
}

void VQMessageViewController::leaveAnswered(const VQMsgAndUserPtr& row, const std::shared_ptr<roomData>& room,
                                            bool dissolved) {
  const QString jid = row->user->userId;
  // Only now that the server agreed does the conversation go.
  VQUserObject::deleteUserAndMsg(jid);
  VQRoomPool* rooms = pool();
  VQRoomPtr chat = rooms ? rooms->getRoom(jid) : nullptr;
  // Noted before the pool changes, because it decides who refreshes the list at the end: the
  // room's own event when joined, this method otherwise.
  const bool joined = chat && chat->isConnected();
  if (joined) {
    // The room event handlers work on chatRoom_, not on the room they are passed, so it must be
    // this room before leaving or destroying starts.
    chatRoom_ = chat;
    chat->setDelegate(this);
  }
  if (dissolved) {
    if (joined) {
      chat->destroyRoom();
    } else if (rooms) {
      // An owner needs no join to destroy it; the list is shown again below, not on its answer.
      chatRoom_ = rooms->destroyRoom(jid);
      if (chatRoom_) chatRoom_->setDelegate(nullptr);
    }
  } else {
    const QString me = myUserId();
    // mine is a separate pointer, not a reference into members, so it stays valid while
    // std::remove shifts the elements.
    if (const memberPtr mine = room->getMember(me)) {
      mine->remove();
      auto& members = room->members;
      members.erase(std::remove(members.begin(), members.end(), mine), members.end());
    }
    if (rooms) rooms->delRoom(jid);  // leaves it when joined
  }
  VQAlertService::current().showInformation(QStringLiteral("退出成功"));
  // Without a joined room no room event follows.
  if (!joined) showMyGroupsOrReload();
}

void VQMessageViewController::xmppRoomDidJoin(QXmppMucRoom* joined) {
  // Matched by the underlying room. A join that joinAndChat() did not start, or one already
  // handled, has no entry and is ignored.
  auto it = std::find_if(joining_.begin(), joining_.end(),
                         [&](const auto& e) { return e.first && e.first->xmppRoom() == joined; });
  if (it == joining_.end()) return;
  // Room and row are copied out first, since erasing the entry invalidates the iterator.
  const VQRoomPtr room = it->first;
  const VQMsgAndUserPtr row = it->second;
  joining_.erase(it);
  const VQUserObject& group = *row->user;
  // A stored row keeps its conversation summary; only the group's own fields change.
  VQUserPtr stored = VQUserObject::sharedInstance()->getUserById(group.userId);
  auto contact = stored ? stored : std::make_shared<VQUserObject>();
  contact->userNickname = group.userNickname;
  contact->userId = group.userId;
  contact->userDescription = group.userDescription;
  contact->roomId = group.roomId;
  contact->showRead = group.showRead;
  if (stored)
    contact->update();
  else
    contact->insertRoom();
  VQServer& server = VQServer::current();
  // The empty continuation means nothing waits for this answer: the chat below opens whether or
  // not it has come.
  if (server.myself())
    expect(server.addRoomMember(group.roomId, server.myself()->userId, server.myself()->userNickname, this), {});
  // The join was all this pane waited for; later events of the room no longer come here.
  room->setDelegate(nullptr);
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, row);
}

void VQMessageViewController::xmppRoomDidLeave(QXmppMucRoom*) {
  if (chatRoom_) chatRoom_->setDelegate(nullptr);
  showMyGroupsOrReload();
}

void VQMessageViewController::xmppRoomDidDestroy(QXmppMucRoom*) {
  if (chatRoom_) {
    // Detached before delRoom(), which can make the room leave; that event would otherwise reach
    // xmppRoomDidLeave() and refresh the list a second time.
    chatRoom_->setDelegate(nullptr);
    if (VQRoomPool* rooms = pool()) rooms->delRoom(chatRoom_->roomJid());
  }
  showMyGroupsOrReload();
}
