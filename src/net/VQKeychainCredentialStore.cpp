#include "VQKeychainCredentialStore.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <qt5keychain/keychain.h>

VQKeychainCredentialStore::VQKeychainCredentialStore(const QString& service, int guardMs)
    : service_(service), guardMs_(guardMs) {}

void VQKeychainCredentialStore::run(QKeychain::Job* job, std::function<void(QKeychain::Job*)> finished) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  // Whichever comes first, the job's end or the guard, answers; the other is ignored.
  auto answer = std::make_shared<std::function<void(QKeychain::Job*)>>(std::move(finished));
  auto* guard = new QTimer(this);
  guard->setSingleShot(true);
  QObject::connect(job, &QKeychain::Job::finished, this, [answer, guard](QKeychain::Job* ended) {
    guard->deleteLater();
    if (auto f = std::exchange(*answer, nullptr)) f(ended);
  });
  // A guard against a Secret Service that never answers, not a timer of the client's design.
  QObject::connect(guard, &QTimer::timeout, this, [answer, guard] {
    guard->deleteLater();
    if (auto f = std::exchange(*answer, nullptr)) {
      qWarning().noquote() << "credential store: the Secret Service did not answer";
      f(nullptr);
    }
  });
  guard->start(guardMs_);
  job->start();
}

void VQKeychainCredentialStore::write(const QString& name, const QString& secret, WriteDone done) {
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setKey(name);
  job->setTextData(secret);
  run(job, [name, done](QKeychain::Job* j) {
    const bool ok = j && j->error() == QKeychain::NoError;
    if (j && !ok) qWarning().noquote() << "credential store: could not keep" << name << "-" << j->errorString();
    if (done) done(ok);
  });
}

void VQKeychainCredentialStore::read(const QString& name, ReadDone done) {
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(name);
  run(job, [name, done](QKeychain::Job* j) {
    std::optional<QString> secret;
    if (j && j->error() == QKeychain::NoError) {
      secret = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
    } else if (j && j->error() != QKeychain::EntryNotFound) {
      qWarning().noquote() << "credential store: could not read" << name << "-" << j->errorString();
    }
    if (done) done(secret);
  });
}

void VQKeychainCredentialStore::remove(const QString& name, WriteDone done) {
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setKey(name);
  run(job, [done](QKeychain::Job* j) {
    if (done) done(j && j->error() == QKeychain::NoError);
  });
}
