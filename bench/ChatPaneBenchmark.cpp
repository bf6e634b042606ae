// The chat pane over a large stored conversation: opening it until its first page is laid out
// (100,000 messages against 1,000; again and cold, in a new pane that knows no row height), paging back (the 50th page against the first), live messages
// appended to an open conversation (the 1,000th against the 10th), and the resident memory and
// widgets alive with the 100,000-message conversation open after 50 pages.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "BenchEnvironment.h"
#include "VQChatTranscript.h"
#include "VQChatViewController.h"
#include "VQMessageObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQScheduler.h"
#include "VQSelectionPayload.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "versionManage.h"

namespace {
const QString kMe = QStringLiteral("100001");

// A conversation of n stored messages with peer "2<n>": texts with faces, one a minute.
QString seeded(int n) {
  static std::map<int, QString> done;
  auto it = done.find(n);
  if (it != done.end()) return it->second;
  const QString peer = QStringLiteral("2%1").arg(n);
  SQLite::Database* db = VQUserDb::currentDb();
  VQSql::exec(db, QStringLiteral("BEGIN"), {});
  for (int i = 0; i < n; ++i) {
    auto m = std::make_shared<VQMessageObject>();
    const bool own = i % 3 == 0;
    m->setType(VQMessageType::kText);
    m->setFromUserId(own ? kMe : peer);
    m->setToUserId(own ? peer : kMe);
    m->setContent(QStringLiteral("message %1 [smile] with a few words to wrap").arg(i));
    m->setTimeSend(1600000000.0 + i * 60.0);
    m->setIsRead(true);
    m->setMsgId();
    m->insert();
  }
  VQSql::exec(db, QStringLiteral("COMMIT"), {});
  done[n] = peer;
  return peer;
}

struct PaneSet {
  PaneSet() {
    pane.resize(700, 800);
    pane.show();
    pane.view();
  }
  void open(const QString& peer) {
    auto row = std::make_shared<VQUserObject>();
    row->userId = peer;
    row->userNickname = QStringLiteral("Peer");
    row->roomFlag = 0;
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                               VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, row), false));
  }
  void pageBack() {
    static_cast<VQManualScheduler&>(VQScheduler::current()).advance(VQTimers::kHistoryPagingGuardMs);
    pane.tableView()->verticalScrollBar()->setValue(0);
    pane.prepareForNewDisplay();
  }
  VQChatViewController pane;
};

PaneSet& pane() {
  static PaneSet* set = new PaneSet;
  return *set;
}

void BM_OpenConversation(benchmark::State& state) {
  const QString peer = seeded(int(state.range(0)));
  for (auto _ : state) pane().open(peer);
  state.SetLabel(QStringLiteral("%1 messages").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_OpenConversation)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The first opening in a new pane: no row height is known yet, every one of the page is read.
void BM_OpenConversationCold(benchmark::State& state) {
  const QString peer = seeded(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<PaneSet>();
    state.ResumeTiming();
    fresh->open(peer);
    state.PauseTiming();
    state.counters["row_fills"] = double(fresh->pane.tableView()->rowFills());
    fresh.reset();
    state.ResumeTiming();
  }
  state.SetLabel(QStringLiteral("%1 messages").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_OpenConversationCold)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The cost of page k alone, after the k-1 before it (the 2 s paging guard runs on a manual
// scheduler, moved on between pages).
void BM_PageBack(benchmark::State& state) {
  const QString peer = seeded(100000);
  const int k = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    pane().open(peer);
    for (int i = 1; i < k; ++i) pane().pageBack();
    state.ResumeTiming();
    pane().pageBack();
  }
  state.counters["rows"] = double(pane().pane.array().size());
  state.counters["row_widgets"] = double(pane().pane.tableView()->rowViewCount());
}
BENCHMARK(BM_PageBack)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond)->Iterations(20);

// 1,000 live messages into the open 1,000-message conversation, one notification each; the
// counters give the time of messages 10-19 and 990-999 per message.
void BM_LiveMessages(benchmark::State& state) {
  const QString peer = seeded(1000);
  double early = 0, late = 0;
  for (auto _ : state) {
    pane().open(peer);
    for (int i = 0; i < 1000; ++i) {
      auto m = std::make_shared<VQMessageObject>();
      m->setType(VQMessageType::kText);
      m->setFromUserId(peer);
      m->setToUserId(kMe);
      m->setContent(QStringLiteral("live %1 [grin]").arg(i));
      m->setTimeSend(1700000000.0 + i);
      m->setMsgId();
      QElapsedTimer t;
      t.start();
      VQNotificationCenter::defaultCenter().post(VQNote::xmppNewMsgNotifaction, m);
      const double us = t.nsecsElapsed() / 1000.0;
      if (i >= 10 && i < 20) early += us / 10;
      if (i >= 990) late += us / 10;
    }
  }
  state.counters["us_10th"] = early / state.iterations();
  state.counters["us_1000th"] = late / state.iterations();
  state.counters["ratio"] = late / early;
}
BENCHMARK(BM_LiveMessages)->Iterations(3)->Unit(benchmark::kMillisecond);

long residentKiB() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// Resident memory with the 100,000-message conversation open and 50 pages put above.
void BM_MemoryAfter50Pages(benchmark::State& state) {
  const QString peer = seeded(100000);
  const long before = residentKiB();
  for (auto _ : state) {
    pane().open(peer);
    for (int i = 0; i < 50; ++i) pane().pageBack();
    // Scroll through everything loaded, as a reader would.
    QScrollBar* bar = pane().pane.tableView()->verticalScrollBar();
    for (int v = 0; v <= bar->maximum(); v += 400) bar->setValue(v);
  }
  state.counters["rows"] = double(pane().pane.array().size());
  state.counters["rss_MiB"] = residentKiB() / 1024.0;
  state.counters["rss_growth_MiB"] = (residentKiB() - before) / 1024.0;
  state.counters["row_widgets"] = double(pane().pane.tableView()->rowViewCount());
  state.counters["all_widgets"] = double(QApplication::allWidgets().size());
}
BENCHMARK(BM_MemoryAfter50Pages)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  QApplication app(argc, argv);
  VQManualScheduler scheduler;
  VQScheduler::setCurrent(&scheduler);
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
  // The profile requests of the openings fail at once on a closed loopback port.
  versionManage::current().setApiUrl(QStringLiteral("http://127.0.0.1:1/"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
