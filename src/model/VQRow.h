#pragma once
// Typed reading and binding of the values of one stored row (a VQSql::Row), for the records that
// keep absent values absent: a NULL column reads as nullopt / a null QString, and an absent value
// binds NULL.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "VQNumber.h"

namespace VQRow {

inline bool isAbsent(const QVariant& v) { return !v.isValid() || v.isNull(); }

inline QString text(const QVariantMap& row, const QString& column) {
  const QVariant v = row.value(column);
  return isAbsent(v) ? QString() : v.toString();
}
// Dictionaries made from the service's answers reach these too: a real number is clamped.
inline std::optional<qint64> int64(const QVariantMap& row, const QString& column) {
  const QVariant v = row.value(column);
  if (isAbsent(v)) return std::nullopt;
  if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float) return VQNumber::toInt64(v.toDouble());
  return v.toLongLong();
}
inline std::optional<int> int32(const QVariantMap& row, const QString& column) {
  const auto v = int64(row, column);
  return v ? std::optional<int>(VQNumber::toInt32(*v)) : std::nullopt;
}
inline std::optional<double> real(const QVariantMap& row, const QString& column) {
  const QVariant v = row.value(column);
  if (isAbsent(v)) return std::nullopt;
  return v.toDouble();
}
inline std::optional<bool> flag(const QVariantMap& row, const QString& column) {
  const auto v = int64(row, column);
  return v ? std::optional<bool>(*v != 0) : std::nullopt;
}

template <typename T>
QVariant bind(const std::optional<T>& v) {
  return v ? QVariant::fromValue(*v) : QVariant();
}
inline QVariant bind(const std::optional<bool>& v) { return v ? QVariant(*v ? 1 : 0) : QVariant(); }

// Dictionary forms leave absent values out.
inline void insertPresent(QVariantMap& d, const QString& key, const QString& v) {
  if (!v.isNull()) d.insert(key, v);
}
template <typename T>
void insertPresent(QVariantMap& d, const QString& key, const std::optional<T>& v) {
  if (v) d.insert(key, bind(v));
}

}  // namespace VQRow
