// The fault soak: two clients of ours, each its own process signed in to a private Prosody
// through its own TcpProxy, send each other messages while the links are cut, frozen past the
// keep-alive time, and one process is killed and started again. At the end every message a client
// stored as sent is in the other's conversation exactly once: delivered, or shown failed (or left
// sending by the killed process) and delivered after the resend the person would make.
//
// The CI run has 10 cut cycles, one freeze and one kill. scripts/soak runs the long one through
// VQ_FAULT_CYCLES, VQ_FAULT_FREEZES and VQ_FAULT_KILLS. Both print sent, stored, doubled, lost.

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
    FaultClientProcess::Setup setup;
    setup.user = user;
    setup.password = password;
    setup.domain = prosody.domain();
    setup.host = prosody.host();
    setup.caFile = prosody.caCertificateFile();
    setup.profile = dir->filePath(user);
    setup.port = proxies.back()->port();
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
  QRandomGenerator random(20260101);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const QString tag = QStringLiteral("c%1").arg(cycle);
    sendEach(tag, perCycle);
    if (const auto kill = killAt.find(cycle); kill != killAt.end()) {
      // Mid-exchange: the messages just sent are still on their way, both ways.
      StackWait::until([] { return false; }, int(random.bounded(0, 20)));
      FaultClientProcess& victim = *clients[kill->second];
      victim.kill();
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
  }

  // What is still on its way arrives or fails within the resend series; what the killed process
  // left sending stays so. The person then resends every message not shown delivered.
  const int seriesMs = 6 * 20000 / scale + 5000;
  auto deliveredOnSender = [&](const Message& m, const QMultiMap<QString, FaultClientProcess::Row>& rows) {
    const auto it = rows.find(m.id);
    return it != rows.end() && it->isSend == 1;
  };
  int resent = 0;
  for (int round = 0; round < 3; ++round) {
    StackWait::until(
        [&] {
          for (const Message& m : sent)
            if (!m.from->deliveredIds().contains(m.id)) return false;
          return true;
        },
        seriesMs);
    bool allDelivered = true;
    std::map<FaultClientProcess*, QMultiMap<QString, FaultClientProcess::Row>> own;
    for (auto& c : clients) own[c.get()] = c->report(clients[c == clients[0] ? 1 : 0]->user());
    for (const Message& m : sent) {
      if (deliveredOnSender(m, own[m.from])) continue;
      allDelivered = false;
      m.from->resend(m.to->user(), m.id);
      ++resent;
    }
    if (allDelivered) break;
  }

  // The count, on the receiving side.
  int stored = 0, doubled = 0, lost = 0, undelivered = 0;
  std::map<FaultClientProcess*, QMultiMap<QString, FaultClientProcess::Row>> received, own;
  for (auto& c : clients) {
    const QString peer = clients[c == clients[0] ? 1 : 0]->user();
    received[c.get()] = c->report(peer);
    own[c.get()] = received[c.get()];
  }
  for (const Message& m : sent) {
    const int copies = int(received[m.to].count(m.id));
    if (copies == 1) ++stored;
    if (copies > 1) ++doubled;
    if (copies == 0) ++lost;
    if (!deliveredOnSender(m, own[m.from])) ++undelivered;
  }
  std::printf("fault soak: %d cycles (%d freezes, %d kills): sent %zu, stored %d, doubled %d, lost %d, resent %d\n",
              cycles, freezes, kills, sent.size(), stored, doubled, lost, resent);
  std::fflush(stdout);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(undelivered, 0);
  EXPECT_EQ(size_t(stored), sent.size());
  for (auto& c : clients) EXPECT_EQ(c->quit(), 0) << c->log().toStdString();
}
