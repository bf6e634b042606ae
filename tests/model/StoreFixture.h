/*
 * Each test starts with SetUp storing the user's id and nickname and installing the fixture's own
 * clock, scheduler and sender as the current ones. Tests build messages with received and mine,
 * pass them to the store, then read the outcome back through friendRow, messageCount and
 * sender.sent. Building a message stores nothing; the test inserts it itself.
 */
#pragma once
// A signed-in user with a fresh database, a manual clock and scheduler, and a recording message
// sender: the setting of every store test of contacts, requests, rooms and conversations.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <ostream>

#include <utility>
#include <vector>

#include "VQClock.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"
#include "VQScheduler.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

// Keeps the list's order, so a comparison checks the sorting as well as the members.
inline QStringList ids(const VQUserList& list) {
  QStringList out;
  for (const auto& u : list) out << u->userId;
  return out;
}

class RecordingSender : public VQMessageSender {
 public:
  void sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) override {
    // The pointer is shared, so a test sees later changes to the message too, and can hand the
    // same object on as delivered.
    sent.emplace_back(message, roomJid);
  }
  std::vector<std::pair<VQMessagePtr, QString>> sent;
};

class StoreTest : public ::testing::Test {
 protected:
  static inline const QString kMe = QStringLiteral("20000001");
  static inline const QString kMyName = QStringLiteral("Me");

  void SetUp() override {
    auto& d = VQUserDefaults::standard();
    d.setObject(VQDefaultsKey::myUserId, kMe);
    d.setObject(VQDefaultsKey::myUserNickname, kMyName);
    VQClock::setCurrent(&clock);
    VQScheduler::setCurrent(&scheduler);
    VQMessageSender::setCurrent(&sender);
  }
  // The sender is a member of the fixture and dies with it, so the global pointer must let go of
  // it first.
  void TearDown() override { VQMessageSender::setCurrent(nullptr); }

  SQLite::Database* db() { return VQUserDb::currentDb(); }
  QVariantMap friendRow(const QString& id, const QString& table = QStringLiteral("friend")) {
    // A table name cannot be bound as a parameter, so it is quoted into the text; the id is bound.
    const auto rows = VQSql::query(db(), QStringLiteral("SELECT * FROM %1 WHERE userId=?").arg(VQSql::quoted(table)), {id});
    // A failed query and a missing row both give an empty map, whose values read as 0 or an empty
    // string.
    return rows && !rows->empty() ? rows->front() : QVariantMap();
  }
  int messageCount(const QString& peerId) {
    return VQSql::scalar(db(), QStringLiteral("SELECT count(*) FROM %1").arg(VQSql::quoted("msg_" + peerId))).toInt();
  }

  // A received one-to-one message from peer to me.
  VQMessagePtr received(const QString& peer, int type, const QString& content = QStringLiteral("hi")) {
    auto m = std::make_shared<VQMessageObject>();
    m->setFromUserId(peer);
    m->setFromUserName(QStringLiteral("Peer ") + peer);
    m->setToUserId(kMe);
    m->setToUserName(kMyName);
    m->setType(type);
    m->setContent(content);
    // Messages made without advancing the clock in between carry equal send times.
    m->setTimeSend(clock.now());
    m->setMsgId();
    return m;
  }
  // My own one-to-one message to peer.
  VQMessagePtr mine(const QString& peer, int type, const QString& content = QStringLiteral("hello")) {
    // Only the two ends are swapped; the send time and the id set by received stay.
    auto m = received(peer, type, content);
    m->setFromUserId(kMe);
    m->setFromUserName(kMyName);
    m->setToUserId(peer);
    m->setToUserName(QStringLiteral("Peer ") + peer);
    return m;
  }

  // Declared before the scheduler, which keeps its address: members are destroyed in reverse
  // order, so the clock outlives it.
  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  RecordingSender sender;
};
