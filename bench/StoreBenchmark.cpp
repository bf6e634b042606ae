// The cost of storing a message and of reading history pages, against the size of the
// conversation and against a bare prepared INSERT of the same row, and the rate of a catch-up
// spread over many conversations against one into a single conversation. Prints the ratios the
// store must keep after the figures:
//   store into 100,000 rows / store into 1,000 rows              <= 1.3
//   store / bare INSERT, each row committed on its own           <= 1.5
//   store / bare INSERT, 100 rows a transaction (a read burst)   <= 1.5
//   page 0 of 100,000 rows / page 0 of 1,000                     <= 2
//   page 50 of 100,000 rows / page 0 of 1,000                    <= 1.2
//   catch-up of 5,000 over 300 conversations / into one (time)   for the record (the signed-in
//                                  client's own figure is the offline-flood benchmark's)
//   fetchRecentChat / the bare query it runs, 1,000 conversations  <= 1.5
//   the same at 5,000 conversations                                <= 1.5
//   store one message at 5,000 conversations / at 1 conversation  <= 1.3
// Runs in a temporary data folder; never touches the user's own.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

#include "BenchConversations.h"
#include "BenchEnvironment.h"
#include "BenchRatio.h"
#include "VQMessageObject.h"
#include "VQMsgAndUserObject.h"
#include "VQSql.h"
#include "VQStoreBurst.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace {

const QString kMe = QStringLiteral("1000");
const QString kSmall = QStringLiteral("2001");  // 1,000 rows
const QString kLarge = QStringLiteral("2002");  // 100,000 rows
double nextTime = 1600000000.0;

VQMessagePtr received(const QString& peer) {
  auto m = std::make_shared<VQMessageObject>();
  m->setMessageId(QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex()));
  m->setType(1);
  m->setFromUserId(peer);
  m->setFromUserName(QStringLiteral("Peer"));
  m->setToUserId(VQUserDefaults::myUserId());
  m->setToUserName(QStringLiteral("Me"));
  m->setContent(QStringLiteral("a message of ordinary length, with a few words in it"));
  m->setTimeSend(nextTime);
  nextTime += 0.5;
  return m;
}

void fill(const QString& peer, int rows) {
  SQLite::Database* db = VQUserDb::currentDb();
  VQSql::exec(db, QStringLiteral("BEGIN"));
  for (int i = 0; i < rows; ++i) received(peer)->insert();
  VQSql::exec(db, QStringLiteral("COMMIT"));
}

// Stores one new message per iteration; the row is removed again outside the timing so the
// conversation keeps its size.
void storeInto(benchmark::State& state, const QString& peer) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = received(peer);
    state.ResumeTiming();
    if (!m->insert()) {
        state.SkipWithError("store refused the message");
        return;
      }
    state.PauseTiming();
    m->deleteMessage();
    state.ResumeTiming();
  }
}

void BM_StoreInto1k(benchmark::State& state) { storeInto(state, kSmall); }
void BM_StoreInto100k(benchmark::State& state) { storeInto(state, kLarge); }

const char* const kBareInsert =
    "INSERT INTO \"msg_2001\" (fromUserId, toUserId, content, type, messageId, timeSend, "
    "timeReceive, fileData, fileName, fileSize, location_x, location_y, timeLen, isRead, "
    "isSend, objectId, isReceive, isUpload, fromUserName, toUserName, isReadDel, fromId, "
    "toId, readPersons, readTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

void bareInsert(SQLite::Statement& insert, const VQMessageObject& m) {
  insert.reset();
  insert.clearBindings();
  insert.bind(1, m.fromUserId().toStdString());
  insert.bind(2, m.toUserId().toStdString());
  insert.bind(3, m.content().toStdString());
  insert.bind(4, m.type());
  insert.bind(5, m.messageId().toStdString());
  insert.bind(6, *m.timeSend());
  insert.bind(7);
  insert.bind(8);
  insert.bind(9);
  insert.bind(10);
  insert.bind(11);
  insert.bind(12);
  insert.bind(13);
  insert.bind(14, 1);
  insert.bind(15, 1);
  insert.bind(16);
  insert.bind(17, 1);
  insert.bind(18, 1);
  insert.bind(19, m.fromUserName().toStdString());
  insert.bind(20, m.toUserName().toStdString());
  insert.bind(21);
  insert.bind(22);
  insert.bind(23);
  insert.bind(24);
  insert.bind(25);
  insert.exec();
}

// The floor: the same row through one prepared INSERT on the same connection, no checks.
void BM_BareInsert1k(benchmark::State& state) {
  SQLite::Database* db = VQUserDb::currentDb();
  SQLite::Statement insert(*db, kBareInsert);
  SQLite::Statement remove(*db, "DELETE FROM \"msg_2001\" WHERE messageNo=?");
  for (auto _ : state) {
    state.PauseTiming();
    auto m = received(kSmall);
    state.ResumeTiming();
    bareInsert(insert, *m);
    state.PauseTiming();
    remove.reset();
    remove.bind(1, static_cast<int64_t>(db->getLastInsertRowid()));
    remove.exec();
    state.ResumeTiming();
  }
}

// A read burst: 100 rows in one transaction, the bare way and through the store's burst.
constexpr int kBurst = 100;

void BM_BareInsertBurst1k(benchmark::State& state) {
  SQLite::Database* db = VQUserDb::currentDb();
  SQLite::Statement insert(*db, kBareInsert);
  for (auto _ : state) {
    state.PauseTiming();
    VQMessageList burst;
    for (int i = 0; i < kBurst; ++i) burst.push_back(received(kSmall));
    // The rows this burst stores are the ones numbered above the highest now.
    const int64_t first = VQSql::scalar(db, QStringLiteral("SELECT ifnull(max(messageNo),0)+1 FROM \"msg_2001\"")).toLongLong();
    state.ResumeTiming();
    db->exec("BEGIN");
    for (const auto& m : burst) bareInsert(insert, *m);
    db->exec("COMMIT");
    state.PauseTiming();
    SQLite::Statement remove(*db, "DELETE FROM \"msg_2001\" WHERE messageNo>=?");
    remove.bind(1, first);
    remove.exec();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}

void BM_StoreBurst1k(benchmark::State& state) {
  auto& store = VQStoreBurst::sharedInstance();
  for (auto _ : state) {
    state.PauseTiming();
    VQMessageList burst;
    for (int i = 0; i < kBurst; ++i) burst.push_back(received(kSmall));
    state.ResumeTiming();
    store.begin(VQUserDb::currentDb());
    for (const auto& m : burst)
      if (!m->insert()) {
        state.SkipWithError("store refused the message");
        return;
      }
    store.commit();
    state.PauseTiming();
    // Taken out again in one transaction, as the bare burst's rows are.
    store.begin(VQUserDb::currentDb());
    for (const auto& m : burst) m->deleteMessage();
    store.commit();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}

// A catch-up after a time offline: 5,000 messages arriving in reads of 50, into one conversation
// or spread over 300. Both start from the same state, so that only the spread differs: the same
// 300 conversations of one row each, the one conversation being one of them from the middle (an
// insert finds its table's row counter by walking SQLite's list of counters, so where a table
// stands in that list costs alike in both), the log checkpointed, and the rows a run stored taken
// out again outside the timing. Each read ends in the event loop, where the store's burst commits.
constexpr int kCatchUp = 5000;
constexpr int kPerRead = 50;
constexpr int kCatchUpConversations = 300;
QStringList catchUpPeers(int count) {
  QStringList peers;
  for (int i = 0; i < count; ++i) peers << QString::number(3000 + i);
  return peers;
}

void catchUp(benchmark::State& state, const QStringList& peers) {
  auto& store = VQStoreBurst::sharedInstance();
  SQLite::Database* db = VQUserDb::currentDb();
  for (auto _ : state) {
    state.PauseTiming();
    VQMessageList messages;
    for (int i = 0; i < kCatchUp; ++i) messages.push_back(received(peers[i % peers.size()]));
    VQSql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    state.ResumeTiming();
    for (int i = 0; i < kCatchUp; i += kPerRead) {
      store.begin(db);
      for (int j = i; j < i + kPerRead && j < kCatchUp; ++j)
        if (!messages[size_t(j)]->insert()) {
          state.SkipWithError("store refused the message");
          return;
        }
      QCoreApplication::processEvents();
    }
    store.commit();
    state.PauseTiming();
    store.begin(db);
    for (const auto& m : messages) m->deleteMessage();
    store.commit();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCatchUp);
}

void BM_CatchUpInto1Conversation(benchmark::State& state) {
  catchUp(state, {catchUpPeers(kCatchUpConversations)[kCatchUpConversations / 2]});
}
void BM_CatchUpOver300Conversations(benchmark::State& state) { catchUp(state, catchUpPeers(kCatchUpConversations)); }

void page(benchmark::State& state, const QString& peer, int number) {
  const auto handle = VQMessageObject::sharedInstance();
  for (auto _ : state) {
    const VQMessageList list = handle->fetchMessageListWithUser(peer, number);
    if (list.size() != 20) {
      state.SkipWithError("short page");
      return;
    }
    benchmark::DoNotOptimize(list.data());
  }
}

void BM_Page0Of1k(benchmark::State& state) { page(state, kSmall, 0); }
void BM_Page0Of100k(benchmark::State& state) { page(state, kLarge, 0); }
void BM_Page50Of100k(benchmark::State& state) { page(state, kLarge, 50); }

// Page 50 right after the conversation changed, when no page boundary is remembered: the boundary
// is found on the index first (figures only, no limit).
void BM_Page50Of100kAfterAChange(benchmark::State& state) {
  const auto handle = VQMessageObject::sharedInstance();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = received(kLarge);
    m->insert();
    m->deleteMessage();
    state.ResumeTiming();
    const VQMessageList list = handle->fetchMessageListWithUser(kLarge, 50);
    if (list.size() != 20) {
      state.SkipWithError("short page");
      return;
    }
    benchmark::DoNotOptimize(list.data());
  }
}

// Stores of one message, and the conversation list's query, in databases of other users that hold
// many conversations: every conversation a table of its own with a few rows and a summary row in
// "friend".
const QString kOneConversationUser = QStringLiteral("1001");
const QString kThousandUser = QStringLiteral("1002");
const QString kFiveThousandUser = QStringLiteral("1003");

// The conversations of seedConversations, each with a few messages of its own.
void seedConversationsWithMessages(const QString& user, int count) {
  seedConversations(user, count);
  SQLite::Database* db = VQUserDb::currentDb();
  VQSql::exec(db, QStringLiteral("BEGIN"));
  for (int i = 0; i < count; ++i)
    for (int row = 0; row < 3; ++row) received(seededPeer(i))->insert();
  VQSql::exec(db, QStringLiteral("COMMIT"));
}

// One message into the conversation in the middle of the list, taken out again outside the timing.
void storeOneAmong(benchmark::State& state, const QString& user, int conversations) {
  signInAs(user);
  storeInto(state, seededPeer(conversations / 2));
}
void BM_StoreAmong1Conversation(benchmark::State& state) { storeOneAmong(state, kOneConversationUser, 1); }
void BM_StoreAmong5kConversations(benchmark::State& state) { storeOneAmong(state, kFiveThousandUser, 5000); }

void BM_FetchRecentChat(benchmark::State& state, const QString& user) {
  signInAs(user);
  size_t rows = 0;
  for (auto _ : state) {
    const auto list = VQMessageObject::sharedInstance()->fetchRecentChat();
    rows = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["rows"] = double(rows);
}

// The floor: the list's query prepared once on the same connection, every row stepped through and
// every column the list reads read once, as SQLite gives it.
void BM_RecentChatBareQuery(benchmark::State& state, const QString& user) {
  signInAs(user);
  SQLite::Statement query(*VQUserDb::currentDb(),
                          "SELECT userId, roomId, userNickname, userHead, userDescription, lastInput, timeCreate, "
                          "timeSend, topTime, roomFlag, newMsgs, status, companyId, type, content, isMySend, "
                          "showRead, groupStatus FROM friend WHERE status<=8 AND length(content)>0 "
                          "ORDER BY topTime DESC, timeSend DESC");
  size_t rows = 0;
  for (auto _ : state) {
    query.reset();
    rows = 0;
    while (query.executeStep()) {
      for (int i = 0; i < query.getColumnCount(); ++i) {
        const SQLite::Column c = query.getColumn(i);
        switch (c.getType()) {
          case SQLITE_INTEGER:
            benchmark::DoNotOptimize(c.getInt64());
            break;
          case SQLITE_FLOAT:
            benchmark::DoNotOptimize(c.getDouble());
            break;
          case SQLITE_TEXT:
            benchmark::DoNotOptimize(c.getText());
            break;
          default:
            break;
        }
      }
      ++rows;
    }
  }
  state.counters["rows"] = double(rows);
}

BENCHMARK(BM_BareInsert1k)->MinTime(1.0);
BENCHMARK(BM_StoreInto1k)->MinTime(1.0);
BENCHMARK(BM_BareInsertBurst1k)->MinTime(1.0);
BENCHMARK(BM_StoreBurst1k)->MinTime(1.0);
BENCHMARK(BM_CatchUpInto1Conversation)->MinTime(2.0);
BENCHMARK(BM_CatchUpOver300Conversations)->MinTime(2.0);
BENCHMARK(BM_StoreInto100k)->MinTime(1.0);
BENCHMARK(BM_Page0Of1k)->MinTime(1.0);
BENCHMARK(BM_Page0Of100k)->MinTime(1.0);
BENCHMARK(BM_Page50Of100k)->MinTime(1.0);
BENCHMARK(BM_Page50Of100kAfterAChange)->MinTime(1.0);
BENCHMARK(BM_StoreAmong1Conversation)->MinTime(1.0);
BENCHMARK(BM_StoreAmong5kConversations)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FetchRecentChat, 1k, kThousandUser)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_RecentChatBareQuery, 1k, kThousandUser)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FetchRecentChat, 5k, kFiveThousandUser)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_RecentChatBareQuery, 5k, kFiveThousandUser)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  QCoreApplication app(argc, argv);

  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
  fill(kSmall, 1000);
  fill(kLarge, 100000);
  for (const QString& peer : catchUpPeers(kCatchUpConversations)) fill(peer, 1);
  seedConversationsWithMessages(kOneConversationUser, 1);
  seedConversationsWithMessages(kThousandUser, 1000);
  seedConversationsWithMessages(kFiveThousandUser, 5000);
  signInAs(kMe);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool ok = true;
  std::printf("\n");
  ok &= ratio(reporter, "store into 100k rows / into 1k rows", "BM_StoreInto100k/min_time:1.000",
              "BM_StoreInto1k/min_time:1.000", 1.3);
  ok &= ratio(reporter, "store / bare INSERT, each row committed", "BM_StoreInto1k/min_time:1.000",
              "BM_BareInsert1k/min_time:1.000", 1.5);
  ok &= ratio(reporter, "store / bare INSERT, 100 rows a transaction", "BM_StoreBurst1k/min_time:1.000",
              "BM_BareInsertBurst1k/min_time:1.000", 1.5);
  // For the record only: the signed-in client's catch-up is measured, with its floors, by the
  // offline-flood benchmark.
  ratioForTheRecord(reporter, "catch-up over 300 conversations / into one",
                    "BM_CatchUpOver300Conversations/min_time:2.000", "BM_CatchUpInto1Conversation/min_time:2.000");
  ok &= ratio(reporter, "page 0 of 100k rows / page 0 of 1k rows", "BM_Page0Of100k/min_time:1.000",
              "BM_Page0Of1k/min_time:1.000", 2.0);
  ok &= ratio(reporter, "page 50 of 100k rows / page 0 of 1k rows", "BM_Page50Of100k/min_time:1.000",
              "BM_Page0Of1k/min_time:1.000", 1.2);
  ok &= ratio(reporter, "fetchRecentChat / bare query, 1,000 conversations", "BM_FetchRecentChat/1k/min_time:1.000",
              "BM_RecentChatBareQuery/1k/min_time:1.000", 1.5);
  ok &= ratio(reporter, "fetchRecentChat / bare query, 5,000 conversations", "BM_FetchRecentChat/5k/min_time:1.000",
              "BM_RecentChatBareQuery/5k/min_time:1.000", 1.5);
  ok &= ratio(reporter, "store one at 5,000 conversations / at 1", "BM_StoreAmong5kConversations/min_time:1.000",
              "BM_StoreAmong1Conversation/min_time:1.000", 1.3);
  benchmark::Shutdown();
  return ok ? 0 : 1;
}
