/*
 * Runs the client program as a child process and turns its line protocol into calls that wait.
 * Commands go out through send(); each chunk of standard output passes through read(), which cuts
 * it into lines, to heard(), which sets the flags and id sets that the waiting methods poll. Those
 * waits also end when the process dies, so a crash gives a quick false rather than a full
 * time-out. The ids and the log outlive a restart, while the ready and online flags belong to one
 * run.
 */
#include "FaultClientProcess.h"

#include "ProsodyFixture.h"
#include "StackWait.h"

FaultClientProcess::Setup FaultClientProcess::setupFor(const ProsodyFixture& server, const QString& user,
                                                       const QString& password, const QString& profile, quint16 port) {
  Setup setup;
  setup.user = user;
  setup.password = password;
  setup.domain = server.domain();
  setup.host = server.host();
  setup.caFile = server.caCertificateFile();
  setup.profile = profile;
  setup.port = port;
  return setup;
}

FaultClientProcess::FaultClientProcess(Setup setup) : setup_(std::move(setup)) {}

FaultClientProcess::~FaultClientProcess() {
  if (isRunning()) kill();
}

bool FaultClientProcess::start() {
  process_ = std::make_unique<QProcess>();
  // Standard output carries the answers alone, so log text on standard error can't be mistaken for
  // one.
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Warnings reach the test's output; the session's account of every connection does not.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The variable only has to exist: even an empty value leaves the inherited logging rules alone.
  if (!env.contains(QStringLiteral("VQ_FAULT_VERBOSE")))
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false;*.debug=false"));
  process_->setProcessEnvironment(env);
  QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, process_.get(), [this] { read(); });
  ready_ = false;
  online_ = false;
  pending_.clear();
  process_->start(VQ_FAULT_CLIENT,
                  {"--profile", setup_.profile, "--user", setup_.user, "--password", setup_.password, "--domain",
                   setup_.domain, "--host", setup_.host, "--port", QString::number(setup_.port), "--ca", setup_.caFile,
                   "--ping", QString::number(setup_.pingSeconds), "--time-scale", QString::number(setup_.timeScale)});
  // The wait also ends when the process exits early, so ready_ is what tells success from that.
  return StackWait::until([this] { return ready_ || !isRunning(); }, 30000) && ready_;
}

void FaultClientProcess::kill() {
  if (!process_) return;
  process_->kill();
  process_->waitForFinished(10000);
  // A killed process can't say "offline". Cleared after the wait, since output still arriving
  // during it could set the flag again.
  online_ = false;
}

int FaultClientProcess::quit() {
  if (!isRunning()) return -1;
  send(QStringLiteral("quit"));
  if (!StackWait::until([this] { return !isRunning(); }, 20000)) return -1;
  // The exit code means nothing after a crash, hence -1.
  return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

bool FaultClientProcess::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

void FaultClientProcess::send(const QString& line) {
  if (isRunning()) process_->write((line + QLatin1Char('\n')).toUtf8());
}

bool FaultClientProcess::waitOnline(int timeoutMs) {
  return StackWait::until([this] { return online_ || !isRunning(); }, timeoutMs) && online_;
}

bool FaultClientProcess::waitOffline(int timeoutMs) {
  return StackWait::until([this] { return !online_; }, timeoutMs);
}

bool FaultClientProcess::sendMessage(const QString& peer, const QString& id) {
  send(QStringLiteral("send %1 %2 message %2 from %3").arg(peer, id, setup_.user));
  // stored_ is kept across restarts, so an id used before would count as stored at once: each
  // message needs a new one.
  return StackWait::until([&] { return stored_.contains(id) || !isRunning(); }, 10000) && stored_.contains(id);
}

bool FaultClientProcess::resend(const QString& peer, const QString& id) {
  // Forgets the previous answer, which would otherwise end the wait immediately.
  resendAnswer_.clear();
  send(QStringLiteral("resend %1 %2").arg(peer, id));
  StackWait::until([this] { return !resendAnswer_.isEmpty() || !isRunning(); }, 10000);
  return resendAnswer_ == QLatin1String("resent ") + id;
}

QMultiMap<QString, FaultClientProcess::Row> FaultClientProcess::report(const QString& peer) {
  reportDone_ = false;
  reportRows_.clear();
  send(QStringLiteral("report ") + peer);
  StackWait::until([this] { return reportDone_ || !isRunning(); }, 10000);
  QMultiMap<QString, Row> rows;
  for (const QString& line : reportRows_) {
    const QStringList w = line.split(QLatin1Char(' '));
    // "row m1 100001 -2" becomes key m1 with sender 100001 and state -2; shorter lines are
    // skipped.
    if (w.size() >= 4) rows.insert(w.at(1), Row{w.at(2), w.at(3).toInt()});
  }
  return rows;
}

void FaultClientProcess::read() {
  pending_ += process_->readAllStandardOutput();
  int newline;
  // A chunk may end mid-line; the rest stays in pending_ as bytes, so no UTF-8 character is
  // decoded in halves.
  while ((newline = pending_.indexOf('\n')) >= 0) {
    heard(QString::fromUtf8(pending_.left(newline)));
    pending_.remove(0, newline + 1);
  }
}

void FaultClientProcess::heard(const QString& line) {
  said_ << line;
  const QString word = line.section(QLatin1Char(' '), 0, 0);
  const QString rest = line.section(QLatin1Char(' '), 1);
  if (word == QLatin1String("ready")) ready_ = true;
  else if (word == QLatin1String("online")) online_ = true;
  else if (word == QLatin1String("offline")) online_ = false;
  else if (word == QLatin1String("stored")) stored_.insert(rest);
  else if (word == QLatin1String("delivered")) delivered_.insert(rest);
  else if (word == QLatin1String("failed")) failed_.insert(rest);
  else if (word == QLatin1String("resent") || word == QLatin1String("kept") || word == QLatin1String("unknown"))
    resendAnswer_ = line;
  else if (word == QLatin1String("row")) reportRows_ << line;
  else if (word == QLatin1String("end")) reportDone_ = true;
}
