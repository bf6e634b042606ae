#pragma once
// Reading loosely typed values of JSON answers the way the service's other clients read them:
// numbers may come as numeric texts, flags as numbers or texts.

#include <QJsonValue>
#include <QString>

class VQValueReader {
 public:
  // A number (fraction dropped), a flag (1 or 0), or a text's leading decimal integer after white
  // space and an optional sign; anything else gives 0. Values beyond 32 bits are clamped.
  static int intValue(const QJsonValue& value);
  // 64-bit form of intValue.
  static qint64 longValue(const QJsonValue& value);
  // True for a non-zero number or a text that begins with "Y", "y", "T", "t" or a digit 1 to 9.
  static bool boolValue(const QJsonValue& value);
  // A text as it is, a number in its shortest decimal form, a flag as "1" or "0"; otherwise null.
  static QString textValue(const QJsonValue& value);
};
