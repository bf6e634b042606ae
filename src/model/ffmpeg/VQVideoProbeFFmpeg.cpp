// The FFmpeg side of VQVideoProbe, built as the module "vqffmpeg" (VQModule): FFmpeg and the
// codec libraries it needs are loaded only when a video is first probed. The caller says whether
// the address is a web address; everything else is decided here.

#include <QImage>
#include <QString>
#include <QFileInfo>
#include <QTransform>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

QString avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

struct InputCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct CodecFree {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// What a probe may take: the time and the bytes a web address may take, opening and reading
// included, and the largest frame converted into a picture.
struct Limits {
  int webTimeMs;
  qint64 webBytes;
  int maxSide;
  qint64 maxPixels;
};

// The end of one probe's time and bytes; FFmpeg asks it before every read from the network (and
// between its other blocking steps), so an endless or silent video stops within one buffer.
struct Deadline {
  std::chrono::steady_clock::time_point end = std::chrono::steady_clock::time_point::max();
  qint64 maxBytes = -1;  // none
  const AVFormatContext* input = nullptr;
  static int passed(void* self) {
    const auto* d = static_cast<Deadline*>(self);
    if (d->maxBytes >= 0 && d->input && d->input->pb && d->input->pb->bytes_read > d->maxBytes) return 1;
    return std::chrono::steady_clock::now() >= d->end ? 1 : 0;
  }
};

// Opens the video with the protocols its kind allows; null with error set on failure. A web
// address gets the time limit, counted from now, and the byte limit through deadline (which must
// outlive the input), so that FFmpeg gives up on a silent or endless server.
Input openInput(const QString& video, bool web, const Limits& limits, Deadline* deadline, QString* error) {
  QByteArray location;
  const char* protocols = nullptr;
  if (web) {
    const QUrl url(video, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
      setError(error, QStringLiteral("not an http or https address"));
      return nullptr;
    }
    location = url.toEncoded();
    protocols = "http,https,tcp,tls";
    deadline->end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.webTimeMs);
    deadline->maxBytes = limits.webBytes;
  } else {
    if (video.isEmpty()) {
      setError(error, QStringLiteral("no video"));
      return nullptr;
    }
    location = "file:" + QFileInfo(video).absoluteFilePath().toUtf8();
    protocols = "file";
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", protocols, 0);
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    av_dict_free(&options);
    setError(error, QStringLiteral("out of memory"));
    return nullptr;
  }
  raw->interrupt_callback.callback = &Deadline::passed;
  raw->interrupt_callback.opaque = deadline;
  deadline->input = raw;  // FFmpeg frees it on failure, and asks the deadline no more
  // On failure FFmpeg frees the context itself.
  const int rc = avformat_open_input(&raw, location.constData(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) {
    setError(error, avError(rc));
    return nullptr;
  }
  Input input(raw);
  const int info = avformat_find_stream_info(input.get(), nullptr);
  if (info < 0) {
    setError(error, avError(info));
    return nullptr;
  }
  return input;
}

// Degrees to turn the decoded picture clockwise so it shows as intended.
double displayRotation(const AVStream* stream) {
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (!matrix) return 0;
  // FFmpeg gives the counter-clockwise angle of the matrix.
  const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  return std::isnan(degrees) ? 0 : degrees;
}

// The frame as a picture; null when it is beyond the limits or a buffer cannot be had.
QImage toImage(const AVFrame* frame, const Limits& limits) {
  if (frame->width <= 0 || frame->height <= 0 || frame->width > limits.maxSide || frame->height > limits.maxSide ||
      qint64(frame->width) * frame->height > limits.maxPixels)
    return QImage();
  SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  if (!sws) return QImage();
  QImage image(frame->width, frame->height, QImage::Format_RGB888);
  if (image.isNull() || image.bytesPerLine() < 3LL * frame->width) {  // the allocation failed
    sws_freeContext(sws);
    return QImage();
  }
  uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
  sws_freeContext(sws);
  return image;
}

QImage frameAt(const QString& video, bool web, double seconds, const Limits& limits, QString* error) {
  Deadline deadline;
  Input input = openInput(video, web, limits, &deadline, error);
  if (!input) return QImage();
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) {
    setError(error, QStringLiteral("no video stream"));
    return QImage();
  }
  AVStream* stream = input->streams[index];
  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    setError(error, QStringLiteral("cannot open the video decoder"));
    return QImage();
  }

  const int64_t target = av_rescale_q(static_cast<int64_t>(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
  const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  // Seeking lands on the key frame before the time; a stream that cannot seek is read from its start.
  if (av_seek_frame(input.get(), index, start + target, AVSEEK_FLAG_BACKWARD) >= 0)
    avcodec_flush_buffers(codec.get());

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVFrame, FrameFree> best(av_frame_alloc());
  if (!packet || !frame || !best) {
    setError(error, QStringLiteral("out of memory"));
    return QImage();
  }
  bool haveBest = false, reached = false, draining = false;
  while (!reached) {
    if (!draining) {
      const int rc = av_read_frame(input.get(), packet.get());
      if (rc < 0) {
        draining = true;
        avcodec_send_packet(codec.get(), nullptr);
      } else {
        if (packet->stream_index == index) avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
      }
    }
    while (true) {
      const int rc = avcodec_receive_frame(codec.get(), frame.get());
      if (rc < 0) break;
      const int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
      av_frame_unref(best.get());
      av_frame_move_ref(best.get(), frame.get());
      haveBest = true;
      if (pts != AV_NOPTS_VALUE && pts - start >= target) {
        reached = true;
        break;
      }
    }
    if (draining && !reached) break;
  }
  if (!haveBest) {
    setError(error, QStringLiteral("no frame could be decoded"));
    return QImage();
  }
  QImage image = toImage(best.get(), limits);
  if (image.isNull()) {
    setError(error, QStringLiteral("cannot convert the frame of %1 x %2").arg(best->width).arg(best->height));
    return QImage();
  }
  const double rotation = displayRotation(stream);
  if (std::fmod(std::fabs(rotation), 360.0) > 0.5) image = image.transformed(QTransform().rotate(rotation));
  return image;
}

std::optional<qint64> duration(const QString& video, bool web, const Limits& limits, QString* error) {
  Deadline deadline;
  Input input = openInput(video, web, limits, &deadline, error);
  if (!input) return std::nullopt;
  if (input->duration != AV_NOPTS_VALUE && input->duration >= 0) return input->duration;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* s = input->streams[i];
    if (s->duration != AV_NOPTS_VALUE && s->duration >= 0)
      return av_rescale_q(s->duration, s->time_base, AV_TIME_BASE_Q);
  }
  setError(error, QStringLiteral("no duration"));
  return std::nullopt;
}

}  // namespace

// The module's entry points: C names, so that VQModule finds them by name.
// webTimeMs: how long a web address may take; maxSide, maxPixels: the largest frame converted;
// webBytes: how many bytes a web address may give.
extern "C" Q_DECL_EXPORT void vqFFmpegFrameAt(const QString& video, bool web, double seconds, int webTimeMs,
                                              qint64 webBytes, int maxSide, qint64 maxPixels, QImage* frame,
                                              QString* error) {
  *frame = frameAt(video, web, seconds, Limits{webTimeMs, webBytes, maxSide, maxPixels}, error);
}

extern "C" Q_DECL_EXPORT bool vqFFmpegDuration(const QString& video, bool web, int webTimeMs, qint64 webBytes,
                                               qint64* microseconds, QString* error) {
  const std::optional<qint64> d = duration(video, web, Limits{webTimeMs, webBytes, 0, 0}, error);
  if (d) *microseconds = *d;
  return d.has_value();
}
