#include "VQKeychainCredentialStore.h"

#include "VQModule.h"

// qtkeychain lives in the module "vqkeychain" (keychain/VQKeychainJobs.cpp), loaded on first use.
// Without the module nothing is remembered and every call fails, as without a Secret Service.
namespace {
const char* const kModule = "vqkeychain";
}

VQKeychainCredentialStore::VQKeychainCredentialStore(const QString& service, int guardMs)
    : service_(service), guardMs_(guardMs) {}

bool VQKeychainCredentialStore::writeItem(const QString& name, const QString& secret) {
  using Write = bool (*)(const QString&, const QString&, const QString&, int);
  static const Write f = VQModule::resolve<Write>(kModule, "vqKeychainWrite");
  return f && f(service_, name, secret, guardMs_);
}

std::optional<QString> VQKeychainCredentialStore::readItem(const QString& name) {
  using Read = bool (*)(const QString&, const QString&, int, QString*);
  static const Read f = VQModule::resolve<Read>(kModule, "vqKeychainRead");
  QString secret;
  if (f && f(service_, name, guardMs_, &secret)) return secret;
  return std::nullopt;
}

bool VQKeychainCredentialStore::removeItem(const QString& name) {
  using Remove = bool (*)(const QString&, const QString&, int);
  static const Remove f = VQModule::resolve<Remove>(kModule, "vqKeychainRemove");
  return f && f(service_, name, guardMs_);
}
