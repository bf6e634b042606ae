// The Secret Service side of VQKeychainCredentialStore, built as the module "vqkeychain"
// (VQModule): qtkeychain and libsecret are loaded only when a credential is first read or kept.

#include <QDebug>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include <qt5keychain/keychain.h>

namespace {
// What the store asks for; the values are part of the module's entry point.
enum Kind { kRead = 0, kWrite = 1, kRemove = 2 };
using Done = std::function<void(bool ok, const QString& secret)>;
}  // namespace

// The module's entry point: a C name, so that VQModule finds it by name.
//
// Starts one job and returns at once; done runs on context's thread when the job ends, or with a
// failure when the guard runs out first (a Secret Service that never answers holds nobody up),
// and never once context is gone. qtkeychain runs its jobs one after the other, in order.
extern "C" Q_DECL_EXPORT void vqKeychainStart(int kind, const QString& service, const QString& name,
                                              const QString& secret, int guardMs, QObject* context,
                                              const Done& done) {
  QKeychain::Job* job = nullptr;
  if (kind == kRead) {
    job = new QKeychain::ReadPasswordJob(service);
  } else if (kind == kWrite) {
    auto* write = new QKeychain::WritePasswordJob(service);
    write->setTextData(secret);
    job = write;
  } else {
    job = new QKeychain::DeletePasswordJob(service);
  }
  job->setKey(name);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  // Whichever comes first, the job's end or the guard, answers; the other is ignored.
  auto answer = std::make_shared<Done>(done);
  auto* guard = new QTimer(context);
  guard->setSingleShot(true);
  QObject::connect(job, &QKeychain::Job::finished, guard, [answer, guard, kind, name](QKeychain::Job* ended) {
    guard->deleteLater();
    const Done f = std::exchange(*answer, nullptr);
    if (!f) return;
    const QKeychain::Error error = ended->error();
    if (error != QKeychain::NoError && !(kind == kRead && error == QKeychain::EntryNotFound) && kind != kRemove)
      qWarning().noquote() << "credential store: could not" << (kind == kRead ? "read" : "keep") << name << "-"
                           << ended->errorString();
    const QString text =
        kind == kRead && error == QKeychain::NoError ? static_cast<QKeychain::ReadPasswordJob*>(ended)->textData() : QString();
    f(error == QKeychain::NoError, text);
  });
  // A guard against a Secret Service that never answers, not a timer of the client's design.
  QObject::connect(guard, &QTimer::timeout, guard, [answer, guard] {
    guard->deleteLater();
    if (const Done f = std::exchange(*answer, nullptr)) {
      qWarning().noquote() << "credential store: the Secret Service did not answer";
      f(false, QString());
    }
  });
  guard->start(guardMs);
  job->start();
}
