/*
 * Turns each read, write and remove into one job of a loaded module, passing the kind as a plain
 * number together with the service, the guard time and this object. start() is the single way in,
 * and the three public calls only adapt its result to their own callback type.
 */
#include "VQKeychainCredentialStore.h"

#include <functional>

#include "VQModule.h"

// qtkeychain lives in the module "vqkeychain" (keychain/VQKeychainJobs.cpp), loaded on first use.
// Without the module nothing is remembered and every call fails, as without a Secret Service.
namespace {
const char* const kModule = "vqkeychain";
enum Kind { kRead = 0, kWrite = 1, kRemove = 2 };
using Done = std::function<void(bool ok, const QString& secret)>;
}  // namespace

VQKeychainCredentialStore::VQKeychainCredentialStore(const QString& service, int guardMs)
    : service_(service), guardMs_(guardMs) {}

void VQKeychainCredentialStore::start(int kind, const QString& name, const QString& secret,
                                      std::function<void(bool, const QString&)> done) {
  using Start = void (*)(int, const QString&, const QString&, const QString&, int, QObject*, const Done&);
  // Looked up once per process, so a failed lookup is remembered too; done then runs before
  // start() returns.
  static const Start f = VQModule::resolve<Start>(kModule, "vqKeychainStart");
  if (!f) {
    done(false, QString());
    return;
  }
  f(kind, service_, name, secret, guardMs_, this, done);
}

void VQKeychainCredentialStore::write(const QString& name, const QString& secret, WriteDone done) {
  start(kWrite, name, secret, [done](bool ok, const QString&) {
    if (done) done(ok);
  });
}

void VQKeychainCredentialStore::read(const QString& name, ReadDone done) {
  start(kRead, name, QString(), [done](bool ok, const QString& secret) {
    // A failed read gives no value, which keeps it distinct from a stored secret that is empty.
    if (done) done(ok ? std::optional<QString>(secret) : std::nullopt);
  });
}

void VQKeychainCredentialStore::remove(const QString& name, WriteDone done) {
  start(kRemove, name, QString(), [done](bool ok, const QString&) {
    if (done) done(ok);
  });
}
