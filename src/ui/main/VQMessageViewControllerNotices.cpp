// The conversation list's reactions to the receipts of friend-protocol messages I sent and to
// room notices, in every tab.

#include "VQAlertService.h"
#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQMessageViewController.h"
#include "VQReceiptAlerts.h"
#include "VQRoomPool.h"
#include "VQRoomRemind.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "memberData.h"

namespace {
// The contacts list reacts to the same receipts: each gives one alert.
void alertKey(const VQMessageObject& m, const QString& key) { VQReceiptAlerts::showOnce(m, key); }
}  // namespace

bool VQMessageViewController::isUserObjContact(const QString& userId) const {
  // userObj_ is the row last chosen by an avatar click or set from outside. With none set, no user
  // matches.
  return userObj_ && userObj_->user && userObj_->user->userId == userId;
}

void VQMessageViewController::newReceipt(const VQNotification& note) {
  const auto m = note.objectAs<VQMessagePtr>();
  if (!m || !m->isAddFriendMsg()) return;
  const bool mine = isUserObjContact(m->toUserId());
  const VQUserPtr contact = mine ? userObj_->user : nullptr;
  VQXMPP& session = VQXMPP::sharedInstance();
  switch (m->type()) {
    case VQAddFriendMsgType::kSayHello: alertKey(*m, QStringLiteral("VQAlert_SayHiOK")); break;
    case VQAddFriendMsgType::kAddBlacklist:
      if (!contact) break;
      // The new status is set and saved before showMyGroupsOrReload(), which in the conversations
      // tab reads the rows from the store again.
      contact->status = VQFriendStatus::kBlack;
      session.addToBlackList(contact->userId);
      contact->update();
      alertKey(*m, QStringLiteral("VQAlert_AddBlackList"));
      showMyGroupsOrReload();
      break;
    case VQAddFriendMsgType::kCancelFollow:
      if (!contact) break;
      contact->status = VQFriendStatus::kNone;
      VQMessageObject::msgWithFriendStatus(contact->userId, VQFriendStatus::kNone);
      alertKey(*m, QStringLiteral("VQAlert_CencalFollow"));
      break;
    case VQAddFriendMsgType::kDeleteFriend:
      if (!contact) break;
      contact->status = VQFriendStatus::kNone;
      alertKey(*m, QStringLiteral("VQAlert_DeleteFirend"));
      showMyGroupsOrReload();
      break;
    case VQAddFriendMsgType::kRemoveBlacklist:
      if (!contact) break;
      contact->status = VQFriendStatus::kFriend;
      session.removeFromBlackList(contact->userId);
      alertKey(*m, QStringLiteral("VQAlert_MoveBlackList"));
      VQMessageObject::msgWithFriendStatus(contact->userId, VQFriendStatus::kFriend);
      // In the groups tab this ends on "全部群组", unlike blocking or deleting, which return to
      // "我的群组".
      showAllGroupsOrReload();
      break;
    case VQAddFriendMsgType::kAddFriend: {
      const VQUserPtr& me = VQServer::current().myself();
      // A special account gets no alert here. If my own account is not known, the alert is shown.
      if (!me || !VQServer::isSpecialAccount(me->telephone)) alertKey(*m, QStringLiteral("VQFriendObject_AddedFriend"));
      break;
    }
    default: break;
  }
}

void VQMessageViewController::onReceiveRoomRemind(const VQNotification& note) {
  const auto r = note.objectAs<std::shared_ptr<VQRoomRemind>>();
  if (!r) return;
  // The stored user and the user in the visible row may be separate objects, and either may be
  // missing. That is why the cases below update both.
  const VQUserPtr u = VQUserObject::sharedInstance()->getUserById(r->objectId());
  const int row = rowOf(r->objectId());
  const VQUserPtr shown = row >= 0 ? list_->at(row)->user : nullptr;
  VQRoomPool* rooms = VQXMPP::sharedInstance().roomPool();
  const bool toMe = r->toUserId() == myUserId();
  bool changed = false;
  // Records the status in the store and on the visible row, where messageCell() reads it to refuse
  // the settings of a removed or dissolved group. It does not set changed, so a status alone
  // rebuilds no table.
  auto setGroupStatus = [&](const VQUserPtr& room, int status) {
    room->groupStatus = status;
    room->updateGroupInvalid();
    if (shown) shown->groupStatus = status;
  };
  switch (r->type()) {
    case VQRoomControlMsgType::kChangeRoomName:
      if (!u) return;
      u->userNickname = r->content();
      u->update();
      if (shown) {
        shown->userNickname = r->content();
        changed = true;
      }
      break;
    case VQRoomControlMsgType::kDeleteMember:
      if (!u) return;
      if (toMe) {
        setGroupStatus(u, VQGroupStatus::kRemoved);
        if (rooms) rooms->delRoom(u->userId);
      } else {
        VQMessageObject::sharedInstance()->deleteWithFromUser(r->toUserId(), u->userId);
        if (shown) {
          memberData member;
          member.userId = r->toUserId().toLongLong();
          member.userNickName = r->toUserName();
          member.roomId = u->roomId;
          member.remove();
        }
      }
      break;
    case VQRoomControlMsgType::kNewMember:
      // A room already in the pool is skipped, so a repeated notice does not insert or join it
      // twice. Without a pool the group is still stored, just not joined.
      if (toMe && (!rooms || !rooms->getRoom(r->objectId()))) {
        auto room = std::make_shared<VQUserObject>();
        room->userNickname = r->content();
        room->userDescription = r->content();
        room->userId = r->objectId();
        room->roomId = r->roomId();
        // In this notice fileSize carries the read-receipt setting: 0 is off, any other number on.
        // When it is absent the default stays.
        if (r->fileSize()) room->showRead = *r->fileSize() != 0;
        room->insertRoom();
        if (rooms) rooms->joinRoom(room->userId, room->userNickname, true);
        changed = true;
        setGroupStatus(room, VQGroupStatus::kNormal);
      }
      // u was looked up before the insert above, so a group stored just now still has no u and no
      // member record is written for it here.
      if (u && shown) {
        memberData member;
        member.userId = r->toUserId().toLongLong();
        member.userNickName = r->toUserName();
        member.roomId = r->roomId();
        member.insert();
      }
      break;
    case VQRoomControlMsgType::kDeleteRoom:
      if (!u) return;
      // The stored group is marked, not deleted, so its row can still explain itself when the
      // avatar is clicked.
      setGroupStatus(u, VQGroupStatus::kDissolved);
      if (rooms) rooms->delRoom(u->userId);
      break;
    case VQRoomControlMsgType::kReadMode: {
      // "1" gives true and "0" false; text that is not a number converts to 0 and so also gives
      // false.
      const bool showRead = r->content().toInt() != 0;
      if (shown) {
        shown->showRead = showRead;
        shown->update();
      } else if (u) {
        u->showRead = showRead;
        u->update();
      }
      break;
    }
    default: break;
  }
  // Only a new name or a newly added group gets here with changed set. The table is reloaded
  // first, then the list is told which conversation was stored.
  if (changed) {
    reloadTable();
    list_->conversationStored(r->objectId());
  }
}
