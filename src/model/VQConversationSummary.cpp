#include "VQConversationSummary.h"

#include "VQClock.h"
#include "VQCurrentChat.h"
#include "VQMessageObject.h"
#include "VQMsgAndUserObject.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace {
// The conversations the list shows: a summary, and no relation beyond the listed ones.
// Its one value is bound: kListedUpTo.
const QString kListed = QStringLiteral("status<=? AND length(content)>0");
constexpr int kListedUpTo = VQFriendStatus::kSystemVisible;

bool isMeetingInvite(int type) { return type == VQMessageType::kVideoMeeting || type == VQMessageType::kAudioMeeting; }

std::vector<VQMsgAndUserPtr> recentChatRows(const QString& sql, const QVariantList& binds) {
  std::vector<VQMsgAndUserPtr> list;
  const QString me = VQUserDefaults::myUserId();
  for (VQUserPtr& row : VQUserObject::sharedInstance()->doFetch(sql, binds)) {
    auto m = std::make_shared<VQMessageObject>();
    m->setContent(row->content);
    m->setType(row->type.value_or(0));
    m->setTimeSend(row->timeSend);
    // From the peer to me, so that getTableName names the conversation.
    m->setFromUserId(row->userId);
    m->setToUserId(me);
    list.push_back(VQMsgAndUserObject::unionWithMessage(std::move(m), std::move(row)));
  }
  return list;
}
}  // namespace

void VQConversationSummary::updateLastSend(VQMessageObject& m, int unreadDelta) {
  if (!m.isVisible() && !m.isAddFriendMsg()) return;
  if (!m.updateLastContent()) return;
  const QString peer = m.getTableName();
  if (m.getIsMySend() || isCurrentChat(peer) || isMeetingInvite(m.type())) unreadDelta = 0;
  const QString line = m.getLastContent();
  if (!m.timeSend()) m.setTimeSend(VQClock::nowSeconds());
  QString sql = QStringLiteral("UPDATE friend SET content=?, type=?, timeSend=?");
  if (unreadDelta == 1) sql += QStringLiteral(", newMsgs=ifnull(newMsgs,0)+1");
  if (unreadDelta == -1) sql += QStringLiteral(", newMsgs=ifnull(newMsgs,0)-1");
  sql += QStringLiteral(" WHERE userId=?");
  VQSql::exec(VQUserDb::currentDb(), sql, {line, m.type(), *m.timeSend(), peer});
}

bool VQConversationSummary::clearUnread(const QString& peerId) {
  return VQSql::exec(VQUserDb::currentDb(), QStringLiteral("UPDATE friend SET newMsgs=0 WHERE userId=?"), {peerId});
}

std::vector<VQMsgAndUserPtr> VQConversationSummary::recentChat() {
  return recentChatRows(QStringLiteral("SELECT * FROM friend WHERE %1 ORDER BY topTime DESC, timeSend DESC").arg(kListed),
                        {kListedUpTo});
}

std::vector<VQMsgAndUserPtr> VQConversationSummary::recentChatPage(int page) {
  return recentChatRows(
      QStringLiteral("SELECT * FROM friend WHERE %1 ORDER BY timeSend DESC LIMIT 20 OFFSET ?*20").arg(kListed), {kListedUpTo, page});
}

QHash<QString, int> VQConversationSummary::unreadCounts() {
  QHash<QString, int> counts;
  const auto rows = VQSql::query(
      VQUserDb::currentDb(),
      QStringLiteral("SELECT userId, newMsgs FROM friend WHERE %1 AND userId<>? AND ifnull(newMsgs,0)<>0").arg(kListed),
      {kListedUpTo, VQSystemAccount::kNewFriend});
  if (rows)
    for (const QVariantMap& row : *rows)
      counts.insert(row.value(QStringLiteral("userId")).toString(), row.value(QStringLiteral("newMsgs")).toInt());
  return counts;
}

int VQConversationSummary::unreadCount(const QString& peerId) {
  if (peerId == VQSystemAccount::kNewFriend) return 0;
  return VQSql::scalar(VQUserDb::currentDb(),
                       QStringLiteral("SELECT ifnull(newMsgs,0) FROM friend WHERE userId=? AND %1").arg(kListed), {peerId, kListedUpTo})
      .toInt();
}

void VQConversationSummary::storeFriendStatusTip(const QString& peerId, int status) {
  auto& defaults = VQUserDefaults::standard();
  auto m = std::make_shared<VQMessageObject>();
  m->setType(VQMessageType::kRemind);
  m->setToUserId(peerId);
  m->setFromUserId(VQUserDefaults::myUserId());
  m->setFromUserName(defaults.stringForKey(VQDefaultsKey::myUserNickname));
  m->setContent(VQMessageObject::friendStatusText(peerId, status));
  m->setTimeSend(VQClock::nowSeconds());
  m->insert();
  updateLastSend(*m, 0);
  m->notifyNewMsg();
}

void VQConversationSummary::storeGroupFileTip(VQMessageObject& m) {
  const QString room = m.objectId();
  const QString text = m.groupFileText();
  m.setType(VQMessageType::kRemind);
  m.setToUserId(room);
  m.setContent(text);
  m.insert(room);
  updateLastSend(m, 1);
  m.notifyNewMsg();
}
