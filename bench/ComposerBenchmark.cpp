// The composer against the local service stack (Prosody and the fake API in their own process,
// tools/vqchat-services): 1,000 texts sent from the composer into an open conversation (the main
// thread's time for the 1,000th against the 10th), and a 500 MB file dropped on the composer:
// the peak resident memory it adds over the idle client and its throughput against a bare
// QNetworkAccessManager upload of the same file to the same server.
//
// Run from the build folder (it starts ../tools/vqchat-services beside its own folder).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include "BenchEnvironment.h"
#include "VQChatViewController.h"
#include "VQCredentialStore.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQServerResult.h"
#include "VQSessionControl.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
constexpr qint64 kBigFile = 500ll * 1024 * 1024;
// The benchmarks are registered before main starts but their bodies run only at
// RunSpecifiedBenchmarks, so main fills these three first: the upload root ending in a slash, the
// path of the big file, and the pane with its conversation open.
QString uploadBase;
QString bigFile;
VQChatViewController* pane = nullptr;

// Runs the event loop until done() holds; unlike QTest::qWaitFor it never sleeps between events,
// so a transfer runs at the speed of the loop.
void runUntil(const std::function<bool()>& done) {
  // The timer looks at done() every 2 ms while exec() handles sockets and timers as they come up.
  // The check before exec() returns at once when the condition already holds. There is no time
  // limit, so done() must come true through events of this thread.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(2);
  if (!done()) loop.exec();
}

// The field is passed with its colon. For "VmRSS:", a line "VmRSS:   20480 kB" loses the name, is
// trimmed to "20480 kB" and gives 20480. An unreadable file or an absent field gives 0.
long statusKiB(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(strlen(field))).trimmed().split(' ').value(0).toLong();
  return 0;
}
// Starts a new peak: the kernel's high-water mark is set back to the current size.
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Receives the answer to the sign-in. It keeps the user object that was sent, since doLoginOK
// needs it together with the answer, and main polls the two flags.
class Receiver : public QObject, public VQServerResult {
 public:
  void didServerResultSucces(VQConnection* task, const QJsonObject* dict, const QJsonArray*) override {
    if (task->action() == QLatin1String("user/login") && dict) {
      // The sign-in is applied before done is set, so whoever sees done finds doLoginOK already
      // finished.
      VQServer::current().doLoginOK(*dict, user);
      done = true;
    }
  }
  int didServerResultFailed(VQConnection*, const QJsonObject*) override {
    failed = true;
    return 0;
  }
  VQUserPtr user;
  bool done = false, failed = false;
};

// Only sendIt() is timed; filling the text box and running events stay outside the clock. Each
// figure is the mean of ten sends, 10 to 19 and 990 to 999, each adding a tenth of its time. The
// sums aren't divided by the iteration count, which holds because the benchmark is fixed at one
// iteration.
void BM_SendTextsFromTheComposer(benchmark::State& state) {
  double early = 0, late = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      pane->textView()->setPlainText(QStringLiteral("text %1").arg(i));
      QElapsedTimer t;
      t.start();
      pane->sendIt();
      const double us = t.nsecsElapsed() / 1000.0;
      if (i >= 10 && i < 20) early += us / 10;
      if (i >= 990) late += us / 10;
      // Queued work gets a turn after sends 0, 50, 100 and so on up to 950, so neither measured
      // group has an event run between its sends.
      if (i % 50 == 0) QCoreApplication::processEvents();
    }
  }
  state.counters["us_10th"] = early;
  state.counters["us_1000th"] = late;
  state.counters["ratio"] = late / early;
}
BENCHMARK(BM_SendTextsFromTheComposer)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DropA500MBFile(benchmark::State& state) {
  for (auto _ : state) {
    QCoreApplication::processEvents();
    // The resident size is read before the peak is reset, so the later peak minus this value is
    // what the transfer added.
    const long idle = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    pane->receivedFileUrl(QUrl::fromLocalFile(bigFile));
    // The wait ends as soon as the count is zero, so it relies on receivedFileUrl having counted
    // the upload by the time it returns.
    runUntil([] { return pane->uploadsInFlight() == 0; });
    const double seconds = t.nsecsElapsed() / 1e9;
    state.counters["peak_growth_MiB"] = (statusKiB("VmHWM:") - idle) / 1024.0;
    // Bytes become MiB before the division: 500 MiB in 4 seconds gives 125.
    state.counters["MiB_per_s"] = kBigFile / 1048576.0 / seconds;
  }
}
BENCHMARK(BM_DropA500MBFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareUploadOfTheSameFile(benchmark::State& state) {
  QNetworkAccessManager network;
  for (auto _ : state) {
    const long idle = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"big.bin\"");
    // The part doesn't own its body device, so the file is made a child of the multipart, which
    // later becomes a child of the reply. All of it then lives through the transfer and goes with
    // the reply.
    auto* file = new QFile(bigFile, multi);
    file->open(QIODevice::ReadOnly);
    part.setBodyDevice(file);
    multi->append(part);
    QNetworkReply* reply = network.post(QNetworkRequest(QUrl(uploadBase + QStringLiteral("UploadServlet"))), multi);
    multi->setParent(reply);
    runUntil([reply] { return reply->isFinished(); });
    const double seconds = t.nsecsElapsed() / 1e9;
    state.counters["peak_growth_MiB"] = (statusKiB("VmHWM:") - idle) / 1024.0;
    state.counters["MiB_per_s"] = kBigFile / 1048576.0 / seconds;
    reply->deleteLater();
  }
}
BENCHMARK(BM_BareUploadOfTheSameFile)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  const QString info = dir.filePath(QStringLiteral("services.json"));
  QProcess services;
  services.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/vqchat-services"),
                 {QStringLiteral("--info"), info});
  // The info file is the sign that the services are up; an empty one doesn't count yet.
  if (!QTest::qWaitFor([&] { return QFile::exists(info) && QFileInfo(info).size() > 0; }, 30000)) {
    std::fprintf(stderr, "vqchat-services did not start\n");
    return 2;
  }
  // A size above zero shows only that writing has begun, so a short pause comes before parsing.
  QTest::qWait(200);
  QFile infoFile(info);
  infoFile.open(QIODevice::ReadOnly);
  const QJsonObject stack = QJsonDocument::fromJson(infoFile.readAll()).object();
  const QString api = stack.value(QStringLiteral("apiUrl")).toString();
  // Dropping four characters keeps the slash before "api/", so "upload/" and "media/" can be
  // appended directly.
  const QString base = api.left(api.size() - 4);  // without "api/"
  uploadBase = base + QStringLiteral("upload/");
  versionManage& config = versionManage::current();
  config.setApiUrl(api);
  config.setUploadUrl(uploadBase);
  config.setDownloadUrl(base + QStringLiteral("media/"));
  config.setDownloadAvatarUrl(base + QStringLiteral("media/"));
  config.setXMPPDomain(stack.value(QStringLiteral("xmppDomain")).toString());
  config.setXMPPHost(stack.value(QStringLiteral("xmppHost")).toString());
  VQUserDefaults& defaults = VQUserDefaults::standard();
  defaults.setObject(VQXmppSettingsKey::port, stack.value(QStringLiteral("xmppPort")).toInt());
  defaults.setObject(VQXmppSettingsKey::caCertificates, stack.value(QStringLiteral("caCertificate")).toString());
  // Handed over by address, so it must outlive the session's use of it; it lasts until main
  // returns.
  VQMemoryCredentialStore credentials;
  VQCredentialStore::setCurrent(&credentials);
  VQSessionControl::setProvider([]() -> VQSessionControl* { return &VQXMPP::sharedInstance(); });

  // Signs in as the first demo account, as the sign-in screen does; the session follows.
  const QJsonObject alice = stack.value(QStringLiteral("accounts")).toArray().at(0).toObject();
  const QJsonObject bob = stack.value(QStringLiteral("accounts")).toArray().at(1).toObject();
  Receiver receiver;
  receiver.user = std::make_shared<VQUserObject>();
  receiver.user->telephone = alice.value(QStringLiteral("telephone")).toString();
  receiver.user->password = alice.value(QStringLiteral("password")).toString();
  VQServer::current().login(receiver.user, &receiver);
  // The first wait ends on either outcome, so a refused sign-in doesn't use up its 20 seconds. The
  // session is waited for only after a successful one.
  if (!QTest::qWaitFor([&] { return receiver.done || receiver.failed; }, 20000) || receiver.failed ||
      !QTest::qWaitFor([] { return VQXMPP::sharedInstance().isLogined() == VQLoginStateOnline; }, 20000)) {
    std::fprintf(stderr, "sign-in failed\n");
    return 2;
  }

  VQChatViewController chat;
  chat.resize(700, 800);
  chat.show();
  chat.view();
  pane = &chat;
  auto row = std::make_shared<VQUserObject>();
  row->userId = QString::number(bob.value(QStringLiteral("userId")).toInt());
  row->userNickname = bob.value(QStringLiteral("nickname")).toString();
  row->roomFlag = 0;
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                             VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, row), false));
  // The row above sets no status, so the 2 has to arrive with the profile answer.
  if (!QTest::qWaitFor([&] { return chat.friendStatus() == 2; }, 10000)) {
    std::fprintf(stderr, "the profile answer did not come\n");
    return 2;
  }

  bigFile = dir.filePath(QStringLiteral("big.bin"));
  {
    // The inner scope closes the file, flushing it, before a benchmark opens it by name. 125
    // chunks of 4 MiB make exactly kBigFile, the size the throughput figures assume.
    QFile f(bigFile);
    f.open(QIODevice::WriteOnly);
    const QByteArray chunk(4 * 1024 * 1024, 'v');
    for (qint64 written = 0; written < kBigFile; written += chunk.size()) f.write(chunk);
  }

  benchmark::RunSpecifiedBenchmarks();
  services.terminate();
  services.waitForFinished(5000);
  return 0;
}
