/*
 * Turns loosely typed JSON values into integers, flags and texts without ever reporting an error:
 * unsuitable input gives 0, false or a null text. Integers go through longValue, which parses
 * texts itself and leaves doubles to VQNumber; intValue then narrows that result to 32 bits.
 */
#include "VQValueReader.h"

#include <QLocale>

#include <cmath>
#include <limits>

#include "VQNumber.h"

namespace {
// Parsing stops at the first character that is not a digit: " -12ab" gives -12, and "abc" or an
// empty text gives 0.
qint64 leadingInteger(const QString& text) {
  int i = 0;
  const int n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  qint64 value = 0;
  // One below max / 10, so that value * 10 + 9 still fits. A further digit after a larger value
  // returns the 64-bit limit of its sign instead of overflowing.
  constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 10 - 1;
  for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
    if (value > kLimit) return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    value = value * 10 + (text.at(i).unicode() - '0');
  }
  return negative ? -value : value;
}
}  // namespace

qint64 VQValueReader::longValue(const QJsonValue& value) {
  if (value.isString()) return leadingInteger(value.toString());
  if (value.isBool()) return value.toBool() ? 1 : 0;
  if (value.isDouble()) return VQNumber::toInt64(value.toDouble());
  return 0;
}

int VQValueReader::intValue(const QJsonValue& value) { return VQNumber::toInt32(longValue(value)); }

bool VQValueReader::boolValue(const QJsonValue& value) {
  if (value.isString()) {
    const QString text = value.toString();
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
  }
  if (value.isBool()) return value.toBool();
  if (value.isDouble()) return value.toDouble() != 0.0;
  return false;
}

QString VQValueReader::textValue(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isBool()) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  if (value.isDouble()) {
    const double d = value.toDouble();
    // Whole numbers below 9e15 are exact in a double and print without exponent or fraction, so
    // 10001.0 gives "10001"; 2.5 takes the line below.
    if (std::floor(d) == d && std::fabs(d) < 9e15) return QString::number(qint64(d));
    return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
  }
  return QString();
}
