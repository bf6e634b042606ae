#pragma once
// The content cipher of chat messages. The two directions are different algorithms and are not
// inverses of each other; both must match the other clients of the service:
//  - outgoing (encryptDESStr(text, key)): single DES, CBC, PKCS7, with the fixed outgoing key;
//  - incoming (decryptDESStr(text, key)): Triple DES (three keys), CBC, PKCS7, with a key made
//    for each message (messageKey()).
// Cipher text travels as standard base64; plain text is UTF-8. Nothing here raises: a failure is
// an empty result.
//
// The three fixed values are user defaults, so a deployment can follow the service without a new
// build; an absent or malformed setting falls back to the built-in value:
//   "DESUtilOutgoingKey"      8 ASCII characters, the 8-byte DES key       default "50917362"
//   "DESUtilIV"               16 hexadecimal digits, the 8-byte vector     default "3a9c51e70d68b2f4"
//   "DESUtilMessageKeyPiece"  the text that starts every per-message key   default "pobrafen508394720"
//
// Single DES lives in OpenSSL 3's legacy provider. loadLegacyProvider() loads it (with the
// default provider) once per process; every single-DES operation calls it lazily. OpenSSL itself
// is the module "vqcrypto" (VQModule), loaded by the first cipher operation, not at launch.

#include <QByteArray>
#include <QString>

class DESUtil {
 public:
  // Outgoing form: base64 of the single-DES cipher text of text's UTF-8 bytes. "" when text or
  // key is empty. The key argument takes no part in the cipher; only its presence is tested.
  static QString encryptDESStr(const QString& text, const QString& key);
  // The same as encryptDESStr(text, key); desiv is ignored.
  static QString encryptDESStr(const QString& text, const QString& key, const QString& desiv);

  // Incoming form: text is base64 (characters outside the alphabet skipped) of Triple-DES cipher
  // text under the first 24 bytes of key's UTF-8 text. Returns the plain text, or an empty text
  // when the key is short, the padding is wrong or the result is not valid UTF-8: the caller then
  // keeps the received text.
  static QString decryptDESStr(const QString& text, const QString& key);
  // Inverse of the outgoing form (single DES with the outgoing key); desiv is ignored. "" when
  // text or key is empty or deciphering fails.
  static QString decryptDESStr(const QString& text, const QString& key, const QString& desiv);

  // Triple DES in either direction: operation 1 deciphers (as decryptDESStr(text, key)),
  // 0 enciphers text's UTF-8 bytes and returns base64.
  static QString encrypt(const QString& text, int encryptOrDecrypt, const QString& key);

  // The per-message key of an incoming body: md5 of the message-key piece, the send time's whole
  // seconds (fraction cut toward zero) in decimal, and the message id.
  static QString messageKey(double timeSend, const QString& messageId);

  // Two upper-case hexadecimal digits per byte.
  static QString stringWithHexBytes2(const QByteArray& bytes);
  // Pairs of hexadecimal digits (either case) as bytes. A trailing lone digit is ignored; a
  // character that is not a hexadecimal digit gives an empty result.
  static QByteArray parseHexToByteArray(const QString& hex);

  // The settings in use (built-in values unless the user defaults hold valid ones).
  static QByteArray outgoingKey();
  static QByteArray cipherIV();
  static QString messageKeyPiece();

  // Loads OpenSSL's legacy and default providers once; true when single DES can be used.
  static bool loadLegacyProvider();

  static inline const QString kOutgoingKeyKey = QStringLiteral("DESUtilOutgoingKey");
  static inline const QString kIVKey = QStringLiteral("DESUtilIV");
  static inline const QString kMessageKeyPieceKey = QStringLiteral("DESUtilMessageKeyPiece");
  static inline const QString kDefaultOutgoingKey = QStringLiteral("50917362");
  static inline const QString kDefaultIV = QStringLiteral("3a9c51e70d68b2f4");
  static inline const QString kDefaultMessageKeyPiece = QStringLiteral("pobrafen508394720");
};
