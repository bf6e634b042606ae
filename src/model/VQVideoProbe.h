#pragma once
// Reads what the client needs of a video through FFmpeg: one frame at a given time (with the
// stream's display rotation applied, at the encoded pixel size) and the duration. Local files are
// opened only through FFmpeg's "file" protocol and web addresses only over http/https, so a path
// can never name another FFmpeg protocol. Safe to use from any thread; holds no state.

#include <QImage>
#include <QString>

#include <optional>

class VQVideoProbe {
 public:
  // Address rule: web when isWebAddress (then it must be an http or https URL), else a file path.
  // The frame at (or, for a shorter video, the last one before) the given time; null on failure,
  // with the reason in error.
  static QImage frameAt(const QString& video, double seconds, QString* error = nullptr);
  // The duration in microseconds; nullopt when the video cannot be opened or gives none.
  static std::optional<qint64> durationMicroseconds(const QString& video, QString* error = nullptr);
};
