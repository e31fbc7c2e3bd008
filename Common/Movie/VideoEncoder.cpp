#include "VideoEncoder.h"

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
#include <cstring>

int MjpegScaleFor(int quality) {
  const int q = std::clamp(quality, 0, 100);
  return 1 + (100 - q) * 30 / 100;
}

int H264RateFactorFor(int quality) {
  const int q = std::clamp(quality, 0, 100);
  return 51 - q * 41 / 100;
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

void CVideoEncoder::Close() {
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
    if (lowLatency_)
      av_dict_set(&options, "tune", "zerolatency", 0);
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

  frame_->format = target;
  frame_->width = width;
  frame_->height = height;
  if (av_frame_get_buffer(frame_, 0) < 0) {
    Close();
    return MovieFault::EncoderFailed;
  }
  // At 1920 x 1080 the conversion to 10-bit 4:2:2 alone takes longer than ProRes needs to
  // compress the frame on its own threads, so it is spread over threads too (bands of the
  // picture, each converted from the whole image: the same pixels as one thread gives).
  const AVPixelFormat source = bitsPerPixel == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  scaler_ = sws_alloc_context();
  source_ = av_frame_alloc();
  if (!scaler_ || !source_ || av_opt_set_int(scaler_, "srcw", width, 0) < 0 ||
      av_opt_set_int(scaler_, "srch", height, 0) < 0 || av_opt_set_int(scaler_, "dstw", width, 0) < 0 ||
      av_opt_set_int(scaler_, "dsth", height, 0) < 0 || av_opt_set_int(scaler_, "src_format", source, 0) < 0 ||
      av_opt_set_int(scaler_, "dst_format", target, 0) < 0 ||
      av_opt_set_int(scaler_, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, 0) < 0 ||
      av_opt_set_int(scaler_, "threads", std::max(0, conversionThreads_), 0) < 0 ||
      sws_init_context(scaler_, nullptr, nullptr) < 0) {
    Close();
    return MovieFault::EncoderFailed;
  }
  // The rendered RGB is full range; YUV gets the matrix and range the stream says it has.
  if (!(av_pix_fmt_desc_get(target)->flags & AV_PIX_FMT_FLAG_RGB)) {
    const int table = colour.matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    const int* coefficients = sws_getCoefficients(table);
    if (sws_setColorspaceDetails(scaler_, coefficients, 1, coefficients, colour.range == AVCOL_RANGE_JPEG ? 1 : 0, 0,
                                 1 << 16, 1 << 16) < 0) {
      Close();
      return MovieFault::EncoderFailed;
    }
  }
  source_->format = source;
  source_->width = width;
  source_->height = height;
  return MovieFault::None;
}

MovieFault CVideoEncoder::Drain(const PacketSink& sink) {
  for (;;) {
    const int got = avcodec_receive_packet(context_, packet_);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
      return MovieFault::None;
    if (got < 0)
      return MovieFault::EncoderFailed;
    // libavcodec's ProRes encoders leave the frame header's colour "unspecified"; decoders, and
    // ffprobe, take it from there rather than from the container.
    constexpr int kProResColourAt = 22; // frame size, "icpf", then 14 bytes of the frame header
    if (context_->codec_id == AV_CODEC_ID_PRORES && packet_->size > kProResColourAt + 2 &&
        std::memcmp(packet_->data + 4, "icpf", 4) == 0 && av_packet_make_writable(packet_) >= 0) {
      packet_->data[kProResColourAt] = static_cast<uint8_t>(context_->color_primaries);
      packet_->data[kProResColourAt + 1] = static_cast<uint8_t>(context_->color_trc);
      packet_->data[kProResColourAt + 2] = static_cast<uint8_t>(context_->colorspace);
    }
    const bool kept = sink(*packet_);
    av_packet_unref(packet_);
    if (!kept)
      return MovieFault::WriteFailed;
  }
}

MovieFault CVideoEncoder::Encode(const CDib& image, int64_t index, const PacketSink& sink) {
  if (!context_ || !scaler_ || flushed_)
    return MovieFault::NotOpen;
  if (!image.Pixels() || image.Width() != width_ || image.Height() != height_ || image.BitsPerPixel() != bits_)
    return MovieFault::ImageSizeChanged;
  // A compressor working on frames of its own threads still holds the last one: the picture
  // goes into fresh memory rather than a copy of what is about to be overwritten anyway.
  if (!av_frame_is_writable(frame_)) {
    const int format = frame_->format;
    av_frame_unref(frame_);
    frame_->format = format;
    frame_->width = width_;
    frame_->height = height_;
    if (av_frame_get_buffer(frame_, 0) < 0)
      return MovieFault::EncoderFailed;
  }
  // The image is stored bottom row first: start at its top row and walk backwards.
  source_->data[0] = const_cast<uint8_t*>(image.Row(height_ - 1));
  source_->linesize[0] = -image.RowLength();
  if (sws_scale_frame(scaler_, frame_, source_) < 0)
    return MovieFault::EncoderFailed;
  frame_->pts = index;
  if (context_->flags & AV_CODEC_FLAG_INTERLACED_DCT) {
    frame_->interlaced_frame = 1;
    frame_->top_field_first = context_->field_order == AV_FIELD_TT;
  }
  // A fixed quantiser is read from each frame.
  frame_->quality = context_->global_quality;
  if (avcodec_send_frame(context_, frame_) < 0)
    return MovieFault::EncoderFailed;
  return Drain(sink);
}

MovieFault CVideoEncoder::Flush(const PacketSink& sink) {
  if (!context_)
    return MovieFault::NotOpen;
  if (flushed_)
    return MovieFault::None;
  flushed_ = true;
  if (avcodec_send_frame(context_, nullptr) < 0)
    return MovieFault::EncoderFailed;
  return Drain(sink);
}
