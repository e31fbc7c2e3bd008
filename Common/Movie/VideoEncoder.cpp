#include "VideoEncoder.h"

#include "../Workers/ThreadStart.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// The frames being compressed ahead: copies of the caller's images in a ring of slots, taken in
// order by the threads, each of which converts its frame and then, in its frame's turn, hands it
// to the compressor. A slot is free again once its frame is with the compressor.
struct CVideoEncoder::Ahead {
  struct Slot {
    CDib image{16, 16, 24};
    int64_t index = 0;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread> threads;
  std::vector<Slot> slots;
  int64_t queued = 0;  // frames handed in
  int64_t claimed = 0; // frames a thread has taken
  int64_t sent = 0;    // frames the compressor has
  std::vector<AVPacket*> packets; // finished, for the caller's sink
  MovieFault fault = MovieFault::None; // the first of any frame, sticky
  bool stopping = false;

  explicit Ahead(size_t slotCount) : slots(slotCount) {}
  ~Ahead() {
    for (AVPacket*& packet : packets)
      av_packet_free(&packet);
  }
};

namespace {

// Frames from 4K up, whose copies are large: fewer of them are held ahead.
constexpr size_t kLargeFrameBytes = 16u << 20;

// Threads converting and compressing ahead: enough that the conversion, which takes longer than
// H.264 needs for a 1080-line frame on its threads, keeps the compressor fed; two for large
// frames, one converting while the other hands its frame to the compressor.
int ThreadsAheadFor(size_t frameBytes) {
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int wanted = frameBytes >= kLargeFrameBytes ? 2 : 3;
  return std::min(wanted, processors);
}

} // namespace

int MjpegScaleFor(int quality) {
  const int q = std::clamp(quality, 0, 100);
  return 1 + (100 - q) * 30 / 100;
}

// The most slice threads a low-latency H.264 stream is coded on.
constexpr int kLiveSliceThreads = 6;

int H264RateFactorFor(int quality) {
  const int q = std::clamp(quality, 0, 100);
  return 51 - q * 41 / 100;
}

bool H264MemoryLimits(int width, int height, int processors, int& threads, int& lookAhead) {
  // HD and smaller frames keep x264's defaults (frame threads 1.5 a processor, the medium
  // preset's 40 frames of look-ahead).
  const double pixels = static_cast<double>(std::max(width, 1)) * static_cast<double>(std::max(height, 1));
  if (pixels <= 1920.0 * 1080.0)
    return false;
  // What x264 holds a pixel, as measured at 3840 x 2160: about 18 bytes whatever its threads,
  // 10 more a frame thread (a picture with its half-pel planes and references) and 3 more a
  // frame of look-ahead (a picture and its quarter-size copy).
  constexpr double kFixedBytes = 18;
  constexpr double kThreadBytes = 10;
  constexpr double kLookAheadBytes = 3;
  constexpr int kDefaultLookAhead = 40;
  const int defaultThreads = std::max(1, processors) * 3 / 2;
  const double left = std::max(0.0, kH264PictureMemory - kFixedBytes * pixels);
  // Half of it to frame threads, at least two; the rest looks ahead, at least four frames.
  threads = std::clamp(static_cast<int>(left / 2 / (kThreadBytes * pixels)), std::min(2, defaultThreads), defaultThreads);
  lookAhead = std::clamp(static_cast<int>((left - threads * kThreadBytes * pixels) / (kLookAheadBytes * pixels)), 4,
                         kDefaultLookAhead);
  return true;
}

void SampleAspectFor(const MoviePicture& picture, int width, int height, int& num, int& den) {
  num = 1;
  den = 1;
  if (picture.aspectX > 0 && picture.aspectY > 0 && width > 0 && height > 0)
    av_reduce(&num, &den, static_cast<int64_t>(picture.aspectX) * height, static_cast<int64_t>(picture.aspectY) * width,
              1 << 16);
}

MovieColour MovieColourFor(const char* pixelFormat, int height) {
  const AVPixelFormat format = pixelFormat ? av_get_pix_fmt(pixelFormat) : AV_PIX_FMT_BGR24;
  const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
  const bool rgb = !layout || (layout->flags & AV_PIX_FMT_FLAG_RGB) || layout->nb_components < 3;
  if (rgb)
    return {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG};
  const bool ntsc = height == 480 || height == 486 || height == 487 || height == 508 || height == 512;
  const int primaries = height >= 720 ? AVCOL_PRI_BT709 : ntsc ? AVCOL_PRI_SMPTE170M : AVCOL_PRI_BT470BG;
  // JPEG (JFIF) is BT.601 at full range whatever the size; decoders read it so.
  if (std::strncmp(pixelFormat, "yuvj", 4) == 0)
    return {primaries, AVCOL_TRC_BT709, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG};
  const int matrix = height >= 720 ? AVCOL_SPC_BT709 : ntsc ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT470BG;
  return {primaries, AVCOL_TRC_BT709, matrix, AVCOL_RANGE_MPEG};
}

CVideoEncoder::CVideoEncoder() = default;

CVideoEncoder::~CVideoEncoder() { Close(); }

void CVideoEncoder::Close() {
  StopAhead();
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  av_frame_free(&source_);
  avcodec_free_context(&context_);
  flushed_ = false;
}

MovieFault CVideoEncoder::Open(const CodecEntry& codec, int width, int height, int bitsPerPixel, MovieRate rate,
                               int quality, bool globalHeader, int keyFrameInterval, const MoviePicture& picture) {
  Close();
  // libav's notes on deprecated pixel formats and the like are not the user's concern.
  if (av_log_get_level() > AV_LOG_ERROR)
    av_log_set_level(AV_LOG_ERROR);
  if (!codec.encoder)
    return MovieFault::UnknownCodec;
  if (!rate.Valid())
    return MovieFault::BadFrameRate;
  const AVCodec* encoder = avcodec_find_encoder_by_name(codec.encoder);
  if (!encoder)
    return MovieFault::CodecUnavailable;
  // 32-bit frames carry alpha; a compressor with an alpha layout keeps it.
  const bool alpha = bitsPerPixel == 32 && codec.alphaPixelFormat;
  const FieldOrder fields = picture.fields;
  const bool interlaced = fields != FieldOrder::kProgressive;
  const bool h264 = encoder->id == AV_CODEC_ID_H264;
  // Interlaced 4:2:0 needs whole chroma lines in each field, which a height that is no multiple
  // of 4 (486) does not give: such frames go to H.264 as 4:2:2, which keeps every chroma line.
  const char* layoutName = alpha ? codec.alphaPixelFormat : codec.pixelFormat;
  if (h264 && interlaced && height % 4 != 0 && std::strcmp(layoutName, "yuv420p") == 0)
    layoutName = "yuv422p";
  const AVPixelFormat target = av_get_pix_fmt(layoutName);
  if (target == AV_PIX_FMT_NONE)
    return MovieFault::CodecUnavailable;
  if (bitsPerPixel != 24 && bitsPerPixel != 32)
    return MovieFault::BadImage;
  // Chroma halved across (or down) needs even sides; refuse rather than let the codec crop.
  const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(target);
  if ((layout->log2_chroma_w && width % 2) || (layout->log2_chroma_h && height % 2))
    return MovieFault::CodecRejectedSize;

  context_ = avcodec_alloc_context3(encoder);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!context_ || !frame_ || !packet_) {
    Close();
    return MovieFault::EncoderFailed;
  }
  width_ = width;
  height_ = height;
  bits_ = bitsPerPixel;
  context_->width = width;
  context_->height = height;
  context_->pix_fmt = target;
  // One tick a frame; reduced, since some encoders reject a time base with a common factor.
  av_reduce(&context_->time_base.num, &context_->time_base.den, rate.FrameTicks(), rate.TimeScale(), 1 << 30);
  context_->framerate = AVRational{context_->time_base.den, context_->time_base.num};
  SampleAspectFor(picture, width, height, context_->sample_aspect_ratio.num, context_->sample_aspect_ratio.den);
  const MovieColour colour = MovieColourFor(layoutName, height);
  context_->color_primaries = static_cast<AVColorPrimaries>(colour.primaries);
  context_->color_trc = static_cast<AVColorTransferCharacteristic>(colour.transfer);
  context_->colorspace = static_cast<AVColorSpace>(colour.matrix);
  context_->color_range = static_cast<AVColorRange>(colour.range);
  if (interlaced)
    context_->field_order = fields == FieldOrder::kUpperFirst ? AV_FIELD_TT : AV_FIELD_BB;
  context_->max_b_frames = 0; // AVI has no presentation times, and each sample lasts one frame
  context_->gop_size = codec.intraOnly ? 1 : keyFrameInterval > 0 ? keyFrameInterval : kDefaultKeyFrameInterval;
  // An intra-only compressor that codes nothing needs none of the threads it would code on.
  context_->thread_count = packetsOnly_ && codec.intraOnly ? 1 : 0;
  // ProRes takes its profile through its own option, the others through the context.
  if (codec.profile >= 0 && av_opt_set_int(context_->priv_data, "profile", codec.profile, 0) < 0)
    context_->profile = codec.profile;
  if (globalHeader)
    context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  AVDictionary* options = nullptr;
  if (encoder->id == AV_CODEC_ID_MJPEG) {
    const int scale = MjpegScaleFor(quality);
    context_->flags |= AV_CODEC_FLAG_QSCALE;
    context_->global_quality = FF_QP2LAMBDA * scale;
    context_->qmin = 1;
    context_->qmax = 31;
  } else if (encoder->id == AV_CODEC_ID_FFV1) {
    // Version 3 codes the picture in slices, one thread each (about twice as fast at 720 x 486).
    av_dict_set(&options, "level", "3", 0);
    av_dict_set(&options, "slices", "16", 0);
    av_dict_set(&options, "slicecrc", "1", 0);
    context_->thread_type = FF_THREAD_SLICE;
  } else if (h264) {
    av_dict_set_int(&options, "crf", H264RateFactorFor(quality), 0);
    av_dict_set(&options, "preset", lowLatency_ ? "veryfast" : "medium", 0);
    int threads = 0;
    int lookAhead = 0;
    if (H264MemoryLimits(width, height, static_cast<int>(std::thread::hardware_concurrency()), threads, lookAhead)) {
      context_->thread_count = threads;
      if (!lowLatency_)
        av_dict_set_int(&options, "rc-lookahead", lookAhead, 0);
    }
    if (lowLatency_) {
      av_dict_set(&options, "tune", "zerolatency", 0);
      // With zerolatency x264 codes each frame in slices, one a thread. With its own choice of
      // threads a 1080-line frame took 30 ms on 15 processors against 16 ms with 6; past about 6
      // the slices cost more than they share (ffmpeg's x264 alone: 11 ms at 6, 13 at 8, 16 at 12).
      // Above 1080 lines too, where the memory's limit on threads is higher.
      const int processors = context_->thread_count > 0 ? context_->thread_count
                                                        : static_cast<int>(std::thread::hardware_concurrency());
      context_->thread_count = std::clamp(processors, 1, kLiveSliceThreads);
    }
    if (interlaced) {
      context_->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
      av_dict_set(&options, "x264-params", fields == FieldOrder::kUpperFirst ? "tff=1" : "bff=1", 0);
    }
  }
  const int opened = avcodec_open2(context_, encoder, &options);
  av_dict_free(&options);
  if (opened < 0) {
    Close();
    return MovieFault::EncoderFailed;
  }
  // Containers read the sample depth from here: 32 tells players the frames hold alpha.
  if (alpha)
    context_->bits_per_coded_sample = 32;
  if (packetsOnly_)
    return MovieFault::None;

  target_ = target;
  sourceFormat_ = bitsPerPixel == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  colour_ = colour;
  interlaced_ = (context_->flags & AV_CODEC_FLAG_INTERLACED_DCT) != 0;
  topFieldFirst_ = context_->field_order == AV_FIELD_TT;
  globalQuality_ = context_->global_quality;
  frame_->format = target;
  frame_->width = width;
  frame_->height = height;
  source_ = av_frame_alloc();
  if (av_frame_get_buffer(frame_, 0) < 0 || !source_) {
    Close();
    return MovieFault::EncoderFailed;
  }
  source_->format = sourceFormat_;
  source_->width = width;
  source_->height = height;
  // Frames compressed ahead are converted one a thread, several at once; inside Encode, at
  // 1920 x 1080 the conversion to 10-bit 4:2:2 alone takes longer than ProRes needs to
  // compress the frame on its own threads, so it is spread over threads too (bands of the
  // picture, each converted from the whole image: the same pixels as one thread gives).
  if (workAhead_ && !lowLatency_ && StartAhead())
    return MovieFault::None;
  scaler_ = MakeScaler(conversionThreads_);
  if (!scaler_) {
    Close();
    return MovieFault::EncoderFailed;
  }
  return MovieFault::None;
}

SwsContext* CVideoEncoder::MakeScaler(int threads) const {
  SwsContext* scaler = sws_alloc_context();
  if (!scaler || av_opt_set_int(scaler, "srcw", width_, 0) < 0 || av_opt_set_int(scaler, "srch", height_, 0) < 0 ||
      av_opt_set_int(scaler, "dstw", width_, 0) < 0 || av_opt_set_int(scaler, "dsth", height_, 0) < 0 ||
      av_opt_set_int(scaler, "src_format", sourceFormat_, 0) < 0 ||
      av_opt_set_int(scaler, "dst_format", target_, 0) < 0 ||
      av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, 0) < 0 ||
      av_opt_set_int(scaler, "threads", std::max(0, threads), 0) < 0 || sws_init_context(scaler, nullptr, nullptr) < 0) {
    sws_freeContext(scaler);
    return nullptr;
  }
  // The rendered RGB is full range; YUV gets the matrix and range the stream says it has.
  if (!(av_pix_fmt_desc_get(static_cast<AVPixelFormat>(target_))->flags & AV_PIX_FMT_FLAG_RGB)) {
    const int table = colour_.matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    const int* coefficients = sws_getCoefficients(table);
    if (sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, colour_.range == AVCOL_RANGE_JPEG ? 1 : 0, 0,
                                 1 << 16, 1 << 16) < 0) {
      sws_freeContext(scaler);
      return nullptr;
    }
  }
  return scaler;
}

bool CVideoEncoder::StartAhead() {
  const size_t frameBytes = static_cast<size_t>(CDib::RowLengthFor(width_, bits_)) * static_cast<size_t>(height_);
  const int threads = ThreadsAheadFor(frameBytes);
  // One slot more than threads, so the caller hands in the next frame while every thread works;
  // large frames wait for a thread instead.
  ahead_ = std::make_unique<Ahead>(static_cast<size_t>(threads) + (frameBytes >= kLargeFrameBytes ? 0 : 1));
  for (int i = 0; i < threads; ++i)
    if (!StartThread(ahead_->threads, [this] { RunAhead(); })) {
      // No threads to be had: each frame is compressed inside Encode.
      StopAhead();
      return false;
    }
  return true;
}

void CVideoEncoder::StopAhead() {
  if (!ahead_)
    return;
  {
    std::lock_guard<std::mutex> lock(ahead_->mutex);
    ahead_->stopping = true;
  }
  ahead_->changed.notify_all();
  for (std::thread& thread : ahead_->threads)
    thread.join();
  ahead_.reset();
}

void CVideoEncoder::RunAhead() {
  Ahead& a = *ahead_;
  SwsContext* scaler = MakeScaler(conversionThreads_ > 0 ? conversionThreads_ : 1);
  AVFrame* frame = av_frame_alloc();
  AVFrame* source = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  const bool able = scaler && frame && source && packet;
  if (source) {
    source->format = sourceFormat_;
    source->width = width_;
    source->height = height_;
  }
  std::vector<AVPacket*> made;
  // Keeps each packet the compressor hands over, for the caller.
  const PacketSink keep = [&made](const AVPacket& finished) {
    AVPacket* copy = av_packet_clone(&finished);
    if (copy)
      made.push_back(copy);
    return copy != nullptr;
  };
  std::unique_lock<std::mutex> lock(a.mutex);
  for (;;) {
    a.changed.wait(lock, [&a] { return a.stopping || a.claimed < a.queued; });
    if (a.stopping)
      break;
    const int64_t place = a.claimed++;
    Ahead::Slot& slot = a.slots[static_cast<size_t>(place) % a.slots.size()];
    lock.unlock();
    MovieFault fault = able ? Convert(scaler, frame, source, slot.image, slot.index) : MovieFault::EncoderFailed;
    lock.lock();
    // The compressor takes the frames one at a time, in order.
    a.changed.wait(lock, [&a, place] { return a.stopping || a.sent == place; });
    if (a.stopping)
      break;
    lock.unlock();
    if (fault == MovieFault::None)
      fault = avcodec_send_frame(context_, frame) < 0 ? MovieFault::EncoderFailed : Drain(packet, keep);
    if (fault == MovieFault::WriteFailed)
      fault = MovieFault::EncoderFailed; // a packet could not be kept: memory ran out
    lock.lock();
    a.packets.insert(a.packets.end(), made.begin(), made.end());
    made.clear();
    if (fault != MovieFault::None && a.fault == MovieFault::None)
      a.fault = fault;
    ++a.sent;
    a.changed.notify_all();
  }
  lock.unlock();
  for (AVPacket*& left : made)
    av_packet_free(&left);
  av_packet_free(&packet);
  av_frame_free(&source);
  av_frame_free(&frame);
  sws_freeContext(scaler);
}

MovieFault CVideoEncoder::DeliverAhead(const PacketSink& sink) {
  Ahead& a = *ahead_;
  std::vector<AVPacket*> finished;
  MovieFault fault = MovieFault::None;
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    finished.swap(a.packets);
    fault = a.fault;
  }
  bool kept = true;
  for (AVPacket*& packet : finished) {
    // The packets of a frame that failed are not the movie's.
    if (kept && fault == MovieFault::None)
      kept = sink(*packet);
    av_packet_free(&packet);
  }
  if (kept)
    return fault;
  std::lock_guard<std::mutex> lock(a.mutex);
  if (a.fault == MovieFault::None)
    a.fault = MovieFault::WriteFailed;
  return a.fault;
}

MovieFault CVideoEncoder::Drain(AVPacket* packet, const PacketSink& sink) {
  for (;;) {
    const int got = avcodec_receive_packet(context_, packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
      return MovieFault::None;
    if (got < 0)
      return MovieFault::EncoderFailed;
    // libavcodec's ProRes encoders leave the frame header's colour "unspecified"; decoders, and
    // ffprobe, take it from there rather than from the container.
    constexpr int kProResColourAt = 22; // frame size, "icpf", then 14 bytes of the frame header
    if (context_->codec_id == AV_CODEC_ID_PRORES && packet->size > kProResColourAt + 2 &&
        std::memcmp(packet->data + 4, "icpf", 4) == 0 && av_packet_make_writable(packet) >= 0) {
      packet->data[kProResColourAt] = static_cast<uint8_t>(context_->color_primaries);
      packet->data[kProResColourAt + 1] = static_cast<uint8_t>(context_->color_trc);
      packet->data[kProResColourAt + 2] = static_cast<uint8_t>(context_->colorspace);
    }
    const bool kept = sink(*packet);
    av_packet_unref(packet);
    if (!kept)
      return MovieFault::WriteFailed;
  }
}

MovieFault CVideoEncoder::Convert(SwsContext* scaler, AVFrame* frame, AVFrame* source, const CDib& image,
                                  int64_t index) const {
  // A compressor working on frames of its own threads still holds the last one: the picture
  // goes into fresh memory rather than a copy of what is about to be overwritten anyway.
  if (!av_frame_is_writable(frame)) {
    av_frame_unref(frame);
    frame->format = target_;
    frame->width = width_;
    frame->height = height_;
    if (av_frame_get_buffer(frame, 0) < 0)
      return MovieFault::EncoderFailed;
  }
  // The image is stored bottom row first: start at its top row and walk backwards.
  source->data[0] = const_cast<uint8_t*>(image.Row(height_ - 1));
  source->linesize[0] = -image.RowLength();
  if (sws_scale_frame(scaler, frame, source) < 0)
    return MovieFault::EncoderFailed;
  frame->pts = index;
  if (interlaced_) {
    frame->interlaced_frame = 1;
    frame->top_field_first = topFieldFirst_;
  }
  // A fixed quantiser is read from each frame.
  frame->quality = globalQuality_;
  return MovieFault::None;
}

MovieFault CVideoEncoder::Encode(const CDib& image, int64_t index, const PacketSink& sink) {
  if (!context_ || (!scaler_ && !ahead_) || flushed_)
    return MovieFault::NotOpen;
  if (!image.Pixels() || image.Width() != width_ || image.Height() != height_ || image.BitsPerPixel() != bits_)
    return MovieFault::ImageSizeChanged;
  if (!ahead_) {
    if (MovieFault fault = Convert(scaler_, frame_, source_, image, index); fault != MovieFault::None)
      return fault;
    if (avcodec_send_frame(context_, frame_) < 0)
      return MovieFault::EncoderFailed;
    return Drain(packet_, sink);
  }
  Ahead& a = *ahead_;
  if (MovieFault fault = DeliverAhead(sink); fault != MovieFault::None)
    return fault;
  {
    std::unique_lock<std::mutex> lock(a.mutex);
    a.changed.wait(lock, [&a] {
      return a.queued - a.sent < static_cast<int64_t>(a.slots.size()) || a.fault != MovieFault::None;
    });
  }
  // Only this thread hands frames in, and the slot's last frame is with the compressor.
  Ahead::Slot& slot = a.slots[static_cast<size_t>(a.queued) % a.slots.size()];
  if (!slot.image.CopyFrom(image))
    return MovieFault::EncoderFailed;
  slot.index = index;
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    ++a.queued;
  }
  a.changed.notify_all();
  return DeliverAhead(sink);
}

MovieFault CVideoEncoder::Flush(const PacketSink& sink) {
  if (!context_)
    return MovieFault::NotOpen;
  if (flushed_)
    return MovieFault::None;
  flushed_ = true;
  if (ahead_) {
    {
      std::unique_lock<std::mutex> lock(ahead_->mutex);
      ahead_->changed.wait(lock, [this] {
        return ahead_->sent == ahead_->queued || ahead_->fault != MovieFault::None;
      });
    }
    const MovieFault fault = DeliverAhead(sink);
    StopAhead();
    if (fault != MovieFault::None)
      return fault;
  }
  if (avcodec_send_frame(context_, nullptr) < 0)
    return MovieFault::EncoderFailed;
  return Drain(packet_, sink);
}
