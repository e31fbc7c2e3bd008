#include "BackgroundMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace {
constexpr int kKindAvi = 0;
constexpr int kKindQuickTime = 200;
} // namespace

// An open background movie. Frames are found by time stamp. AVI frame n lies at stream time n.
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

namespace {

int64_t FrameTime(const AVFrame* frame) {
  return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

// The stream time that shows frame n.
int64_t PictureTime(const BackgroundReader& r, int frame) {
  if (r.kind != kKindQuickTime || r.spanFrames <= 0)
    return r.start + frame;
  // start + (n + 1/2) x spanTime / spanFrames, rounded down
  const int64_t halves = 2 * static_cast<int64_t>(frame) + 1;
  const int64_t offset = av_rescale_rnd(halves, r.spanTime, 2 * r.spanFrames, AV_ROUND_DOWN);
  int64_t time = 0;
  if (offset < 0 || __builtin_add_overflow(r.start, offset, &time))
    return INT64_MAX; // beyond any picture
  return time;
}

// One picture's duration in the stream's time base, as spanTime / spanFrames: the track's length
// shared evenly among its samples, else the stated frame rate; both 0 when the movie gives neither.
void ReadPictureDuration(BackgroundReader& r, const AVStream* stream) {
  if (stream->nb_frames > 0 && r.duration > 0) {
    r.spanTime = r.duration;
    r.spanFrames = stream->nb_frames;
  } else {
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
      if (rate.num > 0 && rate.den > 0 && stream->time_base.num > 0) {
        r.spanTime = static_cast<int64_t>(rate.den) * stream->time_base.den;
        r.spanFrames = static_cast<int64_t>(rate.num) * stream->time_base.num;
        break;
      }
    }
  }
  if (r.spanTime <= 0 || r.spanFrames > INT64_MAX / 2)
    r.spanTime = r.spanFrames = 0;
}

// The next frame in decoding order into frame; false at the end of the movie or on a fault.
bool DecodeNext(BackgroundReader& r, AVFrame* frame) {
  for (;;) {
    const int got = avcodec_receive_frame(r.decoder, frame);
    if (got == 0)
      return true;
    if (got != AVERROR(EAGAIN))
      return false;
    if (r.draining)
      return false;
    const int read = av_read_frame(r.format, r.packet);
    if (read < 0) {
      r.draining = true;
      avcodec_send_packet(r.decoder, nullptr);
      continue;
    }
    if (r.packet->stream_index == r.stream)
      avcodec_send_packet(r.decoder, r.packet);
    av_packet_unref(r.packet);
  }
}

bool SeekTo(BackgroundReader& r, int64_t time) {
  if (av_seek_frame(r.format, r.stream, time, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(r.format, r.stream, r.start, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  avcodec_flush_buffers(r.decoder);
  r.haveCurrent = false;
  r.havePending = false;
  r.draining = false;
  return true;
}

// Leaves in current the frame shown at time (the last one starting at or before it).
bool FindFrame(BackgroundReader& r, int64_t time) {
  if (r.haveCurrent && r.currentTime == time)
    return true;
  const bool reachable = r.haveCurrent && r.currentTime < time &&
                         time - r.currentTime <= r.seekWindow;
  if (!reachable && !SeekTo(r, time))
    return false;
  for (;;) {
    if (r.havePending) {
      r.havePending = false;
    } else if (!DecodeNext(r, r.pending)) {
      return r.haveCurrent;
    }
    const int64_t at = FrameTime(r.pending);
    if (at <= time || !r.haveCurrent) {
      std::swap(r.current, r.pending);
      r.currentTime = at;
      r.haveCurrent = true;
      if (at >= time)
        return true;
      continue;
    }
    r.havePending = true;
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

void CloseReader(BackgroundReader& r) {
  sws_freeContext(r.scaler);
  av_frame_free(&r.current);
  av_frame_free(&r.pending);
  av_packet_free(&r.packet);
  avcodec_free_context(&r.decoder);
  avformat_close_input(&r.format);
  r = BackgroundReader{};
}

long OpenReader(BackgroundReader& r, const FileSpec& spec, CDib& image) {
  CloseReader(r);
  if (spec.IsEmpty() || !IsRegularFile(spec.name))
    return 0;
  r.kind = std::strstr(spec.name, ".mov") ? kKindQuickTime : kKindAvi;
  if (avformat_open_input(&r.format, spec.name, nullptr, nullptr) < 0 ||
      !IsMovieContainer(r.format->iformat) || avformat_find_stream_info(r.format, nullptr) < 0) {
    CloseReader(r);
    return 0;
  }
  for (unsigned i = 0; i < r.format->nb_streams && r.stream < 0; ++i)
    if (r.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      r.stream = static_cast<int>(i);
  if (r.stream < 0) {
    CloseReader(r);
    return 0;
  }
  AVStream* stream = r.format->streams[r.stream];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  r.decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  r.packet = av_packet_alloc();
  r.current = av_frame_alloc();
  r.pending = av_frame_alloc();
  if (!r.decoder || !r.packet || !r.current || !r.pending ||
      avcodec_parameters_to_context(r.decoder, stream->codecpar) < 0) {
    CloseReader(r);
    return 0;
  }
  r.decoder->thread_type = FF_THREAD_SLICE; // frame threads would hold frames back
  if (avcodec_open2(r.decoder, codec, nullptr) < 0) {
    CloseReader(r);
    return 0;
  }
  r.start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  r.duration = stream->duration != AV_NOPTS_VALUE ? stream->duration : 0;
  r.seekWindow = av_rescale_q(2 * AV_TIME_BASE, AV_TIME_BASE_Q, stream->time_base);
  r.frameCount = stream->nb_frames > 0 ? static_cast<long>(stream->nb_frames) : 0;
  if (r.frameCount == 0 && r.kind == kKindAvi)
    r.frameCount = static_cast<long>(r.duration);
  if (r.kind == kKindQuickTime) {
    ReadPictureDuration(r, stream);
    if (r.frameCount == 0 && r.duration > 0 && r.spanTime > 0)
      r.frameCount =
        static_cast<long>(av_rescale_rnd(r.duration, r.spanFrames, r.spanTime, AV_ROUND_UP));
  }

  const int bits = r.kind == kKindQuickTime ? 32 : 24;
  const int width = stream->codecpar->width;
  const int height = stream->codecpar->height;
  if ((r.kind == kKindAvi && r.frameCount < 1) || !image.Create(width, height, bits)) {
    CloseReader(r);
    return 0;
  }
  return r.kind == kKindQuickTime ? 1 : r.frameCount;
}

bool ReadFrame(BackgroundReader& r, int frame, CDib& image) {
  if (!r.decoder || frame < 0)
    return false;
  if (r.kind == kKindAvi && frame >= r.frameCount)
    return false;
  if (r.kind == kKindQuickTime && r.frameCount > 0 && frame >= r.frameCount)
    return false;
  if (!FindFrame(r, PictureTime(r, frame)))
    return false;
  const AVFrame* picture = r.current;
  const int bits = r.kind == kKindQuickTime ? 32 : 24;
  r.scaler = sws_getCachedContext(r.scaler, picture->width, picture->height,
                                  static_cast<AVPixelFormat>(picture->format), picture->width, picture->height,
                                  bits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr,
                                  nullptr);
  if (!r.scaler || !image.Create(picture->width, picture->height, bits))
    return false;
  // Bottom row first: write the picture's top row into the last stored row and walk back.
  uint8_t* top[4] = {image.Row(picture->height - 1), nullptr, nullptr, nullptr};
  const int stride[4] = {-image.RowLength(), 0, 0, 0};
  sws_scale(r.scaler, picture->data, picture->linesize, 0, picture->height, top, stride);
  return true;
}

} // namespace

CBackgroundMovie::CBackgroundMovie() : reader_(std::make_unique<BackgroundReader>()) {}

CBackgroundMovie::~CBackgroundMovie() { CloseReader(*reader_); }

long CBackgroundMovie::Open(const FileSpec& spec, CDib& image) { return OpenReader(*reader_, spec, image); }

bool CBackgroundMovie::ReadFrame(int frame, CDib& image) { return ::ReadFrame(*reader_, frame, image); }

void CBackgroundMovie::Close() { CloseReader(*reader_); }

bool CBackgroundMovie::IsOpen() const { return reader_->decoder != nullptr; }

namespace {
// The one the scene view, the movie job and the batch tool read.
CBackgroundMovie& TheBackgroundMovie() {
  static CBackgroundMovie movie;
  return movie;
}
} // namespace

long OpenBackgroundMovie(const FileSpec& spec, CDib& image) { return TheBackgroundMovie().Open(spec, image); }

bool ReadBackgroundFrame(int frame, CDib& image) { return TheBackgroundMovie().ReadFrame(frame, image); }

bool CloseBackgroundMovie() {
  TheBackgroundMovie().Close();
  return true;
}
