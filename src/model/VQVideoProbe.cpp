#include "VQVideoProbe.h"

#include "VQFileLayout.h"
#include "VQModule.h"

// FFmpeg lives in the module "vqffmpeg" (ffmpeg/VQVideoProbeFFmpeg.cpp), loaded on first use.
namespace {
const char* const kModule = "vqffmpeg";
const QString kNoModule = QStringLiteral("the video module could not be loaded");
}  // namespace

QImage VQVideoProbe::frameAt(const QString& video, double seconds, QString* error) {
  using FrameAt = void (*)(const QString&, bool, double, QImage*, QString*);
  static const FrameAt f = VQModule::resolve<FrameAt>(kModule, "vqFFmpegFrameAt");
  QImage frame;
  if (f)
    f(video, VQFileLayout::isWebAddress(video), seconds, &frame, error);
  else if (error)
    *error = kNoModule;
  return frame;
}

std::optional<qint64> VQVideoProbe::durationMicroseconds(const QString& video, QString* error) {
  using Duration = bool (*)(const QString&, bool, qint64*, QString*);
  static const Duration f = VQModule::resolve<Duration>(kModule, "vqFFmpegDuration");
  qint64 microseconds = 0;
  if (f && f(video, VQFileLayout::isWebAddress(video), &microseconds, error)) return microseconds;
  if (!f && error) *error = kNoModule;
  return std::nullopt;
}
