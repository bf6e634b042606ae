/*
 * Records friend-protocol messages as request rows and derives from them the relation kept in the
 * friend row. loadFromMessageObj() must run first: it fills type, direction and userId, which
 * doWriteDb() and the two handlers depend on. A handler compares the message with the status in
 * the friend row, then either writes both rows through save() and doSaveUser() or drops the
 * relation through doDelUser(). The comparisons rely on the order of the status values:
 * blacklisted lies below kNone.
 */
#include "VQFriendObject.h"

#include <QDebug>

#include "VQClock.h"
#include "VQConstant.h"
#include "VQMessageObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace T = VQAddFriendMsgType;

namespace {
QString L(const char* key) { return VQConstant::L(QString::fromLatin1(key)); }
QString joined(const QString& a, const QString& b) { return a + QLatin1Char(' ') + b; }
}  // namespace

VQFriendObject::VQFriendObject() { tableName = QStringLiteral("newFriend"); }

VQFriendObject::~VQFriendObject() { qDebug().noquote() << "VQFriendObject.dealloc"; }

VQFriendPtr VQFriendObject::sharedInstance() {
  static const VQFriendPtr instance = std::make_shared<VQFriendObject>();
  return instance;
}

void VQFriendObject::loadFromMessageObj(const VQMessageObject& m) {
  type = m.type();
  content = m.content();
  timeSend = m.timeSend();
  isMySend = m.getIsMySend();
  userId = *isMySend ? m.toUserId() : m.fromUserId();
  userNickname = *isMySend ? m.toUserName() : m.fromUserName();
  // Must be read before insert() below, which writes this record over the stored row; otherwise
  // the status reached by earlier messages would be lost.
  status = selectUser(userId)->status.value_or(VQFriendStatus::kNone);
  // The latest message puts the counterpart on top of the request list.
  timeCreate = VQClock::nowSeconds();
  insert();
}

int VQFriendObject::friendStatus() const {
  const VQUserPtr row = VQUserObject::sharedInstance()->getUserById(userId);
  return row ? row->status.value_or(VQFriendStatus::kNone) : VQFriendStatus::kNone;
}

// The field is set first because doSaveUser() copies it into both rows.
void VQFriendObject::save(int newStatus) {
  status = newStatus;
  doSaveUser();
}

void VQFriendObject::doWriteDb() {
  if (isMySend.value_or(false))
    onSendRequest();
  else
    onReceiveRequest();
}

void VQFriendObject::onSendRequest() {
  if (!isMySend.value_or(false)) return;
  const int f = friendStatus();
  // A missing type becomes 0, which matches no case and changes nothing.
  switch (type.value_or(0)) {
    case T::kSayHello:
    case T::kFollow:
      // Greeting or following lifts a stranger or a blacklisted user to kFollow, but leaves an
      // existing kFollow or kFriend alone, so greeting a friend does not downgrade the relation.
      if (f <= VQFriendStatus::kNone) save(VQFriendStatus::kFollow);
      break;
    case T::kPass:
    case T::kAddFriend:
    case T::kRemoveBlacklist:
      save(VQFriendStatus::kFriend);
      break;
    case T::kCancelFollow:
    case T::kDeleteFriend:
      doDelUser();
      break;
    // The friend row stays, with kBlack as its status, instead of being deleted:
    // onReceiveRequest() needs it to ignore later messages from this user.
    case T::kAddBlacklist:
      save(VQFriendStatus::kBlack);
      notifyDelFriend();
      break;
    default:
      break;  // 502, 506
  }
}

void VQFriendObject::onReceiveRequest() {
  if (isMySend.value_or(false)) return;
  // Checked before the switch, so a blacklisted sender cannot change the relation with any type,
  // not even kAddFriend or kDeleteFriend.
  const int f = friendStatus();
  if (f < VQFriendStatus::kNone) return;  // the sender is on my blacklist
  switch (type.value_or(0)) {
    case T::kPass:
      // The friend row is written before the chat message is stored and announced, so the new
      // message finds the relation in place.
      save(VQFriendStatus::kFriend);
      doMsgForNewUser();
      break;
    case T::kFollow:
      if (f == VQFriendStatus::kFollow) save(VQFriendStatus::kFriend);
      break;
    case T::kCancelFollow:
      if (f == VQFriendStatus::kFriend) save(VQFriendStatus::kFollow);
      break;
    case T::kDeleteFriend:
      doDelUser();
      break;
    case T::kAddFriend:
    case T::kRemoveBlacklist:
      save(VQFriendStatus::kFriend);
      break;
    default:
      break;  // 500, 502, 506, 507
  }
}

QString VQFriendObject::getLastContent() const {
  const bool mine = isMySend.value_or(false);
  const QString& n = userNickname;
  switch (type.value_or(0)) {
    case T::kSayHello:
      return mine ? L("VQFriendObject_WaitPass") : content;
    case T::kPass:
      return mine ? L("VQFriendObject_Passed") : L("VQFriendObject_PassGo");
    case T::kFollow:
      return mine ? L("VQFriendObject_Followed") : L("VQFriendObject_FollowYour");
    case T::kCancelFollow:
      return mine ? L("VQFriendObject_CencalFollowed") : L("VQFriendObject_CancelFollow");
    case T::kDeleteFriend:
      return mine ? joined(L("VQAlert_DeleteFirend"), n) : joined(n, L("VQFriendObject_Deleted"));
    case T::kRecommend:
      return mine ? content : L("VQFriendObject_RecomYou");
    case T::kAddBlacklist:
      return mine ? joined(L("VQFriendObject_AddedBlackList"), n) : joined(n, L("VQFriendObject_PulledBlack"));
    case T::kAddFriend:
      return mine ? L("VQFriendObject_AddedFriend") : L("VQFriendObject_BeAddFriend");
    // The name shown is that of whoever lifted the blacklisting, hence my own nickname for a
    // message of mine; the other cases with a name use the counterpart's.
    case T::kRemoveBlacklist:
      return joined(mine ? VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserNickname) : n,
                    L("VQFriendObject_NoBlack"));
    default:
      return content;  // 502 and unknown types
  }
}

void VQFriendObject::notifyNewRequest() {
  VQFriendPtr me = std::dynamic_pointer_cast<VQFriendObject>(self());
  // When self() yields no VQFriendObject, receivers get a copy they can hold; later changes to
  // this object do not reach it.
  if (!me) me = std::make_shared<VQFriendObject>(*this);
  VQNotificationCenter::defaultCenter().post(VQNote::xmppNewRequestNotifaction, me);
}

void VQFriendObject::doSaveUser() {
  update();
  auto row = std::make_shared<VQUserObject>();
  row->loadFromObject(*this);
  row->status = status;
  row->msgsNew = 0;
  // Keeps the request's text, such as a greeting, out of the friend row.
  row->content = QString();
  if (const VQUserPtr stored = VQUserObject::sharedInstance()->getUserById(userId)) {
    // A relation change is not a new profile: what the row knows of the user stays.
    row->userDescription = stored->userDescription;
    row->userHead = stored->userHead;
    row->roomId = stored->roomId;
    row->showRead = stored->showRead;
    row->update();
  } else {
    // Only a user without a friend row is announced as new; a change such as kFollow to kFriend
    // takes the branch above and skips notifyNewFriend().
    row->insert();
    row->notifyNewFriend();
  }
}

// The request row survives with status kNone, so the request stays in the list although the friend
// row is gone.
void VQFriendObject::doDelUser() {
  status = VQFriendStatus::kNone;
  update();
  VQUserObject::deleteUserAndMsg(userId);
}

QString VQFriendObject::doMsgForNewUser() {
  const QString me = VQUserDefaults::myUserId();
  const bool mine = isMySend.value_or(false);
  auto m = std::make_shared<VQMessageObject>();
  m->setType(VQMessageType::kText);
  m->setIsSend(VQSendState::kDelivered);
  m->setIsRead(true);
  m->setTimeSend(VQClock::nowSeconds());
  // When the counterpart accepted my request, isMySend is false and the message runs from them to
  // me, as if they had written it.
  m->setFromUserId(mine ? me : userId);
  m->setToUserId(mine ? userId : me);
  m->setContent(mine ? L("VQFriendObject_ChatNow") : L("VQFriendObject_StartChat"));
  m->insert();
  // Announced after insert(), so a receiver that reads the store can find the message.
  m->notifyNewMsg();
  return m->content();
}

// The result can be dereferenced without a check, as loadFromMessageObj() does.
VQFriendPtr VQFriendObject::selectUser(const QString& id) const {
  const VQFriendList found = fetchAs<VQFriendObject>(QStringLiteral("SELECT * FROM newFriend WHERE userId=?"), {id});
  return found.empty() ? std::make_shared<VQFriendObject>() : found.front();
}

bool VQFriendObject::insert() {
  // Set before the base call, because that call writes the row.
  roomFlag = 0;
  companyId = 0;
  return VQUserBaseObj::insert();
}

VQFriendList VQFriendObject::fetchAllRequestsFromLocal() const {
  // loadFromMessageObj() renews timeCreate with each message, so this order follows the latest
  // message, not the first contact.
  return fetchAs<VQFriendObject>(QStringLiteral("SELECT * FROM newFriend ORDER BY timeCreate DESC"), {});
}

VQFriendPtr VQFriendObject::userFromDictionary(const QVariantMap& dict) {
  auto f = std::make_shared<VQFriendObject>();
  VQUserBaseObj::userFromDictionary(*f, dict);
  return f;
}
