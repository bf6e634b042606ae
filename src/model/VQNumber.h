#pragma once
// Numbers that come from outside (peers' bodies, the service's answers, stored rows) made into
// integers. Converting a double beyond the integer's range (1.15e23, inf) or a NaN with a plain
// cast is undefined behaviour, and every such value can arrive: these conversions drop the
// fraction, read NaN as 0 and clamp everything else to the ends of the range.

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace VQNumber {

inline qint64 toInt64(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is the first double above the range; -2^63 itself is the lowest value in it.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (d >= kTwoTo63) return std::numeric_limits<qint64>::max();
  if (d < -kTwoTo63) return std::numeric_limits<qint64>::min();
  return qint64(d);
}

inline int toInt32(qint64 v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(v);
}

inline int toInt32(double d) { return toInt32(toInt64(d)); }

// A number of a field that holds a real value: NaN and the infinities, which no sender means and
// which JSON cannot carry on, read as no value.
inline bool isFinite(double d) { return std::isfinite(d); }

}  // namespace VQNumber
