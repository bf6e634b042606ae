#include "VQConversationSummary.h"

#include <QHash>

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

// One query of the summary rows, each read straight into its record and its placeholder message.
std::vector<VQMsgAndUserPtr> recentChatRows(const QString& order, const QVariantList& binds) {
  std::vector<VQMsgAndUserPtr> list;
  SQLite::Database* db = VQUserDb::currentDb();
  if (!db) return list;
  VQUserObject::sharedInstance()->checkTableCreatedInDb(db);
  const QString me = VQUserDefaults::myUserId();
  // The texts are made once per process: the statement cache finds a kept text by its address.
  static QHash<QString, QString> texts;
  auto text = texts.find(order);
  if (text == texts.end())
    text = texts.insert(order, QStringLiteral("SELECT %1 FROM friend WHERE %2 %3")
                                   .arg(VQUserBaseObj::storedColumns(), kListed, order));
  // The list is read again and again at about the same length.
  static size_t lastLength = 0;
  list.reserve(lastLength);
  VQSql::each(db, *text, binds, [&](const VQSql::Columns& c) {
    auto row = std::make_shared<VQUserObject>();
    VQUserBaseObj::userFromColumns(*row, c);
    auto m = std::make_shared<VQMessageObject>();
    m->setContent(row->content);
    m->setType(row->type.value_or(0));
    m->setTimeSend(row->timeSend);
    // From the peer to me, so that getTableName names the conversation.
    m->setFromUserId(row->userId);
    m->setToUserId(me);
    list.push_back(VQMsgAndUserObject::unionWithMessage(std::move(m), std::move(row)));
  });
  lastLength = list.size();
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
  return recentChatRows(QStringLiteral("ORDER BY topTime DESC, timeSend DESC"), {kListedUpTo});
}

std::vector<VQMsgAndUserPtr> VQConversationSummary::recentChatPage(int page) {
  return recentChatRows(QStringLiteral("ORDER BY timeSend DESC LIMIT 20 OFFSET ?*20"), {kListedUpTo, page});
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
