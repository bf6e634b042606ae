// The cost of storing a message and of reading history pages, against the size of the
// conversation and against a bare prepared INSERT of the same row. Prints the ratios the store
// must keep after the figures:
//   store into 100,000 rows / store into 1,000 rows     <= 1.3
//   store into 1,000 rows / bare INSERT                 <= 3
//   page 0 and page 50 of 100,000 rows / page 0 of 1,000 <= 2
// Runs in a temporary data folder; never touches the user's own.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <map>
#include <string>

#include "BenchEnvironment.h"
#include "BenchRatio.h"
#include "VQMessageObject.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"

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
  m->setToUserId(kMe);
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
    if (!m->insert()) state.SkipWithError("store refused the message");
    state.PauseTiming();
    m->deleteMessage();
    state.ResumeTiming();
  }
}

void BM_StoreInto1k(benchmark::State& state) { storeInto(state, kSmall); }
void BM_StoreInto100k(benchmark::State& state) { storeInto(state, kLarge); }

// The floor: the same row through one prepared INSERT on the same connection, no checks.
void BM_BareInsert1k(benchmark::State& state) {
  SQLite::Database* db = VQUserDb::currentDb();
  SQLite::Statement insert(*db,
                           "INSERT INTO \"msg_2001\" (fromUserId, toUserId, content, type, messageId, timeSend, "
                           "timeReceive, fileData, fileName, fileSize, location_x, location_y, timeLen, isRead, "
                           "isSend, objectId, isReceive, isUpload, fromUserName, toUserName, isReadDel, fromId, "
                           "toId, readPersons, readTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  SQLite::Statement remove(*db, "DELETE FROM \"msg_2001\" WHERE messageNo=?");
  for (auto _ : state) {
    state.PauseTiming();
    auto m = received(kSmall);
    state.ResumeTiming();
    insert.reset();
    insert.clearBindings();
    insert.bind(1, m->fromUserId().toStdString());
    insert.bind(2, m->toUserId().toStdString());
    insert.bind(3, m->content().toStdString());
    insert.bind(4, m->type());
    insert.bind(5, m->messageId().toStdString());
    insert.bind(6, *m->timeSend());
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
    insert.bind(19, m->fromUserName().toStdString());
    insert.bind(20, m->toUserName().toStdString());
    insert.bind(21);
    insert.bind(22);
    insert.bind(23);
    insert.bind(24);
    insert.bind(25);
    insert.exec();
    state.PauseTiming();
    remove.reset();
    remove.bind(1, static_cast<int64_t>(db->getLastInsertRowid()));
    remove.exec();
    state.ResumeTiming();
  }
}

void page(benchmark::State& state, const QString& peer, int number) {
  const auto handle = VQMessageObject::sharedInstance();
  for (auto _ : state) {
    const VQMessageList list = handle->fetchMessageListWithUser(peer, number);
    if (list.size() != 20) state.SkipWithError("short page");
    benchmark::DoNotOptimize(list.data());
  }
}

void BM_Page0Of1k(benchmark::State& state) { page(state, kSmall, 0); }
void BM_Page0Of100k(benchmark::State& state) { page(state, kLarge, 0); }
void BM_Page50Of100k(benchmark::State& state) { page(state, kLarge, 50); }

BENCHMARK(BM_BareInsert1k)->MinTime(1.0);
BENCHMARK(BM_StoreInto1k)->MinTime(1.0);
BENCHMARK(BM_StoreInto100k)->MinTime(1.0);
BENCHMARK(BM_Page0Of1k)->MinTime(1.0);
BENCHMARK(BM_Page0Of100k)->MinTime(1.0);
BENCHMARK(BM_Page50Of100k)->MinTime(1.0);

// Keeps the mean real time of every run, so the ratios can be printed at the end.
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  QCoreApplication app(argc, argv);

  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
  fill(kSmall, 1000);
  fill(kLarge, 100000);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool ok = true;
  std::printf("\n");
  ok &= ratio(reporter, "store into 100k rows / into 1k rows", "BM_StoreInto100k/min_time:1.000",
              "BM_StoreInto1k/min_time:1.000", 1.3);
  ok &= ratio(reporter, "store into 1k rows / bare prepared INSERT", "BM_StoreInto1k/min_time:1.000",
              "BM_BareInsert1k/min_time:1.000", 3.0);
  ok &= ratio(reporter, "page 0 of 100k rows / page 0 of 1k rows", "BM_Page0Of100k/min_time:1.000",
              "BM_Page0Of1k/min_time:1.000", 2.0);
  ok &= ratio(reporter, "page 50 of 100k rows / page 0 of 1k rows", "BM_Page50Of100k/min_time:1.000",
              "BM_Page0Of1k/min_time:1.000", 2.0);
  benchmark::Shutdown();
  return ok ? 0 : 1;
}
