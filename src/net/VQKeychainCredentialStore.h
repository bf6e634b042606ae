#pragma once
// The credential store over the desktop's Secret Service (qtkeychain). Its plain-text fallback
// stays off: without a working Secret Service nothing is remembered and every call fails.
//
// qtkeychain answers asynchronously and so does this store: each call starts a job and returns;
// its callback runs on the main thread when the job ends, or with a failure when the guard runs
// out first, so that a Secret Service that never answers cannot hold anybody up. Jobs run in the
// order they were started.

#include <QObject>
#include <QString>

#include <functional>

#include "VQCredentialStore.h"

class VQKeychainCredentialStore : public QObject, public VQCredentialStore {
  Q_OBJECT
 public:
  // service qualifies every item; the client's items live under "vqchat".
  explicit VQKeychainCredentialStore(const QString& service = QStringLiteral("vqchat"), int guardMs = 10000);

  void read(const QString& name, ReadDone done) override;
  void write(const QString& name, const QString& secret, WriteDone done = {}) override;
  void remove(const QString& name, WriteDone done = {}) override;

 private:
  // Starts one job of the module; done runs once, with the result, or a failure without the module.
  void start(int kind, const QString& name, const QString& secret, std::function<void(bool, const QString&)> done);

  QString service_;
  int guardMs_;
};
