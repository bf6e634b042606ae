// The offline flood: a peer sends 5,000 one-to-one texts while our user is offline; the session
// signs in, and the clock runs until every one of them is stored and the burst end
// ("xmppAllMsgNotifaction") is posted. The floor is a bare QXmpp client that signs in as the same
// user on the same server and only counts the same 5,000 messages.
//
// The burst end comes, by rule, 3 s after the last held-back message, so the client's figure holds
// those 3 s however fast it stores. Printed after the figures:
//   (all stored) / floor                 <= 2   the pipeline itself
//   (all stored + burst end) / floor           for the record
//
// Runs its own Prosody on loopback and a temporary data folder; never touches the user's own.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmppClient.h>

#include <cstdio>
#include <memory>

#include "BenchEnvironment.h"
#include "ProsodyFixture.h"
#include "StackWait.h"
#include "VQCredentialStore.h"
#include "VQMessageObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "VQXmppAddress.h"
#include "XmppPeer.h"
#include "md5.h"
#include "versionManage.h"

namespace {
constexpr int kFlood = 5000;
constexpr int kWaitMs = 120000;
const QString kMe = QStringLiteral("10001");
const QString kPeer = QStringLiteral("10002");
const QString kPassword = QStringLiteral("secret");

ProsodyFixture* prosody = nullptr;
XmppPeer* sender = nullptr;
int floodNumber = 0;

// The peer pings `to`; the answer as XML text, or an empty text when none came in time.
QString pingAnswer(const QString& to, const QString& id, int timeoutMs) {
  sender->sendRaw(QStringLiteral("<iq type='get' id='%1' to='%2'><ping xmlns='urn:xmpp:ping'/></iq>").arg(id, to));
  QString answer;
  StackWait::until(
      [&] {
        for (const QString& s : sender->stanzas())
          if (s.contains(QStringLiteral("id=\"%1\"").arg(id))) answer = s;
        return !answer.isEmpty();
      },
      timeoutMs);
  return answer;
}

// The peer's 5,000 texts, left in the server's offline storage for kMe.
bool flood() {
  const QString to = kMe + QLatin1Char('@') + prosody->domain();
  ++floodNumber;
  sender->clearReceived();
  for (int i = 0; i < kFlood; ++i) {
    const QJsonObject body{{"type", 1},
                           {"content", QStringLiteral("flood %1 message %2, of ordinary length").arg(floodNumber).arg(i)},
                           {"fromUserId", kPeer},
                           {"fromUserName", QStringLiteral("Peer")},
                           {"timeSend", 1700000000.0 + i}};
    if (sender->sendChat(to, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))).isEmpty())
      return false;
  }
  // The server handles the peer's stanzas in order: the ping's answer means the flood is stored.
  return !pingAnswer(prosody->domain(), QStringLiteral("flood-%1").arg(floodNumber), kWaitMs).isEmpty();
}

// Our client has closed its stream, but the server may still route to that session for a moment;
// a message that goes there is lost to the next flood. Asks until the server answers for it.
bool serverLetGo(const QString& fullJid) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString answer = pingAnswer(fullJid, QStringLiteral("gone-%1-%2").arg(floodNumber).arg(attempt), 5000);
    if (answer.contains(QStringLiteral("type=\"error\""))) return true;
  }
  return false;
}

int storedCount() {
  return int(VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer).size());
}

void clearConversation() {
  VQMessageObject m;
  m.setFromUserId(kMe);
  m.setToUserId(kPeer);
  m.deleteAll();
}

// Mean seconds per run, for the ratios printed at the end.
double floorSeconds = 0;
double sessionStoredSeconds = 0;
double sessionBurstEndSeconds = 0;

void BM_SessionOfflineFlood(benchmark::State& state) {
  VQXMPP& session = VQXMPP::sharedInstance();
  QObject observer;
  int received = 0;
  bool burstEnded = false;
  // Connected after the session's own handler, which stores before this one runs.
  QObject::connect(session.stream(), &QXmppClient::messageReceived, &observer,
                   [&](const QXmppMessage& m) { if (!m.body().isEmpty()) ++received; });
  VQNotificationCenter::defaultCenter().addObserver(&observer, VQNote::xmppAllMsgNotifaction,
                                                    [&](const VQNotification&) { burstEnded = true; });
  double storedSum = 0, totalSum = 0;
  for (auto _ : state) {
    if (!flood()) {
      state.SkipWithError("the flood did not reach the server");
      break;
    }
    received = 0;
    burstEnded = false;
    QElapsedTimer timer;
    timer.start();
    session.login();
    if (!StackWait::until([&] { return received >= kFlood; }, kWaitMs)) {
      const bool answers = !pingAnswer(VQXmppAddress::ownFull(kMe, prosody->domain()),
                                       QStringLiteral("stalled-%1").arg(floodNumber), 10000).isEmpty();
      std::fprintf(stderr, "session: %d of %d arrived, login state %d, %s\n", received, kFlood,
                   session.isLogined(), answers ? "answers a ping" : "answers no ping");
      state.SkipWithError("not every message arrived");
      break;
    }
    const double allStored = timer.nsecsElapsed() / 1e9;
    if (!StackWait::until([&] { return burstEnded; }, kWaitMs)) {
      state.SkipWithError("no burst end");
      break;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    storedSum += allStored;
    totalSum += seconds;
    if (storedCount() != kFlood) {
      state.SkipWithError("the store does not hold every message");
      break;
    }
    session.logout();
    // A logout from the online state arms the 10 s login retry; the next flood must find us away.
    session.cancelReconnect();
    StackWait::until([&] { return session.stream()->state() == QXmppClient::DisconnectedState; }, kWaitMs);
    serverLetGo(VQXmppAddress::ownFull(kMe, prosody->domain()));
    clearConversation();  // the next run stores into an empty conversation again
  }
  if (state.iterations() > 0) {
    sessionStoredSeconds = storedSum / double(state.iterations());
    sessionBurstEndSeconds = totalSum / double(state.iterations());
  }
}

void BM_BareQXmppOfflineFlood(benchmark::State& state) {
  double sum = 0;
  for (auto _ : state) {
    if (!flood()) {
      state.SkipWithError("the flood did not reach the server");
      break;
    }
    XmppPeer::Options options = XmppPeer::optionsFor(*prosody, kMe, md5(kPassword));
    options.resource = QStringLiteral("floor");
    options.answerReceipts = false;
    XmppPeer bare(options);
    int received = 0;
    QObject::connect(&bare.client(), &QXmppClient::messageReceived, &bare,
                     [&](const QXmppMessage& m) { if (!m.body().isEmpty()) ++received; });
    QElapsedTimer timer;
    timer.start();
    bare.connectToServer();
    if (!StackWait::until([&] { return received >= kFlood; }, kWaitMs)) {
      state.SkipWithError("not every message arrived");
      break;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    sum += seconds;
    bare.disconnectFromServer();
    bare.waitForDisconnected();
    serverLetGo(bare.fullJid());
  }
  if (state.iterations() > 0) floorSeconds = sum / double(state.iterations());
}

BENCHMARK(BM_BareQXmppOfflineFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionOfflineFlood)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  ProsodyFixture server;
  if (!server.start() || !server.registerUser(kMe, md5(kPassword)) || !server.registerUser(kPeer, md5(kPassword))) {
    std::fprintf(stderr, "Prosody: %s\n", qPrintable(server.errorString()));
    return 2;
  }
  prosody = &server;
  XmppPeer peer(server, kPeer, md5(kPassword));
  if (!peer.signIn()) {
    std::fprintf(stderr, "peer: %s\n", qPrintable(peer.errorString()));
    return 2;
  }
  peer.setAnswerReceipts(false);
  sender = &peer;

  VQMemoryCredentialStore credentials;
  VQCredentialStore::setCurrent(&credentials);
  credentials.writeItem(QStringLiteral("myUserPassword"), kPassword);
  VQUserDefaults& defaults = VQUserDefaults::standard();
  defaults.setObject(VQDefaultsKey::myUserId, kMe);
  defaults.setObject(VQXmppSettingsKey::port, server.port());
  defaults.setObject(VQXmppSettingsKey::caCertificates, server.caCertificateFile());
  versionManage::current().setXMPPDomain(server.domain());
  versionManage::current().setXMPPHost(server.host());

  benchmark::RunSpecifiedBenchmarks();

  const double floor = floorSeconds;
  const double client = sessionStoredSeconds;
  const double withBurst = sessionBurstEndSeconds;
  bool ok = true;
  if (floor > 0 && client > 0) {
    const double ratio = client / floor;
    ok = ratio <= 2.0;
    std::printf("\nfloor (bare QXmpp, %d counted)          %8.0f ms\n", kFlood, floor * 1000);
    std::printf("session, all %d stored                  %8.0f ms\n", kFlood, client * 1000);
    std::printf("session, burst end posted                %8.0f ms\n", withBurst * 1000);
    std::printf("all stored / floor                       %8.2f  (limit 2.0)  %s\n", ratio, ok ? "ok" : "TOO SLOW");
    std::printf("burst end / floor                        %8.2f  (3 s quiet period by rule)\n", withBurst / floor);
  }
  benchmark::Shutdown();
  VQCredentialStore::setCurrent(nullptr);
  return ok ? 0 : 1;
}
