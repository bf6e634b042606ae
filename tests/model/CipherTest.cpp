/*
 * Checks the text cipher and the helpers around it against fixed expected values. Outgoing text
 * uses single DES, with a key and IV that settings can replace; incoming text uses triple DES,
 * with a key that messageKey hashes from a setting, the send time and the message id. The vectors
 * hold only while the defaults contain no cipher settings, which the settings test checks at its
 * start.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "DESUtil.h"
#include "VQUserDefaults.h"
#include "md5.h"

// Golden vectors made with the OpenSSL command line:
//   outgoing:  printf '%s' TEXT | openssl enc -provider legacy -provider default -des-cbc
//                -K 3530393137333632 -iv 3a9c51e70d68b2f4 -a -A
//   incoming:  printf '%s' TEXT | openssl enc -des-ede3-cbc
//                -K <hex of the first 24 characters of the message key> -iv 3a9c51e70d68b2f4 -a -A
//   digests:   printf '%s' TEXT | openssl md5 -r

namespace {
struct Vector {
  const char* plain;
  const char* cipher;
};

// md5("pobrafen508394720" "1700000000" "abc123") = 83a5da41c107b6a4f978abb43e3edff2
constexpr double kTimeSend = 1700000000.75;
const QString kMessageId = QStringLiteral("abc123");
}  // namespace

TEST(Cipher, SingleDesIsAvailableThroughTheLegacyProvider) {
  ASSERT_TRUE(DESUtil::loadLegacyProvider())
      << "OpenSSL's legacy provider did not load: outgoing enciphered messages would be empty";
  EXPECT_TRUE(DESUtil::loadLegacyProvider());  // a second call is harmless
  // OpenSSL 3 keeps single DES in the legacy provider, so this fetch depends on the load above.
  // The fetched object has to be freed here; EVP_CIPHER_free also accepts null.
  EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
  EXPECT_NE(des, nullptr);
  EVP_CIPHER_free(des);
}

TEST(Cipher, OutgoingFormMatchesOpensslVectorsAndIgnoresTheKeyArgument) {
  const Vector vectors[] = {
      {"hello", "1Wg9Txjh2fg="},
      {"1234567", "/P3s6GXamXs="},              // 7 bytes: one block, 12 base64 characters
      {"12345678", "zOoPi+f9sulTkN5GcO/pAg=="},  // 8 bytes: two blocks, 24 base64 characters
      {"你好，世界 VQ", "itkmazNoFbpq7xZyFI4QtVat7Z+D4r+9"},
  };
  for (const auto& v : vectors) {
    const QString plain = QString::fromUtf8(v.plain);
    EXPECT_EQ(DESUtil::encryptDESStr(plain, "1700000000.000000"), v.cipher) << v.plain;
    // The send time is only tested for presence, so another one gives the same cipher text.
    EXPECT_EQ(DESUtil::encryptDESStr(plain, "1800000000.500000", "ignored"), v.cipher) << v.plain;
    // With three arguments decryptDESStr reverses the outgoing form, whatever the second and third
    // hold here. The two-argument call further down reads the incoming form instead.
    EXPECT_EQ(DESUtil::decryptDESStr(v.cipher, "x", "ignored"), plain) << v.plain;
  }
}

TEST(Cipher, OutgoingFormWithEmptyTextOrKeyIsEmptyNotAPaddingBlock) {
  EXPECT_EQ(DESUtil::encryptDESStr("", "1700000000.000000"), "");
  EXPECT_EQ(DESUtil::encryptDESStr("hello", ""), "");
  EXPECT_EQ(DESUtil::encryptDESStr(QString(), QString()), "");
  // A null QString compares equal to "", so the lines above would accept one. This line requires
  // text that is empty but not null.
  EXPECT_FALSE(DESUtil::encryptDESStr("", "k").isNull());
  EXPECT_EQ(DESUtil::decryptDESStr("", "k", "iv"), "");
}

TEST(Cipher, CipherLengthIsPlainLengthRoundedUpToTheNextMultipleOfEightAbove) {
  for (int n : {1, 7, 8, 9, 15, 16, 17, 100}) {
    const QByteArray bytes = QByteArray::fromBase64(DESUtil::encryptDESStr(QString(n, 'a'), "k").toLatin1());
    // Padding adds at least one byte, so a length that is already a multiple of eight grows by a
    // whole block: 7 gives (0 + 1) * 8 = 8, 8 gives (1 + 1) * 8 = 16, 100 gives (12 + 1) * 8 =
    // 104.
    EXPECT_EQ(bytes.size(), (n / 8 + 1) * 8) << n;
    const QByteArray triple = QByteArray::fromBase64(DESUtil::encrypt(QString(n, 'a'), 0, md5("k")).toLatin1());
    EXPECT_EQ(triple.size(), (n / 8 + 1) * 8) << n;
  }
}

TEST(Cipher, IncomingFormMatchesOpensslVectorsWithThePerMessageKey) {
  // The first 24 characters of the digest, 83a5da41c107b6a4f978abb4, serve directly as the triple
  // DES key bytes. They are not decoded from hex, and the last eight characters take no part.
  const QString key = DESUtil::messageKey(kTimeSend, kMessageId);
  EXPECT_EQ(key, "83a5da41c107b6a4f978abb43e3edff2");
  const Vector vectors[] = {
      {"hello", "SLOfovUgUSc="},
      {"晚上好 good evening", "etJmENNVRCtvd9Amo21AvNw4h8+gxzOx"},
      {"12345678", "nSK38BrK5gcyVShciwovdw=="},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(DESUtil::decryptDESStr(v.cipher, key), QString::fromUtf8(v.plain)) << v.plain;
    EXPECT_EQ(DESUtil::encrypt(QString::fromUtf8(v.plain), 0, key), v.cipher) << v.plain;
  }
  // Characters outside the base64 alphabet (line breaks, spaces) are skipped.
  EXPECT_EQ(DESUtil::decryptDESStr("SLOf ovUg\nUSc=", key), "hello");
}

TEST(Cipher, PerMessageKeyUsesWholeSecondsOfTheSendTime) {
  EXPECT_EQ(DESUtil::messageKey(1700000000.0, kMessageId), DESUtil::messageKey(1700000000.999, kMessageId));
  EXPECT_NE(DESUtil::messageKey(1700000001.0, kMessageId), DESUtil::messageKey(1700000000.999, kMessageId));
  // The fraction is cut toward zero, so -1.5 gives "-1" and not "-2". At 1e10 the seconds no
  // longer fit in 32 bits and must still appear as plain digits, without an exponent.
  EXPECT_EQ(DESUtil::messageKey(-1.5, "m"), md5("pobrafen508394720-1m"));
  EXPECT_EQ(DESUtil::messageKey(1e10, "m"), md5("pobrafen50839472010000000000m"));
}

TEST(Cipher, IncomingFailuresGiveEmptyTextNeverGarbage) {
  const QString key = DESUtil::messageKey(kTimeSend, kMessageId);
  // Rows spoil either the cipher text or the key and keep the other valid. A wrong key normally
  // shows as bad padding, but about one time in 256 the padding looks right by chance, so the
  // UTF-8 check is needed as well. "SLOfovU=" decodes to 5 bytes, short of a block of 8.
  struct Case {
    const char* what;
    QString cipher;
    QString key;
  } cases[] = {
      {"another message id", "SLOfovUgUSc=", DESUtil::messageKey(kTimeSend, "abc124")},
      {"another whole second", "SLOfovUgUSc=", DESUtil::messageKey(kTimeSend + 1, kMessageId)},
      {"text of the outgoing form", "1Wg9Txjh2fg=", key},
      {"not base64", "!!!!", key},
      {"empty", "", key},
      {"null", QString(), key},
      {"not a whole block", "SLOfovU=", key},
      {"key shorter than 24 bytes", "SLOfovUgUSc=", key.left(23)},
      // Deciphers with correct padding to the bytes ff fe fd, which are not UTF-8.
      {"bytes that are not UTF-8", "TNpkVsdwM5g=", key},
  };
  for (const auto& c : cases) EXPECT_TRUE(DESUtil::decryptDESStr(c.cipher, c.key).isEmpty()) << c.what;
}

TEST(Cipher, SettingsReplaceTheBuiltInValuesAndMalformedOnesAreIgnored) {
  auto& defaults = VQUserDefaults::standard();
  EXPECT_EQ(DESUtil::outgoingKey(), "50917362");
  EXPECT_EQ(DESUtil::cipherIV().toHex(), "3a9c51e70d68b2f4");
  EXPECT_EQ(DESUtil::messageKeyPiece(), "pobrafen508394720");

  defaults.setObject(DESUtil::kOutgoingKeyKey, "12345678");
  defaults.setObject(DESUtil::kIVKey, "0011223344556677");
  defaults.setObject(DESUtil::kMessageKeyPieceKey, "abcdefgh123456789");
  EXPECT_EQ(DESUtil::outgoingKey(), "12345678");
  EXPECT_EQ(DESUtil::cipherIV().toHex(), "0011223344556677");
  EXPECT_EQ(DESUtil::messageKey(5, "m"), md5("abcdefgh1234567895m"));
  EXPECT_NE(DESUtil::encryptDESStr("hello", "k"), "1Wg9Txjh2fg=");

  // Malformed settings bring back the built-in values, not the last good ones: after "short" the
  // key is "50917362", not "12345678". The cipher text below returns to its first value too, so
  // encryptDESStr picks up changed settings on a later call.
  defaults.setObject(DESUtil::kOutgoingKeyKey, "short");
  defaults.setObject(DESUtil::kIVKey, "not hex at all!!");
  EXPECT_EQ(DESUtil::outgoingKey(), "50917362");
  EXPECT_EQ(DESUtil::cipherIV().toHex(), "3a9c51e70d68b2f4");
  EXPECT_EQ(DESUtil::encryptDESStr("hello", "k"), "1Wg9Txjh2fg=");
}

TEST(Digest, Md5IsLowerCaseHexOfUtf8UpToTheFirstNul) {
  const Vector vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
  };
  for (const auto& v : vectors) EXPECT_EQ(md5(QString::fromUtf8(v.plain)), v.cipher) << v.plain;
  // The explicit length 7 keeps the NUL inside the QString. Without it the conversion would
  // already stop at "abc" and the check would say nothing about md5.
  EXPECT_EQ(md5(QString::fromUtf8("abc\0def", 7)), md5("abc"));
  EXPECT_EQ(md5("ABC"), md5("ABC").toLower());
  EXPECT_EQ(md5("ABC").size(), 32);
}

TEST(Hex, BytesToUpperCaseHexAndBackInEitherCase) {
  EXPECT_EQ(DESUtil::stringWithHexBytes2(QByteArray::fromHex("000aff7f")), "000AFF7F");
  EXPECT_EQ(DESUtil::stringWithHexBytes2(QByteArray()), "");
  // Digits are read in pairs, high half first, so "fF0A" gives the bytes ff and 0a.
  EXPECT_EQ(DESUtil::parseHexToByteArray("0a"), QByteArray(1, '\x0a'));
  EXPECT_EQ(DESUtil::parseHexToByteArray("Ff"), QByteArray(1, '\xff'));
  EXPECT_EQ(DESUtil::parseHexToByteArray("fF0A"), QByteArray::fromHex("ff0a"));
  EXPECT_EQ(DESUtil::parseHexToByteArray("abc"), QByteArray(1, '\xab'));  // lone trailing digit
  EXPECT_TRUE(DESUtil::parseHexToByteArray("zz").isEmpty());
}
