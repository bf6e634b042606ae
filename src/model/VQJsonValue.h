#pragma once
// Typed reading of the server's JSON objects for the model's readers: a missing or null key reads as
// absent (nullopt / null QString); numbers sent as text are read as numbers. Integers beyond the
// range are clamped (VQNumber); NaN and infinite numbers read as absent.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

#include "VQNumber.h"

namespace VQJsonValue {

inline bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

inline QString text(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (isAbsent(v)) return QString();
  if (v.isString()) return v.toString();
  return v.toVariant().toString();
}

inline std::optional<double> real(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (isAbsent(v)) return std::nullopt;
  if (v.isString()) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok && VQNumber::isFinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  if (v.isBool()) return v.toBool() ? 1.0 : 0.0;
  if (v.isDouble() && !VQNumber::isFinite(v.toDouble())) return std::nullopt;
  return v.toDouble();
}

inline std::optional<qint64> int64(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (v.isString()) {
    bool ok = false;
    const qint64 i = v.toString().toLongLong(&ok);
    if (ok) return i;
  }
  const auto d = real(o, key);
  return d ? std::optional<qint64>(VQNumber::toInt64(*d)) : std::nullopt;
}

inline std::optional<int> int32(const QJsonObject& o, const QString& key) {
  const auto i = int64(o, key);
  return i ? std::optional<int>(VQNumber::toInt32(*i)) : std::nullopt;
}

inline std::optional<bool> flag(const QJsonObject& o, const QString& key) {
  const auto d = real(o, key);
  return d ? std::optional<bool>(*d != 0) : std::nullopt;
}

// An id the server sends as a number, as its decimal text (null when missing).
inline QString idText(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (v.isString()) return v.toString();
  const auto i = int64(o, key);
  return i ? QString::number(*i) : QString();
}

}  // namespace VQJsonValue
