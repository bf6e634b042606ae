#pragma once
// Reads what the client needs of a video through FFmpeg: one frame at a given time (with the
// stream's display rotation applied, at the encoded pixel size) and the duration. Local files are
// opened only through FFmpeg's "file" protocol and web addresses only over http/https, so a path
// can never name another FFmpeg protocol. A frame beyond the picture limits (VQImageDecoder) is not
// converted, and every buffer the decoder or the scaler writes into is checked first. Safe to use
// from any thread; holds no state but the time limit.

#include <QImage>
#include <QString>

#include <optional>

class VQVideoProbe {
 public:
  // How long one probe of a web address may take, opening and reading included; FFmpeg gives up
  // when it runs out instead of waiting on a silent server for ever.
  static constexpr int kWebTimeLimitMs = 20000;
  // How many bytes one probe of a web address may read. FFmpeg's own stream analysis reads up to
  // 5 MB; the first second of a phone's video is well below the rest, and a stream that never
  // ends (or never reaches the asked time) stops here instead of at the time limit.
  static constexpr qint64 kWebByteLimit = 8LL * 1024 * 1024;
  // The limit in force (kWebTimeLimitMs unless a test set another; 0 or less restores it).
  static int webTimeLimitMs();
  static void setWebTimeLimitMs(int ms);

  // Address rule: web when isWebAddress (then it must be an http or https URL), else a file path.
  // The frame at (or, for a shorter video, the last one before) the given time; null on failure,
  // with the reason in error.
  static QImage frameAt(const QString& video, double seconds, QString* error = nullptr);
  // The duration in microseconds; nullopt when the video cannot be opened or gives none.
  static std::optional<qint64> durationMicroseconds(const QString& video, QString* error = nullptr);
};
