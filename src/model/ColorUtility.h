#pragma once
// Colours to and from hexadecimal RGB numbers (the colour class's "Utility" extension).

#include <QColor>
#include <QString>

class ColorUtility {
 public:
  // red ((hex >> 16) & 0xFF) / 255, green ((hex >> 8) & 0xFF) / 255, blue (hex & 0xFF) / 255.
  static QColor colorWithHex(quint32 hex, double alpha);
  // The same from 0xAARRGGBB, alpha ((value >> 24) & 0xFF) / 255.
  static QColor colorWithARGB(quint32 argb);
  // 0xRRGGBB: each component times 255, cut toward zero (not rounded).
  static quint32 colorHex(const QColor& color);
  // Six lower-case hexadecimal digits of the same components.
  static QString colorHexString(const QColor& color);
};
