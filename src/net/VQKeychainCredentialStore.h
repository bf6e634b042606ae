#pragma once
// The credential store over the desktop's Secret Service (qtkeychain). Its plain-text fallback
// stays off: without a working Secret Service nothing is remembered and every call fails.
//
// qtkeychain answers asynchronously; each call here waits for its answer in a local event loop
// that ignores user input, with a guard so that a Secret Service that never answers cannot hold
// the client.

#include <QString>

#include "VQCredentialStore.h"

class VQKeychainCredentialStore : public VQCredentialStore {
 public:
  // service qualifies every item; the client's items live under "vqchat".
  explicit VQKeychainCredentialStore(const QString& service = QStringLiteral("vqchat"), int guardMs = 10000);

  bool writeItem(const QString& name, const QString& secret) override;
  std::optional<QString> readItem(const QString& name) override;
  bool removeItem(const QString& name) override;

 private:
  QString service_;
  int guardMs_;
};
