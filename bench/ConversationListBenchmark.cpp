// The conversation list's two costs that grow with the store:
//
// Loading the conversations tab (the list made, its view loaded: the recent conversations read,
// the total counted, the rows in view built) against the bare fetchRecentChat query on the same
// store, at 10, 1,000 and 5,000 conversations. Printed after the figures:
//   load / bare query, 1,000 conversations      <= 2
//   load at 5,000 / load at 1,000               <= 5
//   load at 1,000 / load at 10                      for the record (only rows in view get widgets)
//
// One live message for a closed conversation into the open list (what the UI thread does once the
// store holds it: the row lifted, the unread total corrected), at 5,000 and at 10 conversations:
//   live message at 5,000 / at 10                <= 2
//
// The offline flood: 5,000 messages over 300 conversations stored and held back as the session's
// first burst does, then the burst end. The list's observers are timed from the inside; printed:
//   list's share of the flood's main-thread time  (target under 10 %)
//   full reloads per burst end                    (at most 1)
//
// Runs offscreen in a temporary data folder; never touches the user's own.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

#include "BenchConversations.h"
#include "BenchEnvironment.h"
#include "BenchRatio.h"
#include "VQClock.h"
#include "VQMessageObject.h"
#include "VQMessageViewController.h"
#include "VQNewMessageBurst.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRowTable.h"
#include "VQScheduler.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace {
const QString kFewUser = QStringLiteral("1000");   // 10 conversations
const QString kManyUser = QStringLiteral("1001");  // 1,000 conversations
const QString kFloodUser = QStringLiteral("1002"); // 300 contacts for the flood
const QString kHugeUser = QStringLiteral("1003");  // 5,000 conversations
constexpr int kFlood = 5000;
constexpr int kFloodPeers = 300;

void BM_FetchRecentChat(benchmark::State& state, const QString& user) {
  signInAs(user);
  for (auto _ : state) benchmark::DoNotOptimize(VQMessageObject::sharedInstance()->fetchRecentChat());
}

// The list as the main window shows it: 250 by 580 in the middle pane.
void BM_LoadConversationsTab(benchmark::State& state, const QString& user) {
  signInAs(user);
  QWidget pane;  // the main window's middle pane
  pane.resize(250, 580);
  pane.show();
  int widgets = 0;
  for (auto _ : state) {
    auto* list = new VQMessageViewController(nullptr, &pane);
    list->view();
    list->setGeometry(pane.rect());
    list->show();  // lays out the rows in view
    state.PauseTiming();
    widgets = list->tableView()->rowViewCount();
    delete list;
    state.ResumeTiming();
  }
  state.counters["row_views"] = widgets;
}

// The list open in the conversations tab; each message comes from one of the older conversations
// (never the top row), is stored as the session stores it, then announced.
void BM_LiveMessage(benchmark::State& state, const QString& user) {
  signInAs(user);
  QWidget pane;
  pane.resize(250, 580);
  pane.show();
  auto* list = new VQMessageViewController(nullptr, &pane);
  list->view();
  list->setGeometry(pane.rect());
  list->show();
  const QString me = user;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_shared<VQMessageObject>();
    m->setMessageId(QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex()));
    m->setType(1);
    m->setFromUserId(QString::number(2000000 + (i++ % 5)));  // the oldest conversations
    m->setToUserId(me);
    m->setContent(QStringLiteral("live message %1, of ordinary length").arg(i));
    m->setTimeSend(1800000000.0 + i);
    m->insert();
    m->updateLastSend(1);
    state.ResumeTiming();
    VQNotificationCenter::defaultCenter().post(VQNote::xmppNewMsgNotifaction, m);
  }
  state.counters["unread_total"] = list->msgTotal();
  delete list;
}

double floodSeconds = 0;
double listSeconds = 0;
double reloadsPerBurst = 0;

void BM_OfflineFlood(benchmark::State& state) {
  signInAs(kFloodUser);
  VQManualClock clock;
  VQManualScheduler scheduler(&clock);
  VQClock::setCurrent(&clock);
  VQScheduler::setCurrent(&scheduler);
  QWidget pane;
  pane.resize(250, 580);
  pane.show();
  auto* list = new VQMessageViewController(nullptr, &pane);
  // The list's own observers run between these two, in the order they were added.
  QElapsedTimer inList;
  qint64 listNs = 0;
  QObject before, after;
  for (const QString& name : {VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction})
    VQNotificationCenter::defaultCenter().addObserver(&before, name, [&](const VQNotification&) { inList.start(); });
  list->view();
  list->setGeometry(pane.rect());
  list->show();
  for (const QString& name : {VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction})
    VQNotificationCenter::defaultCenter().addObserver(&after, name,
                                                      [&](const VQNotification&) { listNs += inList.nsecsElapsed(); });
  double total = 0;
  int reloads = 0;
  for (auto _ : state) {
    VQNewMessageBurst::sharedInstance().reset();
    const int reloadsBefore = list->reloadCount();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFlood; ++i) {
      auto m = std::make_shared<VQMessageObject>();
      m->setMessageId(QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex()));
      m->setType(1);
      m->setFromUserId(QString::number(3000000 + i % kFloodPeers));
      m->setToUserId(kFloodUser);
      m->setContent(QStringLiteral("flood message %1, of ordinary length").arg(i));
      m->setTimeSend(clock.now());
      m->insert();
      m->updateLastSend(1);
      m->notifyNewMsg();
    }
    scheduler.advance(3000);  // the burst end
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    reloads += list->reloadCount() - reloadsBefore;
  }
  delete list;
  VQScheduler::setCurrent(nullptr);
  VQClock::setCurrent(nullptr);
  if (state.iterations() > 0) {
    floodSeconds = total;
    listSeconds = listNs / 1e9;
    reloadsPerBurst = double(reloads) / double(state.iterations());
  }
}

BENCHMARK_CAPTURE(BM_FetchRecentChat, 10, kFewUser)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FetchRecentChat, 1000, kManyUser)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadConversationsTab, 10, kFewUser)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadConversationsTab, 1000, kManyUser)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LiveMessage, 10, kFewUser)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LiveMessage, 5000, kHugeUser)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadConversationsTab, 5000, kHugeUser)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OfflineFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  seedConversations(kFewUser, 10);
  seedConversations(kManyUser, 1000);
  seedConversations(kHugeUser, 5000);
  signInAs(kFloodUser);
  SQLite::Database* db = VQUserDb::currentDb();
  VQSql::exec(db, QStringLiteral("BEGIN"));
  for (int i = 0; i < kFloodPeers; ++i) {
    VQUserObject row;
    row.userId = QString::number(3000000 + i);
    row.userNickname = QStringLiteral("好友%1").arg(i);
    row.status = 2;
    row.insert();
  }
  VQSql::exec(db, QStringLiteral("COMMIT"));

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  bool ok = ratio(reporter, "load / bare query, 1,000 conversations", "BM_LoadConversationsTab/1000",
                  "BM_FetchRecentChat/1000", 2.0);
  ok &= ratio(reporter, "live message at 5,000 / at 10", "BM_LiveMessage/5000", "BM_LiveMessage/10", 2.0);
  ok &= ratio(reporter, "load at 5,000 / load at 1,000", "BM_LoadConversationsTab/5000",
              "BM_LoadConversationsTab/1000", 5.0);
  const auto many = reporter.ns.find("BM_LoadConversationsTab/1000");
  const auto few = reporter.ns.find("BM_LoadConversationsTab/10");
  const auto fetchMany = reporter.ns.find("BM_FetchRecentChat/1000");
  const auto fetchFew = reporter.ns.find("BM_FetchRecentChat/10");
  if (many != reporter.ns.end() && few != reporter.ns.end() && few->second > 0) {
    std::printf("%-44s %6.2f  (for the record)\n", "load at 1,000 / load at 10", many->second / few->second);
    if (fetchMany != reporter.ns.end() && fetchFew != reporter.ns.end())
      std::printf("%-44s %8.0f us at 10, %8.0f us at 1,000\n", "load beyond the query",
                  few->second - fetchFew->second, many->second - fetchMany->second);
  }
  if (floodSeconds > 0) {
    const double share = listSeconds / floodSeconds;
    const bool floodOk = share < 0.10 && reloadsPerBurst <= 1.0;
    std::printf("%-44s %5.1f %%  (limit 10 %%)  %s\n", "list's share of the flood", 100 * share, floodOk ? "ok" : "TOO SLOW");
    std::printf("%-44s %6.2f  (limit 1)\n", "full reloads per burst end", reloadsPerBurst);
    ok &= floodOk;
  }
  benchmark::Shutdown();
  return ok ? 0 : 1;
}
