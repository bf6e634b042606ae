// The OpenSSL side of DESUtil, built as the module "vqcrypto" (VQModule): libcrypto is loaded
// when a message is first enciphered or deciphered, not at launch.

#include <QByteArray>
#include <QDebug>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

#include "VQOneTimeAllocations.h"

namespace {
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherFree {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
}  // namespace

namespace {
bool runOnce(const char* algorithm, bool encipher, const QByteArray& key, const QByteArray& iv,
             const QByteArray& input, QByteArray* result) {
  std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, algorithm, nullptr));
  if (!cipher) return false;
  if (key.size() != EVP_CIPHER_get_key_length(cipher.get()) || iv.size() != EVP_CIPHER_get_iv_length(cipher.get()))
    return false;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
  if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), k, v, encipher ? 1 : 0, nullptr) != 1) return false;
  // One block more than the input holds the output of either direction, padding included.
  QByteArray out(input.size() + EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int written = 0, last = 0;
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                       input.size()) != 1)
    return false;
  if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1) return false;
  out.truncate(written + last);
  *result = out;
  return true;
}
}  // namespace

// The module's entry points: C names, so that VQModule finds them by name.

// Runs one whole CBC/PKCS7 pass; false when any step, the final block (padding) included, fails.
// A failed OpenSSL call leaves its reason on the thread's error queue, which the TLS socket of the
// same thread reads as the cause of its next failure ("wrong final block length" as a read error):
// every failure here takes its reasons off the queue again.
extern "C" Q_DECL_EXPORT bool vqCipherRun(const char* algorithm, bool encipher, const QByteArray& key,
                                          const QByteArray& iv, const QByteArray& input, QByteArray* result) {
  const bool ok = runOnce(algorithm, encipher, key, iv, input, result);
  if (!ok) ERR_clear_error();
  return ok;
}

// Loads OpenSSL's legacy and default providers once; true when single DES can be used.
extern "C" Q_DECL_EXPORT bool vqCipherLoadLegacyProvider() {
  static bool available = false;
  static std::once_flag once;
  std::call_once(once, [] {
    // Loading a provider by hand stops OpenSSL from loading the default one on its own, so both
    // are loaded; they stay loaded for the life of the process.
    const VQOneTimeAllocations kept;
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    available = legacy && standard && des;
    EVP_CIPHER_free(des);
    if (!available) ERR_clear_error();
  });
  return available;
}
