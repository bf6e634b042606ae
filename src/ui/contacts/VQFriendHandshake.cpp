/*
 * Decides what the friend screens do, mostly by mapping message types, answer types and relation
 * statuses to values that the screens then carry out. A press on "add" goes through
 * addFriendDecision(), the server's answer through answerType() to the message to send, and that
 * message's receipt through receiptReaction() to the changes on screen. Those steps keep no state
 * here; searchTileTitle(), signedInAsSpecialAccount() and storeFriendNarrowly() are the ones that
 * consult the local store or the session, and only the last writes.
 */
#include "VQFriendHandshake.h"

#include <QDateTime>

#include "TimeUtil.h"
#include "VQServer.h"
#include "VQUserObject.h"
#include "VQValueReader.h"

namespace VQFriendHandshake {

namespace T = VQAddFriendMsgType;
namespace S = VQFriendStatus;

// Being on the other user's blacklist outranks the relation: a friend who has blacklisted the
// signed-in user gives the alert, not the conversation. Statuses outside the four listed, such as
// the system ones, lead to Nothing.
Decision addFriendDecision(bool isBeenBlack, int status) {
  if (isBeenBlack) return Decision::AlertBlacklisted;
  switch (status) {
    case S::kBlack:
      return Decision::RemoveFromBlacklist;
    case S::kNone:
    case S::kFollow:
      return Decision::AddAttention;
    case S::kFriend:
      return Decision::OpenChat;
    default:
      return Decision::Nothing;
  }
}

// Missing data and a missing "type" both give 0, which does not make friends: attentionMessage()
// then falls back to the greeting, and passMessage() depends on the row's status alone.
int answerType(const QJsonObject* data) {
  if (!data || !data->contains(QStringLiteral("type"))) return 0;
  return int(VQValueReader::longValue(data->value(QStringLiteral("type"))));
}

bool answerMakesFriends(int type) { return type == 2 || type == 4; }

int attentionMessage(int type) { return answerMakesFriends(type) ? T::kAddFriend : T::kSayHello; }

int passMessage(int type, int rowStatus) {
  // The condition groups as (answer || row) ? kPass : 0. With answer type 1, a row at kFriend
  // still gives 501, while a row at kNone gives 0.
  return answerMakesFriends(type) || rowStatus == S::kFriend ? T::kPass : 0;
}

int messageAfterAnswer(FriendAction action) {
  switch (action) {
    case FriendAction::DeleteFriend: return T::kDeleteFriend;
    case FriendAction::AddBlacklist: return T::kAddBlacklist;
    case FriendAction::RemoveBlacklist: return T::kRemoveBlacklist;
    case FriendAction::AddAttention: return 0;
  }
  return 0;
}

QString receiptAlertKey(int type, bool specialAccount) {
  switch (type) {
    case T::kSayHello:
      return QStringLiteral("VQAlert_SayHiOK");
    case T::kCancelFollow:
      return QStringLiteral("VQAlert_CencalFollow");
    case T::kDeleteFriend:
      return QStringLiteral("VQAlert_DeleteFirend");
    case T::kAddBlacklist:
      return QStringLiteral("VQAlert_AddBlackList");
    case T::kRemoveBlacklist:
      return QStringLiteral("VQAlert_MoveBlackList");
    case T::kAddFriend:
      return specialAccount ? QString() : QStringLiteral("VQFriendObject_AddedFriend");
    default:
      return {};
  }
}

// Starts from an empty Reaction, and fields left unset mean "leave as it is", so an unlisted type
// changes nothing. The comma-joined assignments form one statement, which is why a single "if
// (addressed)" governs all of them; splitting them needs braces.
Reaction receiptReaction(Screen screen, int type, bool addressed) {
  Reaction r;
  switch (screen) {
    // The list also handles messages it did not send. A 505 sent from another screen arrives with
    // addressed false: no target status changes, but reload is still set so the row is redrawn.
    case Screen::ContactsList:
      switch (type) {
        case T::kCancelFollow:
          if (addressed) r.targetStatus = S::kNone, r.tip = S::kNone;
          break;
        case T::kDeleteFriend:
          if (addressed) r.targetStatus = S::kNone;
          r.reload = true;
          break;
        case T::kAddBlacklist:
          if (addressed) r.targetStatus = S::kBlack, r.blacklist = +1;
          r.reload = true;
          break;
        case T::kRemoveBlacklist:
          // Of the four screens, this is the one that asks for a relation notice when a user
          // leaves the blacklist.
          if (addressed) r.targetStatus = S::kFriend, r.blacklist = -1, r.tip = S::kFriend;
          r.reload = true;
          break;
        default:
          break;
      }
      return r;
    case Screen::InfoPane:
      if (!addressed) return r;
      switch (type) {
        case T::kAddBlacklist:
          r.targetStatus = S::kBlack, r.friendStatus = S::kBlack, r.blacklist = +1, r.showPlaceholder = true;
          break;
        case T::kCancelFollow:
          r.friendStatus = S::kNone, r.tip = S::kNone;
          break;
        case T::kDeleteFriend:
          r.friendStatus = S::kNone, r.showPlaceholder = true;
          break;
        case T::kRemoveBlacklist:
          r.friendStatus = S::kFriend, r.blacklist = -1, r.targetStatus = S::kFriend, r.titleSendMessage = true;
          break;
        default:
          break;
      }
      return r;
    case Screen::Search:
      if (!addressed) return r;
      switch (type) {
        case T::kAddBlacklist:
          r.targetStatus = S::kBlack, r.friendStatus = S::kBlack, r.blacklist = +1, r.reload = true;
          break;
        case T::kCancelFollow:
          r.friendStatus = S::kNone, r.tip = S::kNone;
          break;
        case T::kDeleteFriend:
          r.friendStatus = S::kNone;
          break;
        case T::kRemoveBlacklist:
          r.friendStatus = S::kFriend, r.blacklist = -1, r.reload = true;
          break;
        // The search screen alone reacts to 508, and only by redrawing.
        case T::kAddFriend:
          r.reload = true;
          break;
        default:
          break;
      }
      return r;
    case Screen::ProfileCard:
      if (!addressed) return r;
      switch (type) {
        case T::kAddBlacklist:
          r.targetStatus = S::kBlack, r.blacklist = +1;
          break;
        case T::kCancelFollow:
          r.targetStatus = S::kNone, r.tip = S::kNone;
          break;
        case T::kRemoveBlacklist:
          r.targetStatus = S::kFriend, r.blacklist = -1, r.friendStatus = S::kFriend, r.titleSendMessage = true;
          break;
        default:
          break;
      }
      return r;
  }
  return r;
}

// Picks a request row's buttons from who sent the message, its type and the row's stored status. A
// type that matches no case leaves both keys empty, hence both buttons hidden, and newStatus
// unset, so the stored status stays.
RowButtons verificationRow(bool mine, int type, int status) {
  const QString pass = QStringLiteral("VQ_Pass"), talk = QStringLiteral("VQ_Talk");
  RowButtons b;
  auto both = [&] {
    b.leftKey = pass, b.left = RowAction::AddFriend;
    b.rightKey = talk, b.right = RowAction::Feedback;
  };
  auto talkOnly = [&] { b.rightKey = talk, b.right = RowAction::Feedback; };
  switch (type) {
    case T::kSayHello:
      if (mine) {
        b.newStatus = S::kMyGreetingWaits;
      } else {
        both();
        b.newStatus = S::kHisGreetingWaits;
      }
      break;
    case T::kFeedback:
      // The status stored by an earlier greeting decides here. After his 500 the row holds
      // kHisGreetingWaits, so a later feedback message keeps both "pass" and "talk"; after my own
      // 500 it holds kMyGreetingWaits, and feedback offers only "talk".
      if (status == S::kHisGreetingWaits)
        both();
      else
        talkOnly();
      break;
    case T::kFollow:
      if (mine)
        b.leftKey = QStringLiteral("VQ_SayHi"), b.left = RowAction::SayHello;
      else
        b.leftKey = QStringLiteral("VQ_AddFriend"), b.left = RowAction::AddFriend;
      break;
    case T::kCancelFollow:
    case T::kRecommend:
      // My own message of these types gets no button; his gets one only while the status is kNone
      // or kFollow.
      if (mine) break;
      if (status == S::kNone)
        b.leftKey = QStringLiteral("VQ_Attion"), b.left = RowAction::SeeHim;
      else if (status == S::kFollow)
        b.leftKey = QStringLiteral("VQ_SayHi"), b.left = RowAction::SayHello;
      break;
    default:
      break;  // 501, 505, 507 to 509 and everything outside the protocol
  }
  return b;
}

// For kBlack the button offers to lift the blacklisting whatever isBeenBlack says; the flag
// matters only for the other three statuses. An unknown status returns a null string, distinct
// from a title.
QString profileButtonKey(int friendStatus, bool isBeenBlack) {
  switch (friendStatus) {
    case S::kNone:
    case S::kFollow:
      return isBeenBlack ? QStringLiteral("TO_BLACKLIST") : QStringLiteral("VQ_AddFriend");
    case S::kFriend:
      return isBeenBlack ? QStringLiteral("TO_BLACKLIST") : QStringLiteral("VQUserInfoVC_SendMseeage");
    case S::kBlack:
      return QStringLiteral("VQUserInfoVC_CancelBlackList");
    default:
      return {};
  }
}

QString sexText(std::optional<int> sex) {
  const int s = sex.value_or(0);
  if (s == 0) return QStringLiteral("VQ_Wuman");
  if (s == 1) return QStringLiteral("VQ_Man");
  // Values from 2 to 9999 and negative ones end up as the empty text; 10000 already gives "--".
  return s >= 10000 ? QStringLiteral("--") : QString(QLatin1String(""));
}

QString birthdayDate(std::optional<double> birthday) {
  // The service keeps 0 for a birthday nobody set: that is no date, not 1970-01-01.
  if (!birthday || *birthday == 0) return QStringLiteral("--");
  // The value is in seconds and is multiplied while still a double, so fractions survive until the
  // cast to milliseconds: 86400 becomes 86400000, which is 1970-01-02 in UTC. Negative values are
  // dates before 1970.
  return TimeUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(*birthday * 1000)), QStringLiteral("yyyy-MM-dd"));
}

QString birthdayText(std::optional<double> birthday) { return QStringLiteral("出生日期: %1").arg(birthdayDate(birthday)); }

QString searchTileTitle(const QString& userId) {
  const qint64 id = userId.toLongLong();
  // Compares ids as numbers, so "007" and "7" are the same user.
  auto has = [id](const VQUserList& rows) {
    for (const VQUserPtr& row : rows)
      if (row->userId.toLongLong() == id) return true;
    return false;
  };
  const VQUserPtr store = VQUserObject::sharedInstance();
  // Friends are looked up first, so an id present in both lists is titled as a friend.
  if (has(store->fetchAllFriendsFromLocal())) return QStringLiteral("发消息");
  if (has(store->fetchAllBlackFromLocal())) return QStringLiteral("取消黑名单");
  return QStringLiteral("加为好友");
}

bool isSystemId(const QString& userId) {
  bool ok = false;
  const qint64 id = userId.toLongLong(&ok);
  // The upper bound is exclusive: 10099 is a system id, 10100 is not. An empty or non-numeric id
  // fails the conversion and is not one either.
  return ok && id >= 10000 && id < 10100;
}

bool isSystemAccount(const VQUserBaseObj& user) {
  // An unset status counts as kNone, and the id can still qualify the account: 10005 without a
  // status is a system account.
  const int status = user.status.value_or(S::kNone);
  return status == S::kSystemVisible || status == S::kSystemHidden || isSystemId(user.userId);
}

bool signedInAsSpecialAccount() {
  const VQUserPtr& me = VQServer::current().myself();
  // With nobody signed in this is false, so receiptAlertKey() keeps the 508 alert.
  return me && VQServer::isSpecialAccount(me->telephone);
}

void storeFriendNarrowly(const VQUserObject& user) {
  const VQUserPtr stored = VQUserObject::sharedInstance()->getUserById(user.userId);
  if (!stored) {
    // Works on a copy, because the table name must be set for the insert while the caller's object
    // stays unchanged.
    auto row = std::make_shared<VQUserObject>(user);
    row->tableName = QStringLiteral("friend");
    row->insert();
    return;
  }
  // The stored row carries the conversation's summary, times and unread count; only the
  // profile's name and the relation change.
  if (!user.userNickname.isNull()) stored->userNickname = user.userNickname;
  stored->status = user.status;
  stored->update();
}

}  // namespace VQFriendHandshake
