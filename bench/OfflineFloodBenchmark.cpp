// The offline flood: a peer sends 1,000 and then 5,000 one-to-one texts while our user is offline;
// the session signs in, and the clock runs until every one of them is stored and announced (the
// session's own handler has run for the last one) and until the burst end ("xmppAllMsgNotifaction")
// is posted. Two floors in the same run, from the same Prosody: a bare QXmpp client on the same
// stream parser, and slixmpp (bench/slixmpp_flood_floor.py), each only counting the messages.
//
// The burst end comes, by rule, 3 s after the last held-back message, so that figure holds those
// 3 s however fast the client stores. Printed after the figures (medians of the iterations):
//   session 5,000 stored / slixmpp 5,000      <= 2
//   session 5,000 stored / session 1,000      <= 6
// Any failed iteration (a message or the burst end that does not come, a store that misses a
// message) is printed and makes the program exit non-zero, as does a missed target. The time
// Google Benchmark reports per iteration is the session's "stored"; the table has them all.
//
// Runs its own Prosody on loopback and a temporary data folder; never touches the user's own.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmppClient.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchEnvironment.h"
#include "ProsodyFixture.h"
#include "StackWait.h"
#include "VQClock.h"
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
constexpr int kWaitMs = 120000;
const QString kMe = QStringLiteral("10001");
const QString kPeer = QStringLiteral("10002");
const QString kPassword = QStringLiteral("secret");

ProsodyFixture* prosody = nullptr;
XmppPeer* sender = nullptr;
int floodNumber = 0;

// Seconds of every successful iteration, by figure and flood size; and every failure.
std::map<std::string, std::map<int, std::vector<double>>> figures;
std::vector<std::string> failures;

void fail(benchmark::State& state, const char* who, const std::string& what) {
  const std::string line = std::string(who) + " " + std::to_string(state.range(0)) + ": " + what;
  std::fprintf(stderr, "FAILED %s\n", line.c_str());
  failures.push_back(line);
  state.SkipWithError(what.c_str());
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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

// The peer's `count` texts, left in the server's offline storage for kMe.
bool flood(int count) {
  const QString to = kMe + QLatin1Char('@') + prosody->domain();
  ++floodNumber;
  sender->clearReceived();
  for (int i = 0; i < count; ++i) {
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

bool runSession(benchmark::State& state, int count) {
  VQXMPP& session = VQXMPP::sharedInstance();
  QObject observer;
  int received = 0;
  bool burstEnded = false;
  // Connected after the session's own handler, which stores and announces before this one runs.
  QObject::connect(session.stream(), &QXmppClient::messageReceived, &observer,
                   [&](const QXmppMessage& m) { if (!m.body().isEmpty()) ++received; });
  VQNotificationCenter::defaultCenter().addObserver(&observer, VQNote::xmppAllMsgNotifaction,
                                                    [&](const VQNotification&) { burstEnded = true; });
  // Signs out and waits until the server has let the session go, so the next flood is stored
  // offline; after a failure too, so that one failure does not spoil the next benchmark.
  auto signOut = [&] {
    session.logout();
    // A logout from the online state arms the 10 s login retry; the next flood must find us away.
    session.cancelReconnect();
    StackWait::until([&] { return session.stream()->state() == QXmppClient::DisconnectedState; }, kWaitMs);
    serverLetGo(VQXmppAddress::ownFull(kMe, prosody->domain()));
    clearConversation();  // the next run stores into an empty conversation again
  };
  if (!flood(count)) {
    fail(state, "session", "the flood did not reach the server");
    return false;
  }
  received = 0;
  burstEnded = false;
  QElapsedTimer timer;
  timer.start();
  session.login();
  if (!StackWait::until([&] { return received >= count; }, kWaitMs)) {
    const bool answers = !pingAnswer(VQXmppAddress::ownFull(kMe, prosody->domain()),
                                     QStringLiteral("stalled-%1").arg(floodNumber), 10000).isEmpty();
    fail(state, "session", QStringLiteral("%1 of %2 messages arrived, login state %3, %4")
                    .arg(received).arg(count).arg(session.isLogined())
                    .arg(answers ? QStringLiteral("answers a ping") : QStringLiteral("answers no ping"))
                    .toStdString());
    signOut();
    return false;
  }
  const double allStored = timer.nsecsElapsed() / 1e9;
  if (!StackWait::until([&] { return burstEnded; }, kWaitMs)) {
    fail(state, "session", QStringLiteral("no burst end: newMsgCount %1, %2 s since the last held-back message")
                    .arg(session.newMsgCount())
                    .arg(VQClock::nowSeconds() - session.lastNewMsgTime(), 0, 'f', 3)
                    .toStdString());
    signOut();
    return false;
  }
  const double withBurstEnd = timer.nsecsElapsed() / 1e9;
  const int stored = storedCount();
  if (stored != count) {
    fail(state, "session", QStringLiteral("the store holds %1 of %2 messages").arg(stored).arg(count).toStdString());
    signOut();
    return false;
  }
  figures["session stored"][count].push_back(allStored);
  figures["session burst end"][count].push_back(withBurstEnd);
  signOut();
  return true;
}

bool runBare(benchmark::State& state, int count) {
  if (!flood(count)) {
    fail(state, "bare QXmpp", "the flood did not reach the server");
    return false;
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
  if (!StackWait::until([&] { return received >= count; }, kWaitMs)) {
    fail(state, "bare QXmpp", QStringLiteral("%1 of %2 messages arrived").arg(received).arg(count).toStdString());
    return false;
  }
  const double seconds = timer.nsecsElapsed() / 1e9;
  figures["bare QXmpp"][count].push_back(seconds);
  bare.disconnectFromServer();
  bare.waitForDisconnected();
  serverLetGo(bare.fullJid());
  return true;
}

// slixmpp in its own process; it reports the seconds from its connection start to the last message.
bool runSlixmpp(benchmark::State& state, int count) {
  const QString jid = VQXmppAddress::ownFull(kMe, prosody->domain()).section(QLatin1Char('/'), 0, 0) +
                      QStringLiteral("/slixmpp");
  if (!flood(count)) {
    fail(state, "slixmpp", "the flood did not reach the server");
    return false;
  }
  QProcess floor;
  floor.setProcessChannelMode(QProcess::SeparateChannels);
  floor.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(VQ_BENCH_DIR "/slixmpp_flood_floor.py"), jid, md5(kPassword), prosody->address(),
               QString::number(prosody->port()), prosody->caCertificateFile(), QString::number(count),
               QString::number(kWaitMs / 1000)});
  StackWait::until([&] { return floor.state() == QProcess::NotRunning; }, kWaitMs + 10000);
  const QString out = QString::fromUtf8(floor.readAllStandardOutput()).trimmed();
  bool ok = false;
  const double seconds = out.toDouble(&ok);
  if (floor.exitStatus() != QProcess::NormalExit || floor.exitCode() != 0 || !ok) {
    fail(state, "slixmpp", QStringLiteral("slixmpp: %1 %2").arg(out, QString::fromUtf8(floor.readAllStandardError()).right(400))
                    .toStdString());
    return false;
  }
  figures["slixmpp"][count].push_back(seconds);
  serverLetGo(jid);
  return true;
}

// Prosody slows down over a run of many floods, so the three receivers take turns within each
// iteration, each round starting with the next one: none of them always meets the freshest server.
void BM_OfflineFlood(benchmark::State& state) {
  const int count = int(state.range(0));
  int round = 0;
  for (auto _ : state) {
    bool ok = true;
    for (int turn = 0; turn < 3 && ok; ++turn) {
      switch ((round + turn) % 3) {
        case 0: ok = runSlixmpp(state, count); break;
        case 1: ok = runBare(state, count); break;
        default: ok = runSession(state, count); break;
      }
    }
    if (!ok) break;
    state.SetIterationTime(figures["session stored"][count].back());
    ++round;
  }
}
BENCHMARK(BM_OfflineFlood)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  // slixmpp checks the certificate against the XMPP domain, the client against the host name.
  ProsodyFixture::Options options;
  options.certificateNames = QStringList{options.host, options.domain};
  ProsodyFixture server(options);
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

  auto at = [](const char* figure, int count) { return median(figures[figure][count]); };
  std::printf("\nmedians, seconds                 1,000      5,000\n");
  for (const char* figure : {"slixmpp", "bare QXmpp", "session stored", "session burst end"})
    std::printf("%-24s %10.3f %10.3f\n", figure, at(figure, 1000), at(figure, 5000));
  bool ok = failures.empty();
  const double slix = at("slixmpp", 5000), stored = at("session stored", 5000), small = at("session stored", 1000);
  if (slix > 0 && stored > 0 && small > 0) {
    const double vsFloor = stored / slix, growth = stored / small;
    std::printf("session 5,000 stored / slixmpp 5,000     %6.2f  (limit 2.0)  %s\n", vsFloor, vsFloor <= 2.0 ? "ok" : "TOO SLOW");
    std::printf("session 5,000 / session 1,000            %6.2f  (limit 6.0)  %s\n", growth, growth <= 6.0 ? "ok" : "TOO SLOW");
    std::printf("session 5,000 stored / bare QXmpp 5,000  %6.2f\n", stored / at("bare QXmpp", 5000));
    ok = ok && vsFloor <= 2.0 && growth <= 6.0;
  } else {
    ok = false;
  }
  for (const std::string& f : failures) std::printf("FAILED %s\n", f.c_str());
  std::printf("%s\n", failures.empty() ? (ok ? "all iterations ran; targets met" : "all iterations ran; a target is missed")
                                       : "an iteration failed");
  benchmark::Shutdown();
  VQCredentialStore::setCurrent(nullptr);
  return ok ? 0 : 1;
}
