#pragma once
// Typed reading of the server's JSON objects for the model's readers: a missing or null key reads as
// absent (nullopt / null QString); numbers sent as text are read as numbers.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>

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
    return ok ? std::optional<double>(d) : std::nullopt;
  }
  if (v.isBool()) return v.toBool() ? 1.0 : 0.0;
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
  return d ? std::optional<qint64>(qint64(std::trunc(*d))) : std::nullopt;
}

inline std::optional<int> int32(const QJsonObject& o, const QString& key) {
  const auto i = int64(o, key);
  return i ? std::optional<int>(int(*i)) : std::nullopt;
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
