/*
 * Forwards each probe to a function looked up by name in a module, adding the web address flag and
 * the time, byte and picture limits. The function pointers here must match the module's signatures
 * exactly, since no compiler checks them.
 */
#include "VQVideoProbe.h"

#include <atomic>

#include "VQFileLayout.h"
#include "VQImageDecoder.h"
#include "VQModule.h"

// FFmpeg lives in the module "vqffmpeg" (ffmpeg/VQVideoProbeFFmpeg.cpp), loaded on first use.
namespace {
const char* const kModule = "vqffmpeg";
const QString kNoModule = QStringLiteral("the video module could not be loaded");
// Atomic because probes may read it on one thread while another sets it.
std::atomic<int> webTimeLimit{VQVideoProbe::kWebTimeLimitMs};
}  // namespace

int VQVideoProbe::webTimeLimitMs() { return webTimeLimit.load(); }

void VQVideoProbe::setWebTimeLimitMs(int ms) { webTimeLimit.store(ms > 0 ? ms : kWebTimeLimitMs); }

QImage VQVideoProbe::frameAt(const QString& video, double seconds, QString* error) {
  using FrameAt = void (*)(const QString&, bool, double, int, qint64, int, qint64, QImage*, QString*);
  // Looked up once; a failed lookup is remembered too, so later calls do not retry.
  static const FrameAt f = VQModule::resolve<FrameAt>(kModule, "vqFFmpegFrameAt");
  QImage frame;
  if (f)
    f(video, VQFileLayout::isWebAddress(video), seconds, webTimeLimitMs(), kWebByteLimit, VQImageDecoder::kMaxSide,
      VQImageDecoder::kMaxPixels, &frame, error);
  else if (error)
    *error = kNoModule;
  return frame;
}

std::optional<qint64> VQVideoProbe::durationMicroseconds(const QString& video, QString* error) {
  using Duration = bool (*)(const QString&, bool, int, qint64, qint64*, QString*);
  static const Duration f = VQModule::resolve<Duration>(kModule, "vqFFmpegDuration");
  qint64 microseconds = 0;
  if (f && f(video, VQFileLayout::isWebAddress(video), webTimeLimitMs(), kWebByteLimit, &microseconds, error))
    return microseconds;
  // When the module did run, its own reason in error is left alone.
  if (!f && error) *error = kNoModule;
  return std::nullopt;
}
