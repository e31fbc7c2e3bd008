#include "BackgroundMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

constexpr int kKindAvi = 0;
constexpr int kKindQuickTime = 200;

// The open background movie. Frames are found by time stamp. AVI frame n lies at stream time n.
// A QuickTime track counts in its own time scale (2997 for our 29.97 movies, 600 or 30000 for
// others), so show frame n asks for the middle of the movie's n-th frame duration and gets the
// picture on screen then: the n-th picture whatever the scale, and rounding in the track's time
// stamps cannot pull in a neighbour.
struct BackgroundReader {
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* current = nullptr; // the last frame decoded at or before the asked time
  AVFrame* pending = nullptr; // decoded past the asked time, kept for the next request
  SwsContext* scaler = nullptr;
  int stream = -1;
  int kind = kKindAvi;
  long frameCount = 0;
  int64_t start = 0;    // time stamp of the first frame
  int64_t duration = 0; // in stream time, 0 when unknown
  int64_t seekWindow = 0; // farther ahead than this, seek rather than decode forward
  // QuickTime: one picture lasts spanTime / spanFrames in stream time (spanFrames 0 when unknown).
  int64_t spanTime = 0;
  int64_t spanFrames = 0;
  int64_t currentTime = 0;
  bool haveCurrent = false;
  bool havePending = false;
  bool draining = false;
};
BackgroundReader gReader;

int64_t FrameTime(const AVFrame* frame) {
  return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

// The stream time that shows frame n.
int64_t PictureTime(int frame) {
  if (gReader.kind != kKindQuickTime || gReader.spanFrames <= 0)
    return gReader.start + frame;
  // start + (n + 1/2) x spanTime / spanFrames, rounded down
  const int64_t halves = 2 * static_cast<int64_t>(frame) + 1;
  const int64_t offset = av_rescale_rnd(halves, gReader.spanTime, 2 * gReader.spanFrames, AV_ROUND_DOWN);
  int64_t time = 0;
  if (offset < 0 || __builtin_add_overflow(gReader.start, offset, &time))
    return INT64_MAX; // beyond any picture
  return time;
}

// One picture's duration in the stream's time base, as spanTime / spanFrames: the track's length
// shared evenly among its samples, else the stated frame rate; both 0 when the movie gives neither.
void ReadPictureDuration(const AVStream* stream) {
  if (stream->nb_frames > 0 && gReader.duration > 0) {
    gReader.spanTime = gReader.duration;
    gReader.spanFrames = stream->nb_frames;
  } else {
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
      if (rate.num > 0 && rate.den > 0 && stream->time_base.num > 0) {
        gReader.spanTime = static_cast<int64_t>(rate.den) * stream->time_base.den;
        gReader.spanFrames = static_cast<int64_t>(rate.num) * stream->time_base.num;
        break;
      }
    }
  }
  if (gReader.spanTime <= 0 || gReader.spanFrames > INT64_MAX / 2)
    gReader.spanTime = gReader.spanFrames = 0;
}

// The next frame in decoding order into frame; false at the end of the movie or on a fault.
bool DecodeNext(AVFrame* frame) {
  for (;;) {
    const int got = avcodec_receive_frame(gReader.decoder, frame);
    if (got == 0)
      return true;
    if (got != AVERROR(EAGAIN))
      return false;
    if (gReader.draining)
      return false;
    const int read = av_read_frame(gReader.format, gReader.packet);
    if (read < 0) {
      gReader.draining = true;
      avcodec_send_packet(gReader.decoder, nullptr);
      continue;
    }
    if (gReader.packet->stream_index == gReader.stream)
      avcodec_send_packet(gReader.decoder, gReader.packet);
    av_packet_unref(gReader.packet);
  }
}

bool SeekTo(int64_t time) {
  if (av_seek_frame(gReader.format, gReader.stream, time, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(gReader.format, gReader.stream, gReader.start, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  avcodec_flush_buffers(gReader.decoder);
  gReader.haveCurrent = false;
  gReader.havePending = false;
  gReader.draining = false;
  return true;
}

// Leaves in current the frame shown at time (the last one starting at or before it).
bool FindFrame(int64_t time) {
  if (gReader.haveCurrent && gReader.currentTime == time)
    return true;
  const bool reachable = gReader.haveCurrent && gReader.currentTime < time &&
                         time - gReader.currentTime <= gReader.seekWindow;
  if (!reachable && !SeekTo(time))
    return false;
  for (;;) {
    if (gReader.havePending) {
      gReader.havePending = false;
    } else if (!DecodeNext(gReader.pending)) {
      return gReader.haveCurrent;
    }
    const int64_t at = FrameTime(gReader.pending);
    if (at <= time || !gReader.haveCurrent) {
      std::swap(gReader.current, gReader.pending);
      gReader.currentTime = at;
      gReader.haveCurrent = true;
      if (at >= time)
        return true;
      continue;
    }
    gReader.havePending = true;
    return true;
  }
}

// Backgrounds are AVI or QuickTime movies (MP4 shares QuickTime's reader). Anything else the
// probe recognises, still pictures above all, is refused before a decoder sees it: some picture
// decoders crash on a damaged file.
bool IsMovieContainer(const AVInputFormat* format) {
  if (!format || !format->name)
    return false;
  const std::string_view name = format->name;
  return name == "avi" || name.starts_with("mov,");
}

} // namespace

bool CloseBackgroundMovie() {
  sws_freeContext(gReader.scaler);
  av_frame_free(&gReader.current);
  av_frame_free(&gReader.pending);
  av_packet_free(&gReader.packet);
  avcodec_free_context(&gReader.decoder);
  avformat_close_input(&gReader.format);
  gReader = BackgroundReader{};
  return true;
}

long OpenBackgroundMovie(const FileSpec& spec, CDib& image) {
  CloseBackgroundMovie();
  if (spec.IsEmpty() || !IsRegularFile(spec.name))
    return 0;
  gReader.kind = std::strstr(spec.name, ".mov") ? kKindQuickTime : kKindAvi;
  if (avformat_open_input(&gReader.format, spec.name, nullptr, nullptr) < 0 ||
      !IsMovieContainer(gReader.format->iformat) || avformat_find_stream_info(gReader.format, nullptr) < 0) {
    CloseBackgroundMovie();
    return 0;
  }
  for (unsigned i = 0; i < gReader.format->nb_streams && gReader.stream < 0; ++i)
    if (gReader.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      gReader.stream = static_cast<int>(i);
  if (gReader.stream < 0) {
    CloseBackgroundMovie();
    return 0;
  }
  AVStream* stream = gReader.format->streams[gReader.stream];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  gReader.decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  gReader.packet = av_packet_alloc();
  gReader.current = av_frame_alloc();
  gReader.pending = av_frame_alloc();
  if (!gReader.decoder || !gReader.packet || !gReader.current || !gReader.pending ||
      avcodec_parameters_to_context(gReader.decoder, stream->codecpar) < 0) {
    CloseBackgroundMovie();
    return 0;
  }
  gReader.decoder->thread_type = FF_THREAD_SLICE; // frame threads would hold frames back
  if (avcodec_open2(gReader.decoder, codec, nullptr) < 0) {
    CloseBackgroundMovie();
    return 0;
  }
  gReader.start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  gReader.duration = stream->duration != AV_NOPTS_VALUE ? stream->duration : 0;
  gReader.seekWindow = av_rescale_q(2 * AV_TIME_BASE, AV_TIME_BASE_Q, stream->time_base);
  gReader.frameCount = stream->nb_frames > 0 ? static_cast<long>(stream->nb_frames) : 0;
  if (gReader.frameCount == 0 && gReader.kind == kKindAvi)
    gReader.frameCount = static_cast<long>(gReader.duration);
  if (gReader.kind == kKindQuickTime) {
    ReadPictureDuration(stream);
    if (gReader.frameCount == 0 && gReader.duration > 0 && gReader.spanTime > 0)
      gReader.frameCount =
        static_cast<long>(av_rescale_rnd(gReader.duration, gReader.spanFrames, gReader.spanTime, AV_ROUND_UP));
  }

  const int bits = gReader.kind == kKindQuickTime ? 32 : 24;
  const int width = stream->codecpar->width;
  const int height = stream->codecpar->height;
  if ((gReader.kind == kKindAvi && gReader.frameCount < 1) || !image.Create(width, height, bits)) {
    CloseBackgroundMovie();
    return 0;
  }
  return gReader.kind == kKindQuickTime ? 1 : gReader.frameCount;
}

bool ReadBackgroundFrame(int frame, CDib& image) {
  if (!gReader.decoder || frame < 0)
    return false;
  if (gReader.kind == kKindAvi && frame >= gReader.frameCount)
    return false;
  if (gReader.kind == kKindQuickTime && gReader.frameCount > 0 && frame >= gReader.frameCount)
    return false;
  if (!FindFrame(PictureTime(frame)))
    return false;
  const AVFrame* picture = gReader.current;
  const int bits = gReader.kind == kKindQuickTime ? 32 : 24;
  gReader.scaler = sws_getCachedContext(gReader.scaler, picture->width, picture->height,
                                        static_cast<AVPixelFormat>(picture->format), picture->width, picture->height,
                                        bits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr);
  if (!gReader.scaler || !image.Create(picture->width, picture->height, bits))
    return false;
  // Bottom row first: write the picture's top row into the last stored row and walk back.
  uint8_t* top[4] = {image.Row(picture->height - 1), nullptr, nullptr, nullptr};
  const int stride[4] = {-image.RowLength(), 0, 0, 0};
  sws_scale(gReader.scaler, picture->data, picture->linesize, 0, picture->height, top, stride);
  return true;
}
