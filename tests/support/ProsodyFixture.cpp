/*
 * Runs a private Prosody process out of one folder. prepare() fills that folder once with
 * certificates, the plugin and the config; start() then launches the server and, when the port was
 * its own choice, tries others if that one is taken. launch() learns the outcome from the process
 * state, the log file and a test connection. registerUser() uses the same folder and config
 * through prosodyctl, so it needs no running server. Failures leave their text in error_.
 */
#include "ProsodyFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include "StackWait.h"

#include "StackTemp.h"
#include "TestCertificates.h"

// Q_INIT_RESOURCE may not stand inside a namespace.
static void initStackResources() { Q_INIT_RESOURCE(StackResources); }

namespace {
// Applies twice in launch(): to the process starting, and then to its port coming up.
constexpr int kStartTimeoutMs = 15000;
constexpr int kSettleMs = 500;
constexpr int kStopGraceMs = 3000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kPortAttempts = 5;

QString luaString(const QString& text) {
  QString escaped = text;
  // Backslashes go first; otherwise those added before quotes would be doubled and the quote would
  // end the Lua string early. The text a"b becomes "a\"b".
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QByteArray readResource(const QString& name) {
  initStackResources();
  QFile file(QStringLiteral(":/vqstack/prosody/") + name);
  // Empty when the resource cannot be opened; both callers treat empty content as a failure.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Connections to the port that the client has closed and the server not yet (TCP CLOSE_WAIT).
int closingConnections(quint16 port) {
  int count = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile file{QString::fromLatin1(table)};
    // Where a table does not exist it adds nothing, so stop() then has nothing to wait for.
    if (!file.open(QIODevice::ReadOnly)) continue;
    file.readLine();  // the heading
    while (!file.atEnd()) {
      const QList<QByteArray> columns = file.readLine().simplified().split(' ');
      if (columns.size() < 4 || columns.at(3) != "08") continue;
      const QByteArray local = columns.at(1);
      // The port is the hexadecimal part after the last colon: "0100007F:1466" means port 5222.
      if (local.mid(local.lastIndexOf(':') + 1).toUInt(nullptr, 16) == port) ++count;
    }
  }
  return count;
}

quint16 freeLoopbackPort() {
  QTcpServer probe;
  // The probe releases the port on return, so the number is only likely to be free, not reserved.
  // 0 means that no port could be had.
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
}  // namespace

ProsodyFixture::ProsodyFixture() : ProsodyFixture(Options()) {}

ProsodyFixture::ProsodyFixture(Options options) : options_(std::move(options)) {
  if (options_.certificateNames.isEmpty()) options_.certificateNames << options_.host;
  // The variable can only turn the debug log on; it does not override a true option with false.
  if (qEnvironmentVariableIntValue("VQ_PROSODY_DEBUG") != 0) options_.debugLog = true;
}

// The body runs before the members are destroyed, so the server has ended before a temporary
// folder goes away.
ProsodyFixture::~ProsodyFixture() { stop(); }

// This path and the certificate and log paths hang on folder_, which is empty until prepare() has
// run through start() or registerUser().
QString ProsodyFixture::configFile() const { return folder_ + QStringLiteral("/prosody.cfg.lua"); }

QString ProsodyFixture::caCertificateFile() const { return TestCertificates(folder_ + "/certs").caCertificateFile(); }

QList<QSslCertificate> ProsodyFixture::caCertificates() const {
  return TestCertificates(folder_ + QStringLiteral("/certs")).caCertificates();
}

QString ProsodyFixture::logText() const {
  QFile log(folder_ + QStringLiteral("/prosody.log"));
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString ProsodyFixture::logTail() const { return logText().right(2000); }

// Only a full success sets prepared_, so a failed attempt is repeated by the next call. Afterwards
// the folder and certificates stay the same across restarts.
bool ProsodyFixture::prepare() {
  if (prepared_) return true;
  if (options_.folder.isEmpty()) {
    tempDir_ = StackTemp::newDir(QStringLiteral("prosody"));
    if (!tempDir_->isValid()) {
      error_ = QStringLiteral("no temporary folder: ") + tempDir_->errorString();
      return false;
    }
    folder_ = tempDir_->path();
  } else {
    folder_ = QDir(options_.folder).absolutePath();
  }
  for (const char* sub : {"data", "certs", "plugins"}) {
    if (!QDir().mkpath(folder_ + QLatin1Char('/') + QLatin1String(sub))) {
      error_ = QStringLiteral("cannot make ") + folder_ + QLatin1Char('/') + QLatin1String(sub);
      return false;
    }
  }
  TestCertificates certificates(folder_ + QStringLiteral("/certs"));
  // In a folder given by the caller, certificates from an earlier run are kept if they still suit
  // the names.
  if (!certificates.usable(options_.certificateNames) && !certificates.make(options_.certificateNames)) {
    error_ = certificates.errorString();
    return false;
  }
  QFile module(folder_ + QStringLiteral("/plugins/mod_vq_muc_receipts.lua"));
  if (!module.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      module.write(readResource(QStringLiteral("mod_vq_muc_receipts.lua"))) <= 0) {
    error_ = QStringLiteral("cannot write the room receipt module");
    return false;
  }
  port_ = options_.port;
  prepared_ = writeConfig();
  return prepared_;
}

bool ProsodyFixture::writeConfig() {
  // A port already chosen is kept; start() sets port_ to 0 to ask for another.
  if (port_ == 0) port_ = freeLoopbackPort();
  QString config = QString::fromUtf8(readResource(QStringLiteral("prosody.cfg.lua.in")));
  if (config.isEmpty() || port_ == 0) {
    error_ = QStringLiteral("no config template or no free port");
    return false;
  }
  const TestCertificates certificates(folder_ + QStringLiteral("/certs"));
  // Each path placeholder is replaced together with its tail, so that the whole path lands inside
  // one quoted Lua string. The log level and port go in without quotes.
  config.replace(QStringLiteral("%{FOLDER}/prosody.pid"), luaString(folder_ + QStringLiteral("/prosody.pid")))
      .replace(QStringLiteral("%{FOLDER}/data"), luaString(folder_ + QStringLiteral("/data")))
      .replace(QStringLiteral("%{FOLDER}/certs"), luaString(folder_ + QStringLiteral("/certs")))
      .replace(QStringLiteral("%{FOLDER}/plugins"), luaString(folder_ + QStringLiteral("/plugins")))
      .replace(QStringLiteral("%{FOLDER}/prosody.log"), luaString(folder_ + QStringLiteral("/prosody.log")))
      .replace(QStringLiteral("%{LOG_LEVEL}"), options_.debugLog ? QStringLiteral("debug") : QStringLiteral("info"))
      .replace(QStringLiteral("%{C2S_PORT}"), QString::number(port_))
      .replace(QStringLiteral("%{SERVER_CERT}"), luaString(certificates.serverCertificateFile()))
      .replace(QStringLiteral("%{SERVER_KEY}"), luaString(certificates.serverKeyFile()))
      .replace(QStringLiteral("%{MUC_DOMAIN}"), luaString(mucDomain()))
      .replace(QStringLiteral("%{DOMAIN}"), luaString(options_.domain));
  QFile file(configFile());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
    error_ = QStringLiteral("cannot write ") + configFile();
    return false;
  }
  return true;
}

bool ProsodyFixture::start() {
  error_.clear();
  if (isRunning()) return true;
  if (!prepare()) return false;
  // A free port may be taken by a parallel test between our probe and Prosody's bind: try another.
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    if (launch()) return true;
    // A port fixed by the options is not exchanged, since the caller counts on it. The retry
    // depends on the words "in use" that launch() puts into error_, so change both together.
    if (options_.port != 0 || !error_.contains(QStringLiteral("in use"))) return false;
    port_ = 0;
    if (!writeConfig()) return false;
  }
  return false;
}

bool ProsodyFixture::launch() {
  // The log may hold lines of an earlier run in the same folder; only text after this point says
  // anything about the new process.
  const qint64 logStart = logText().size();
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setWorkingDirectory(folder_);
  // -F keeps Prosody in the foreground, so process_ and pid_ refer to the server itself and stop()
  // signals the right process.
  process_->start(QStringLiteral("prosody"), {QStringLiteral("--config"), configFile(), QStringLiteral("-F")});
  if (!process_->waitForStarted(kStartTimeoutMs)) {
    error_ = QStringLiteral("prosody did not start: ") + process_->errorString();
    process_.reset();
    return false;
  }
  pid_ = process_->processId();

  const QString activated = QStringLiteral("Activated service 'c2s' on [127.0.0.1]:%1").arg(port_);
  // Still Waiting after the loop means that the time ran out.
  enum { Waiting, Up, PortTaken, Died } state = Waiting;
  const bool done = StackWait::until(
      [&] {
        // Checked first, so a server that ends early is reported at once instead of after the full
        // timeout.
        if (process_->state() == QProcess::NotRunning) {
          state = Died;
          return true;
        }
        const QString log = logText().mid(int(logStart));
        // A failed bind is taken from the log, without waiting for the process to end.
        if (log.contains(QStringLiteral("Failed to open server port"))) {
          state = PortTaken;
          return true;
        }
        if (!log.contains(activated)) return false;
        // The log line alone is not enough: the port must also accept a connection.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (!probe.waitForConnected(200)) return false;
        state = Up;
        return true;
      },
      kStartTimeoutMs);
  if (done && state == Up) return true;

  // Read before stop(), which destroys process_ and its unread output.
  const QString output = QString::fromLocal8Bit(process_->readAll());
  stop();
  if (state == PortTaken) {
    error_ = QStringLiteral("port %1 in use").arg(port_);
  } else {
    // The last three texts go in with one arg() call, so a percent sign in the server's output is
    // not taken for a placeholder.
    error_ = QStringLiteral("prosody did not come up on port %1 (%2)\n%3\n%4")
                 .arg(port_)
                 .arg(state == Died ? QStringLiteral("it ended") : QStringLiteral("timed out"), output, logTail());
  }
  return false;
}

void ProsodyFixture::stop() {
  // Makes a second stop(), or the destructor after one, do nothing.
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    // On SIGTERM Prosody closes every session with a "system-shutdown" stream error, waits for the
    // sessions to close and only then saves its rooms (with their history). A session whose client
    // has just closed would hold that wait for a second: let Prosody see those closes first.
    StackWait::until([this] { return closingConnections(port_) == 0; }, kSettleMs);
    process_->terminate();
    // Events are processed meanwhile so that clients in this process answer the shutdown.
    if (!StackWait::until([this] { return process_->state() == QProcess::NotRunning; }, kStopGraceMs)) {
      process_->kill();
      process_->waitForFinished(kStopTimeoutMs);
    }
  }
  // pid_ and port_ stay, so a later start() first tries the same port.
  process_.reset();
}

bool ProsodyFixture::isRunning() const { return process_ && process_->state() == QProcess::Running; }

bool ProsodyFixture::registerUser(const QString& user, const QString& password) {
  error_.clear();
  if (!prepare()) return false;
  QProcess ctl;
  ctl.setProcessChannelMode(QProcess::MergedChannels);
  ctl.setWorkingDirectory(folder_);
  ctl.start(QStringLiteral("prosodyctl"),
            {QStringLiteral("--config"), configFile(), QStringLiteral("register"), user, options_.domain, password});
  // waitForFinished() also fails when prosodyctl could not be started, so a missing program ends
  // up here too.
  if (!ctl.waitForFinished(30000) || ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0) {
    error_ = QStringLiteral("prosodyctl register %1 failed: %2").arg(user, QString::fromLocal8Bit(ctl.readAll()));
    return false;
  }
  return true;
}
