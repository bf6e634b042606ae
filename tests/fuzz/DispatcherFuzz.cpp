// Fuzz target: the incoming side of the XMPP session. Each input is a short sequence of message
// stanzas handed to the signed-out session as if the server had delivered them, against a
// database with two contacts, two rooms, a blacklisted user and two messages of mine awaiting
// their receipts.
//
// Checked: a stanza changes no conversation but its sender's (one-to-one) or its room's
// (groupchat): neither the message table, nor the contact or room row, nor the room's members of
// any other. Friend-protocol messages also write the "10001" conversation, where requests live;
// a copy from my own account may write any of mine.
//
// Input: stanzas separated by a line "%%". Each begins with a header line
//   <type> <sender> <id> [r] [d] [k<receipt>]
// type: chat, groupchat, normal, headline or error; sender and id: a digit choosing from the
// tables below; r: a receipt is requested; d: delayed delivery; k<digit>: the stanza carries a
// receipt for that id. The rest up to the separator is the body.

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <QXmppMessage.h>

#include <map>
#include <memory>

#include "FuzzEnv.h"
#include "VQClock.h"
#include "VQMessageDispatcher.h"
#include "VQMessageObject.h"
#include "VQScheduler.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
const QString kDomain = QStringLiteral("im.fuzz");
const QString kMuc = QStringLiteral("muc.im.fuzz");
const QString kBob = QStringLiteral("100002");
const QString kCarol = QStringLiteral("100003");
const QString kBlack = QStringLiteral("100004");
const QString kRoom1 = QStringLiteral("a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1");
const QString kRoom2 = QStringLiteral("b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2");

struct Sender {
  QString address;
  bool group;
  QString owner;  // the conversation the stanza may change; "*" for my own account
};
const Sender kSenders[] = {
    {kBob + "@" + kDomain + "/peer", false, kBob},
    {kCarol + "@" + kDomain + "/phone", false, kCarol},
    {FuzzEnv::kMe + "@" + kDomain + "/other", false, "*"},
    {kRoom1 + "@" + kMuc + "/" + kBob, true, kRoom1},
    {kRoom1 + "@" + kMuc + "/" + FuzzEnv::kMe, true, kRoom1},
    {kRoom2 + "@" + kMuc + "/" + kCarol, true, kRoom2},
    {kBlack + "@" + kDomain + "/peer", false, kBlack},
    {kDomain, false, kDomain},
    {"abc@" + kDomain + "/x", false, "abc"},
    {kRoom1 + "@" + kMuc, true, kRoom1},
};
// m1 and m2 are mine awaiting receipts (to Bob, in room 1); b1, c1, g1, h1 are stored in Bob's,
// Carol's, room 1's and room 2's conversations.
const char* const kIds[] = {"", "m1", "m2", "b1", "c1", "g1", "h1", "n1", "n2", "n3"};

int digit(const QString& token, int fallback) {
  return !token.isEmpty() && token.at(0).isDigit() ? token.at(0).digitValue() : fallback;
}

VQMessagePtr message(const QString& id, const QString& from, const QString& to, const QString& text, bool group) {
  auto m = std::make_shared<VQMessageObject>();
  m->setMessageId(id);
  m->setType(VQMessageType::kText);
  m->setFromUserId(from);
  m->setToUserId(to);
  m->setContent(text);
  m->setTimeSend(VQClock::nowSeconds());
  m->setIsGroup(group);
  return m;
}

void contact(const QString& id, int status) {
  VQUserObject u;
  u.userId = id;
  u.userNickname = QStringLiteral("user ") + id;
  u.status = status;
  u.insert();
}

void room(const QString& id) {
  VQUserObject u;
  u.userId = id;
  u.userNickname = QStringLiteral("room ") + id.left(4);
  u.insertRoom();
}

// The database every input starts from.
void seed() {
  FuzzEnv::signIn();
  contact(kBob, VQFriendStatus::kFriend);
  contact(kCarol, VQFriendStatus::kFriend);
  contact(kBlack, VQFriendStatus::kBlack);
  room(kRoom1);
  room(kRoom2);
  message("b1", kBob, FuzzEnv::kMe, "from bob", false)->insert();
  message("c1", kCarol, FuzzEnv::kMe, "from carol", false)->insert();
  message("g1", kBob, kRoom1, "in room 1", true)->insert(kRoom1);
  message("h1", kCarol, kRoom2, "in room 2", true)->insert(kRoom2);
  auto m1 = message("m1", FuzzEnv::kMe, kBob, "to bob", false);
  m1->setIsSend(VQSendState::kSending);
  m1->insert();
  auto m2 = message("m2", FuzzEnv::kMe, kRoom1, "to room 1", true);
  m2->setIsSend(VQSendState::kSending);
  m2->insert(kRoom1);
}

// Each conversation's stored state: its message table, its contact or room row and its members.
std::map<QString, QByteArray> conversations() {
  std::map<QString, QByteArray> out;
  SQLite::Database* db = VQUserDb::currentDb();
  const auto tables = VQSql::query(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
  if (!tables) fuzzFail(QStringLiteral("cannot list the tables"));
  auto add = [&out](const QString& owner, const QVariantMap& row) {
    QByteArray& state = out[owner];
    for (auto it = row.begin(); it != row.end(); ++it)
      state += it.key().toUtf8() + '=' + it.value().toString().toUtf8() + ';';
    state += '\n';
  };
  for (const QVariantMap& t : *tables) {
    const QString name = t.value(QStringLiteral("name")).toString();
    if (name.startsWith(QLatin1String("sqlite_"))) continue;
    const auto rows = VQSql::query(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(VQSql::quoted(name)));
    if (!rows) continue;
    QString owner;
    if (name.startsWith(QLatin1String("msg_"))) owner = name.mid(4);
    else if (name.startsWith(QLatin1String("member_"))) owner = name.mid(7);
    if (!owner.isNull()) {
      out[owner];  // a table that exists, even empty, is part of the state
      for (const QVariantMap& row : *rows) add(owner, row);
      continue;
    }
    for (const QVariantMap& row : *rows)
      add(row.contains(QStringLiteral("userId")) ? row.value(QStringLiteral("userId")).toString()
                                                : QStringLiteral("<table %1>").arg(name),
          row);
  }
  return out;
}

QXmppMessage stanza(const QString& header, const QString& body, const Sender*& sender) {
  const QStringList tokens = header.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QXmppMessage s;
  const QString type = tokens.value(0);
  s.setType(type == QLatin1String("groupchat") ? QXmppMessage::GroupChat
            : type == QLatin1String("normal")  ? QXmppMessage::Normal
            : type == QLatin1String("headline") ? QXmppMessage::Headline
            : type == QLatin1String("error")   ? QXmppMessage::Error
                                               : QXmppMessage::Chat);
  sender = &kSenders[digit(tokens.value(1), 0) % std::size(kSenders)];
  s.setFrom(sender->address);
  s.setTo(FuzzEnv::kMe + "@" + kDomain + "/tarnel");
  s.setId(QString::fromLatin1(kIds[digit(tokens.value(2), 7) % std::size(kIds)]));
  for (const QString& t : tokens.mid(3)) {
    if (t == QLatin1String("r")) s.setReceiptRequested(true);
    if (t == QLatin1String("d")) s.setStamp(QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC));
    if (t.startsWith(QLatin1Char('k'))) s.setReceiptId(QString::fromLatin1(kIds[digit(t.mid(1), 1) % std::size(kIds)]));
  }
  s.setBody(body);
  return s;
}

VQManualClock manualClock;
std::unique_ptr<VQManualScheduler> scheduler;

// The saved database, a new session on a manual scheduler, and my two messages filed as awaiting
// their receipts (the stream is down, so nothing leaves).
void prepare() {
  VQScheduler::setCurrent(nullptr);
  FuzzEnv::restoreDatabase();
  manualClock.set(1700000000.0);
  scheduler = std::make_unique<VQManualScheduler>(&manualClock);
  VQScheduler::setCurrent(scheduler.get());
  versionManage::current().setXMPPDomain(kDomain);
  VQXMPP& session = VQXMPP::sharedInstance();
  if (auto m1 = VQMessageDispatcher::findMessageWithUserId(kBob, QStringLiteral("m1"))) session.sendMessage(m1, QString());
  if (auto m2 = VQMessageDispatcher::findMessageWithUserId(kRoom1, QStringLiteral("m2"))) {
    m2->setIsGroup(true);
    session.sendMessage(m2, kRoom1);
  }
}

bool mayChange(const Sender& sender, const QString& owner) {
  if (sender.owner == QLatin1String("*")) return true;
  if (!sender.owner.isEmpty() && owner == sender.owner) return true;
  return !sender.group && owner == VQSystemAccount::kNewFriend;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzEnv::start(argc, argv);
  VQClock::setCurrent(&manualClock);
  seed();
  FuzzEnv::saveDatabase();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepare();
  const QStringList stanzas = FuzzEnv::text(data, size).split(QStringLiteral("\n%%\n"));
  for (int i = 0; i < stanzas.size() && i < 8; ++i) {
    const QString& part = stanzas.at(i);
    const int newline = part.indexOf(QLatin1Char('\n'));
    const Sender* sender = nullptr;
    const QXmppMessage s = stanza(part.left(newline < 0 ? part.size() : newline),
                                  newline < 0 ? QString() : part.mid(newline + 1), sender);
    const auto before = conversations();
    VQXMPP::sharedInstance().didReceiveMessage(s);
    // Control returns to the event loop, as after every read of the stream: the burst commits.
    QCoreApplication::processEvents();
    const auto after = conversations();
    QSet<QString> owners;
    for (const auto& [owner, state] : before) owners.insert(owner);
    for (const auto& [owner, state] : after) owners.insert(owner);
    for (const QString& owner : owners) {
      const auto was = before.find(owner);
      const auto now = after.find(owner);
      const bool changed = (was == before.end()) != (now == after.end()) ||
                           (was != before.end() && now != after.end() && was->second != now->second);
      if (changed && !mayChange(*sender, owner))
        fuzzFail(QStringLiteral("stanza %1 from %2 changed the conversation %3").arg(i).arg(sender->address, owner));
    }
    // Timers that came due (resends, the end of a burst) run between stanzas, unchecked: they
    // belong to what came before.
    scheduler->advance(60 * 1000);
  }
  return 0;
}
