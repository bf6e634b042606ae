/*
 * Enciphers text with single or triple DES in CBC mode, carries the result as Base64, derives
 * message keys with MD5 and converts bytes to and from hex. Both ciphers go through runCipher,
 * which calls into a module resolved at run time. The single DES key, the IV and the message key
 * piece come from setting(), which reads the user defaults and falls back on built-in values.
 * Cipher failures reach callers as empty or null strings.
 */
#include "DESUtil.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTextCodec>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "VQModule.h"
#include "VQUserDefaults.h"
#include "md5.h"

namespace {

// OpenSSL lives in the module "vqcrypto" (crypto/VQCipherOpenSSL.cpp), loaded on first use.
const char* const kModule = "vqcrypto";

// Runs one whole CBC/PKCS7 pass; nullopt when any step, the final block (padding) included, fails.
std::optional<QByteArray> runCipher(const char* algorithm, bool encipher, const QByteArray& key,
                                    const QByteArray& iv, const QByteArray& input) {
  using Run = bool (*)(const char*, bool, const QByteArray&, const QByteArray&, const QByteArray&, QByteArray*);
  // Resolved once per process; a failed lookup is kept as well, so every later pass gives nullopt.
  static const Run run = VQModule::resolve<Run>(kModule, "vqCipherRun");
  QByteArray out;
  if (!run || !run(algorithm, encipher, key, iv, input, &out)) return std::nullopt;
  return out;
}

// Strict UTF-8: a byte sequence that is not UTF-8 gives nullopt instead of replacement characters.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
  QTextCodec::ConverterState state;
  const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
  // invalidChars counts malformed bytes, remainingChars a sequence cut short at the end.
  if (state.invalidChars != 0 || state.remainingChars != 0) return std::nullopt;
  return text;
}

// fromBase64 skips characters outside the alphabet, such as line breaks. Text without usable
// characters gives an empty array, which the decrypting methods treat as failure.
QByteArray base64Decode(const QString& text) { return QByteArray::fromBase64(text.toLatin1()); }

QString base64Encode(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

QString setting(const QString& key, const QString& fallback, const QRegularExpression& form) {
  const QString value = VQUserDefaults::standard().stringForKey(key);
  if (value.isNull()) return fallback;
  // A stored empty value is not null, so it gets here, fails the pattern and is replaced by the
  // fallback. The warning names the setting but not its value.
  if (!form.match(value).hasMatch()) {
    qWarning().noquote() << "ignoring malformed cipher setting" << key;
    return fallback;
  }
  return value;
}

std::optional<QByteArray> singleDes(bool encipher, const QByteArray& input) {
  // OpenSSL 3 keeps single DES in its legacy provider, which must be loaded before the cipher is
  // used. Triple DES does not need it.
  if (!DESUtil::loadLegacyProvider()) return std::nullopt;
  return runCipher("DES-CBC", encipher, DESUtil::outgoingKey(), DESUtil::cipherIV(), input);
}

std::optional<QByteArray> tripleDes(bool encipher, const QString& key, const QByteArray& input) {
  const QByteArray keyBytes = key.toUtf8();
  // Triple DES takes three 8-byte keys. The length counts UTF-8 bytes, not characters: eight
  // characters of three bytes each are enough. Longer keys are cut to 24 bytes.
  if (keyBytes.size() < 24) return std::nullopt;
  return runCipher("DES-EDE3-CBC", encipher, keyBytes.left(24), DESUtil::cipherIV(), input);
}

}  // namespace

bool DESUtil::loadLegacyProvider() {
  using Load = bool (*)();
  static const Load load = VQModule::resolve<Load>(kModule, "vqCipherLoadLegacyProvider");
  static std::once_flag once;
  static bool available = false;
  // Loading is tried once, and its outcome and the error message are not repeated on later calls.
  std::call_once(once, [] {
    available = load && load();
    if (!available)
      qCritical().noquote() << "single DES is unavailable: OpenSSL's legacy provider could not be loaded;"
                               " outgoing enciphered messages will have empty content";
  });
  return available;
}

QByteArray DESUtil::outgoingKey() {
  // Printable ASCII without the space: each character becomes one byte, giving the 8 bytes of a
  // DES key.
  static const QRegularExpression form(QStringLiteral("^[\\x21-\\x7e]{8}$"));
  return setting(kOutgoingKeyKey, kDefaultOutgoingKey, form).toLatin1();
}

QByteArray DESUtil::cipherIV() {
  // Sixteen hex digits make 8 bytes, the block size of both ciphers.
  static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{16}$"));
  return QByteArray::fromHex(setting(kIVKey, kDefaultIV, form).toLatin1());
}

QString DESUtil::messageKeyPiece() {
  static const QRegularExpression form(QStringLiteral("^\\S+$"));
  return setting(kMessageKeyPieceKey, kDefaultMessageKeyPiece, form);
}

QString DESUtil::encryptDESStr(const QString& text, const QString& key) {
  if (text.isEmpty() || key.isEmpty()) return QStringLiteral("");
  const auto out = singleDes(true, text.toUtf8());
  return out ? base64Encode(*out) : QStringLiteral("");
}

QString DESUtil::encryptDESStr(const QString& text, const QString& key, const QString&) {
  return encryptDESStr(text, key);
}

// This overload deciphers triple DES and gives a null string on failure. The one with three
// arguments deciphers single DES, the counterpart of encryptDESStr, and gives an empty string.
QString DESUtil::decryptDESStr(const QString& text, const QString& key) { return encrypt(text, 1, key); }

QString DESUtil::decryptDESStr(const QString& text, const QString& key, const QString&) {
  if (text.isEmpty() || key.isEmpty()) return QStringLiteral("");
  const QByteArray input = base64Decode(text);
  if (input.isEmpty()) return QStringLiteral("");
  const auto out = singleDes(false, input);
  if (!out) return QStringLiteral("");
  return strictUtf8(*out).value_or(QStringLiteral(""));
}

// The value 1 deciphers, any other enciphers. Padding fills whole 8-byte blocks, so "abc" becomes
// 8 bytes and then 12 Base64 characters.
QString DESUtil::encrypt(const QString& text, int encryptOrDecrypt, const QString& key) {
  if (encryptOrDecrypt == 1) {
    const QByteArray input = base64Decode(text);
    if (input.isEmpty()) return QString();
    const auto out = tripleDes(false, key, input);
    if (!out) return QString();
    return strictUtf8(*out).value_or(QString());
  }
  const auto out = tripleDes(true, key, text.toUtf8());
  return out ? base64Encode(*out) : QString();
}

QString DESUtil::messageKey(double timeSend, const QString& messageId) {
  // Whole seconds, cut toward zero, written without exponent or separators.
  const bool representable = std::isfinite(timeSend) && std::fabs(timeSend) < 9.0e18;
  // Casting a double outside the qint64 range is undefined, so NaN, infinities and huge values
  // count as 0. A time of 1500000000.9 gives 1500000000.
  const qint64 seconds = representable ? static_cast<qint64>(std::trunc(timeSend)) : 0;
  return md5(messageKeyPiece() + QString::number(seconds) + messageId);
}

QString DESUtil::stringWithHexBytes2(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// Reads two digits per byte: "1F" gives 1 * 16 + 15 = 31. One character that is not a hex digit in
// a pair empties the whole result, while an odd last character is ignored.
QByteArray DESUtil::parseHexToByteArray(const QString& hex) {
  auto nibble = [](QChar c) -> int {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
  };
  QByteArray out;
  out.reserve(hex.size() / 2);
  for (int i = 0; i + 1 < hex.size(); i += 2) {
    const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) return QByteArray();
    out.append(static_cast<char>(high * 16 + low));
  }
  return out;
}
