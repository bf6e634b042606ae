// The Secret Service side of VQKeychainCredentialStore, built as the module "vqkeychain"
// (VQModule): qtkeychain and libsecret are loaded only when a credential is first read or kept.

#include <QString>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {
// Runs the job and waits for its end. read sees the finished job; false when the guard ran out
// first (the job then deletes itself whenever it ends).
template <typename JobT, typename Read>
bool runJob(JobT* job, int guardMs, Read read) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  QEventLoop loop;
  bool done = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  // A guard against a Secret Service that never answers, not a timer of the client's design:
  // it belongs to this local loop only.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  job->start();
  guard.start(guardMs);
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!done) {
    QObject::disconnect(job, nullptr, &loop, nullptr);
    job->setAutoDelete(true);
    qWarning().noquote() << "credential store: the Secret Service did not answer";
    return false;
  }
  const bool ok = read(*job);
  delete job;
  return ok;
}
}  // namespace

// The module's entry points: C names, so that VQModule finds them by name.
extern "C" Q_DECL_EXPORT bool vqKeychainWrite(const QString& service, const QString& name, const QString& secret,
                                              int guardMs) {
  auto* job = new QKeychain::WritePasswordJob(service);
  job->setKey(name);
  job->setTextData(secret);
  return runJob(job, guardMs, [&](QKeychain::WritePasswordJob& j) {
    if (j.error() == QKeychain::NoError) return true;
    qWarning().noquote() << "credential store: could not keep" << name << "-" << j.errorString();
    return false;
  });
}

// True with *secret set when the item is there.
extern "C" Q_DECL_EXPORT bool vqKeychainRead(const QString& service, const QString& name, int guardMs, QString* secret) {
  auto* job = new QKeychain::ReadPasswordJob(service);
  job->setKey(name);
  return runJob(job, guardMs, [&](QKeychain::ReadPasswordJob& j) {
    if (j.error() == QKeychain::NoError) {
      *secret = j.textData();
      return true;
    }
    if (j.error() != QKeychain::EntryNotFound)
      qWarning().noquote() << "credential store: could not read" << name << "-" << j.errorString();
    return false;
  });
}

extern "C" Q_DECL_EXPORT bool vqKeychainRemove(const QString& service, const QString& name, int guardMs) {
  auto* job = new QKeychain::DeletePasswordJob(service);
  job->setKey(name);
  return runJob(job, guardMs, [](QKeychain::DeletePasswordJob& j) { return j.error() == QKeychain::NoError; });
}
