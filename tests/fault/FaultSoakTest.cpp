// The fault soak: two clients of ours, each its own process signed in to a private Prosody
// through its own TcpProxy, send each other messages while the links are cut, frozen past the
// keep-alive time, and one process is killed and started again. At the end every message a client
// stored as sent is in the other's conversation exactly once and shown delivered: the killed
// process takes up at its sign-in what it left sending, so nothing stays "sending" once a resend
// series has passed (stuck) and no resend by the person is needed.
//
// The CI run has 10 cut cycles, one freeze and one kill. scripts/soak runs the long one through
// VQ_FAULT_CYCLES, VQ_FAULT_FREEZES and VQ_FAULT_KILLS. Both print sent, stored, doubled, lost,
// stuck and the manual resends (goal 0 for the last four).

#include <QMap>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "FakeApiModel.h"
#include "FaultClientProcess.h"
#include "ProsodyFixture.h"
#include "StackTemp.h"
#include "StackWait.h"
#include "TcpProxy.h"

namespace {
int setting(const char* name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v >= 0 ? v : fallback;
}

struct Message {
  FaultClientProcess* from;
  FaultClientProcess* to;
  QString id;
};
}  // namespace

TEST(FaultSoak, EveryMessageArrivesOnceThroughCutsFreezesAndKills) {
  const int cycles = setting("VQ_FAULT_CYCLES", 10);
  const int freezes = std::min(setting("VQ_FAULT_FREEZES", 1), cycles);
  const int kills = std::min(setting("VQ_FAULT_KILLS", 1), cycles);
  const int perCycle = setting("VQ_FAULT_MESSAGES", 3);
  const int scale = setting("VQ_FAULT_TIME_SCALE", 10);
  const int pingSeconds = 20;
  // Ping after the idle time, two unanswered replies: how long the session needs to notice a frozen
  // link, in real milliseconds, with room to spare.
  const int noticeMs = (pingSeconds * 1000 + 3 * 10000) / scale + 10000;

  ProsodyFixture prosody;
  ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
  const QString password = QStringLiteral("secret");
  auto dir = StackTemp::newDir("faultsoak");
  std::vector<std::unique_ptr<TcpProxy>> proxies;
  std::vector<std::unique_ptr<FaultClientProcess>> clients;
  for (const QString& user : {QStringLiteral("100001"), QStringLiteral("100002")}) {
    ASSERT_TRUE(prosody.registerUser(user, FakeApiModel::md5Hex(password)));
    proxies.push_back(std::make_unique<TcpProxy>(prosody.address(), prosody.port()));
    ASSERT_TRUE(proxies.back()->listen());
    FaultClientProcess::Setup setup =
        FaultClientProcess::setupFor(prosody, user, password, dir->filePath(user), proxies.back()->port());
    setup.pingSeconds = pingSeconds;
    setup.timeScale = scale;
    clients.push_back(std::make_unique<FaultClientProcess>(setup));
    ASSERT_TRUE(clients.back()->start());
  }
  auto bothOnline = [&](int timeoutMs) {
    for (auto& c : clients)
      if (!c->waitOnline(timeoutMs)) return false;
    return true;
  };
  ASSERT_TRUE(bothOnline(20000)) << clients[0]->log().toStdString() << clients[1]->log().toStdString();

  // The faults, spread over the cycles: kills in the middle of their share (each kill takes the
  // other client than the one before), freezes likewise, cuts everywhere else.
  std::map<int, int> killAt;  // cycle -> which client
  std::set<int> freezeAt;
  for (int k = 0; k < kills; ++k) killAt[(2 * k + 1) * cycles / (2 * kills)] = k % 2 ? 0 : 1;
  for (int f = 0; f < freezes; ++f) {
    int at = (2 * f + 1) * cycles / (2 * freezes);
    while ((killAt.count(at) || freezeAt.count(at)) && at + 1 < cycles) ++at;
    freezeAt.insert(at);
  }

  std::vector<Message> sent;
  auto sendEach = [&](const QString& tag, int count) {
    for (int i = 0; i < count; ++i) {
      for (int side = 0; side < 2; ++side) {
        FaultClientProcess* from = clients[side].get();
        FaultClientProcess* to = clients[1 - side].get();
        if (!from->isRunning()) continue;
        const QString id = QStringLiteral("%1-u%2-m%3").arg(tag, from->user()).arg(i);
        if (from->sendMessage(to->user(), id)) sent.push_back({from, to, id});
      }
    }
  };
  // A series of resends (six sends 20 s apart, then the failure) in real milliseconds, with room.
  const int seriesMs = 6 * 20000 / scale + 5000;
  auto allDelivered = [&] {
    for (const Message& m : sent)
      if (!m.from->deliveredIds().contains(m.id)) return false;
    return true;
  };
  QRandomGenerator random(20260101);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const QString tag = QStringLiteral("c%1").arg(cycle);
    sendEach(tag, perCycle);
    if (const auto kill = killAt.find(cycle); kill != killAt.end()) {
      // Mid-exchange: the messages just sent are still on their way, both ways; and those sent
      // last wait for their receipts for sure, held by the victim's frozen link until it dies.
      StackWait::until([] { return false; }, int(random.bounded(0, 20)));
      FaultClientProcess& victim = *clients[kill->second];
      proxies[kill->second]->setFrozen(true);
      sendEach(tag + QStringLiteral("-before-kill"), 1);
      victim.kill();
      proxies[kill->second]->setFrozen(false);
      sendEach(tag + QStringLiteral("-while-killed"), 1);
      ASSERT_TRUE(victim.start());
    } else if (freezeAt.count(cycle)) {
      StackWait::until([] { return false; }, int(random.bounded(50, 400)));
      for (auto& p : proxies) p->setFrozen(true);
      sendEach(tag + QStringLiteral("-while-frozen"), 1);
      for (auto& c : clients) ASSERT_TRUE(c->waitOffline(noticeMs)) << "no keep-alive time-out: " << c->log().toStdString();
      for (auto& p : proxies) p->setFrozen(false);
    } else {
      StackWait::until([] { return false; }, int(random.bounded(50, 400)));
      for (auto& p : proxies) p->cutAll();
      for (auto& c : clients) c->waitOffline(5000);
      sendEach(tag + QStringLiteral("-while-cut"), 1);
    }
    ASSERT_TRUE(bothOnline(30000)) << "cycle " << cycle << "\n" << clients[0]->user().toStdString() << ":\n"
                                   << clients[0]->log().toStdString() << "\n" << clients[1]->user().toStdString()
                                   << ":\n" << clients[1]->log().toStdString();
    // What this cycle sent settles before the next fault: a series of resends rides out a fault
    // on its way, not a fault at each of its six sends.
    StackWait::until(allDelivered, seriesMs);
  }

  // What is still on its way arrives or fails within one resend series; the killed process took
  // up what it had left sending when it signed in again. Then nothing may still show "sending".
  auto settled = [&] {
    for (const Message& m : sent)
      if (!m.from->deliveredIds().contains(m.id) && !m.from->failedIds().contains(m.id)) return false;
    return true;
  };
  StackWait::until(settled, seriesMs);
  using Rows = std::map<FaultClientProcess*, QMultiMap<QString, FaultClientProcess::Row>>;
  auto ownRows = [&] {
    Rows own;
    for (auto& c : clients) own[c.get()] = c->report(clients[c == clients[0] ? 1 : 0]->user());
    return own;
  };
  // The sender's delivery state of m (0 for a missing row).
  auto stateOnSender = [](const Message& m, const Rows& own) {
    const auto it = own.at(m.from).find(m.id);
    return it != own.at(m.from).end() ? it->isSend : 0;
  };
  int stuck = 0;
  {
    const auto own = ownRows();
    for (const Message& m : sent) {
      if (stateOnSender(m, own) != 0) continue;
      ++stuck;
      std::printf("stuck: %s\n", qPrintable(m.id));
    }
  }
  // The person resends, from the failed icon, what is shown failed (or stuck).
  int resent = 0;
  for (const Message& m : sent) {
    if (!m.from->deliveredIds().contains(m.id) && m.from->resend(m.to->user(), m.id)) {
      ++resent;
      std::printf("resent: %s\n", qPrintable(m.id));
    }
  }
  if (resent > 0) StackWait::until(allDelivered, seriesMs);

  // The count, on the receiving side.
  int stored = 0, doubled = 0, lost = 0, undelivered = 0;
  const Rows received = ownRows();
  for (const Message& m : sent) {
    const int copies = int(received.at(m.to).count(m.id));
    if (copies == 1) ++stored;
    if (copies > 1) ++doubled;
    if (copies == 0) ++lost;
    if (stateOnSender(m, received) != 1) ++undelivered;
  }
  std::printf("fault soak: %d cycles (%d freezes, %d kills): sent %zu, stored %d, doubled %d, lost %d, stuck %d, "
              "manual resends %d\n",
              cycles, freezes, kills, sent.size(), stored, doubled, lost, stuck, resent);
  std::fflush(stdout);
  EXPECT_EQ(stuck, 0);
  EXPECT_EQ(resent, 0);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(undelivered, 0);
  EXPECT_EQ(size_t(stored), sent.size());
  for (auto& c : clients) EXPECT_EQ(c->quit(), 0) << c->log().toStdString();
}
