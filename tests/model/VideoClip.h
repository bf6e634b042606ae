#pragma once
// Small MPEG-4 (or MJPEG) clips written by the tests themselves with libavcodec/libavformat: 64 x 48 pixels
// at 10 frames per second. Every frame before colourSwitch seconds is red, every later one green,
// so a test can tell which frame it was given.

#include <QColor>
#include <QString>

struct VideoClip {
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;
  double seconds = 2.9;
  double colourSwitch = 0.8;
  int rotationDegrees = 0;  // display rotation stored in the file (clockwise)
  int width = kWidth;
  int height = kHeight;
  bool motionJpeg = false;  // MJPEG instead of MPEG-4, which allows much wider pictures
  const char* container = "mp4";  // FFmpeg's name of the file format ("mpegts" for a stream)
  // Writes the clip to path; false when FFmpeg cannot.
  bool write(const QString& path) const;

  static inline const QColor kBefore = QColor(255, 0, 0);
  static inline const QColor kAfter = QColor(0, 255, 0);
};
