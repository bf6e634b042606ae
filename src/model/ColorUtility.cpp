/*
 * Converts between QColor and packed RGB numbers by moving each 8-bit channel to or from its place
 * in the number.
 */
#include "ColorUtility.h"

namespace {
// For 0xFF8000 and shift 8 this takes 0x80, giving 128 / 255, about 0.502.
double channel(quint32 value, int shift) { return ((value >> shift) & 0xFF) / 255.0; }
quint32 cut(double component) { return static_cast<quint32>(component * 255.0); }
}  // namespace

QColor ColorUtility::colorWithHex(quint32 hex, double alpha) {
  return QColor::fromRgbF(channel(hex, 16), channel(hex, 8), channel(hex, 0), alpha);
}

QColor ColorUtility::colorWithARGB(quint32 argb) { return colorWithHex(argb, channel(argb, 24)); }

quint32 ColorUtility::colorHex(const QColor& color) {
  const QColor rgb = color.toRgb();
  return cut(rgb.redF()) << 16 | cut(rgb.greenF()) << 8 | cut(rgb.blueF());
}

QString ColorUtility::colorHexString(const QColor& color) {
  // Zero padding keeps six digits: pure blue gives "0000ff".
  return QStringLiteral("%1").arg(colorHex(color), 6, 16, QLatin1Char('0'));
}
