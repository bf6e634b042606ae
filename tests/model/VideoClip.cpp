/*
 * Encodes a clip of solid-colour frames and muxes it into a file with FFmpeg. VideoClip::write
 * sets up container, encoder and stream, then fills one reused frame per tick, sends it to the
 * encoder and lets drain move finished packets into the file. One flag carries the first failure
 * past the remaining steps down to the shared cleanup.
 */
#include "VideoClip.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace {
// BT.601 limited-range Y'CbCr of the colour.
void yuv(const QColor& c, uint8_t& y, uint8_t& u, uint8_t& v) {
  // Red (255, 0, 0) gives 82, 90, 240 and green (0, 255, 0) gives 145, 54, 34, far enough apart to
  // survive lossy coding.
  const double r = c.red(), g = c.green(), b = c.blue();
  y = static_cast<uint8_t>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
  u = static_cast<uint8_t>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
  v = static_cast<uint8_t>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

bool drain(AVCodecContext* codec, AVFormatContext* out, AVStream* stream, AVPacket* packet) {
  while (true) {
    const int rc = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants another frame, EOF that the flush is complete; both end the
    // loop as success.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return false;
    packet->duration = 1;  // one frame, so the last frame counts towards the length
    // Comes after the duration is set, so that it is converted too; the muxer may have replaced
    // the stream's time base when it wrote the header.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (av_interleaved_write_frame(out, packet) < 0) return false;
  }
}
}  // namespace

bool VideoClip::write(const QString& path) const {
  av_log_set_level(AV_LOG_ERROR);
  const QByteArray file = path.toUtf8();
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, container, file.constData()) < 0) return false;
  const AVCodec* encoder = avcodec_find_encoder(motionJpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
  AVStream* stream = encoder ? avformat_new_stream(out, nullptr) : nullptr;
  AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = stream && codec && frame && packet;
  if (ok) {
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = motionJpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, 10};
    codec->framerate = AVRational{10, 1};
    codec->gop_size = 10;
    codec->max_b_frames = 0;
    // Such containers keep the codec's headers once for the whole file, and the encoder must know
    // this before it is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(codec, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    stream->time_base = codec->time_base;
  }
  if (ok && rotationDegrees != 0) {
    // The stream owns this memory. It has to be filled before the header is written, since the
    // rotation is stored there.
    auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    ok = matrix != nullptr;
    // The matrix holds the counter-clockwise angle.
    if (ok) av_display_rotation_set(matrix, -rotationDegrees);
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  ok = ok && avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
       avformat_write_header(out, &options) >= 0;
  av_dict_free(&options);
  if (ok) {
    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }
  // 2.9 seconds give 29 frames, numbered 0 to 28; rounding guards against a product just below the
  // whole number.
  const int frames = static_cast<int>(std::lround(seconds * 10));
  for (int i = 0; ok && i < frames; ++i) {
    // The encoder may still hold the previous picture's buffer; this gives the frame its own copy
    // before it is overwritten.
    ok = av_frame_make_writable(frame) >= 0;
    uint8_t y, u, v;
    // With a switch at 0.8, frames 0 to 7 are red and frame 8, shown at exactly 0.8 s, is the
    // first green one.
    yuv(i < std::lround(colourSwitch * 10) ? kBefore : kAfter, y, u, v);
    for (int row = 0; ok && row < height; ++row) {
      // Rows are linesize bytes apart, which can exceed the width because of padding.
      memset(frame->data[0] + row * frame->linesize[0], y, width);
      // 4:2:0 chroma planes have half the rows and half the columns.
      if (row < height / 2) {
        memset(frame->data[1] + row * frame->linesize[1], u, width / 2);
        memset(frame->data[2] + row * frame->linesize[2], v, width / 2);
      }
    }
    frame->pts = i;
    ok = ok && avcodec_send_frame(codec, frame) >= 0 && drain(codec, out, stream, packet);
  }
  // A null frame tells the encoder that no more input follows, so it releases what it still holds;
  // the trailer can only follow the last packet.
  ok = ok && avcodec_send_frame(codec, nullptr) >= 0 && drain(codec, out, stream, packet) &&
       av_write_trailer(out) >= 0;
  if (out && out->pb) avio_closep(&out->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_free_context(out);
  return ok;
}
