#include "LiveStream.h"

#include "MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/rational.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::string Scheme(const std::string& address) {
  const size_t colon = address.find("://");
  return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

unsigned LivePlace(LiveContainer container) {
  return container == LiveContainer::kTransportStream ? kCodecLiveTs : kCodecLive;
}

} // namespace

bool LiveContainerFor(const std::string& address, bool nut, LiveContainer& container) {
  const std::string scheme = Scheme(address);
  if (scheme == "udp" || scheme == "srt" || scheme == "rist" || scheme == "rtp") {
    container = LiveContainer::kTransportStream;
    return !nut;
  }
  if (IsStreamedMoviePath(address) || scheme == "tcp") {
    container = nut ? LiveContainer::kNut : LiveContainer::kMatroska;
    return true;
  }
  return false;
}

const CodecEntry* FindLiveCodec(LiveContainer container, const char* code) {
  return FindCodec(LivePlace(container), code);
}

std::string LiveCodecList(LiveContainer container) {
  std::string list;
  for (const CodecEntry* c : CodecsIn(LivePlace(container)))
    list += (list.empty() ? "" : ", ") + std::string(c->code);
  return list;
}

bool CLiveStream::Open(const LiveStreamOptions& options, std::string& why) {
  Close();
  static std::once_flag network;
  std::call_once(network, [] { avformat_network_init(); });
  address_ = options.address;
  const std::string url = IsStreamedMoviePath(options.address) ? "pipe:1" : options.address;
  const std::string scheme = Scheme(options.address);
  const char* format = "mpegts";
  if (options.container == LiveContainer::kMatroska)
    format = "matroska";
  else if (options.container == LiveContainer::kNut)
    format = "nut";
  else if (scheme == "rtp")
    format = "rtp_mpegts";
  if (!options.codec) {
    why = "no compressor for the stream";
    return false;
  }
  if (avformat_alloc_output_context2(&context_, nullptr, format, url.c_str()) < 0 || !context_) {
    why = std::string("libavformat cannot write ") + format;
    return false;
  }
  const bool globalHeader = (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  encoder_.SetLowLatency(true);
  // About a second between key frames, so a receiver that joins late shows a picture soon.
  const int keyInterval = options.rate.hundredths / 100 > 0 ? options.rate.hundredths / 100 : 1;
  const MovieFault fault =
      encoder_.Open(*options.codec, options.width, options.height, options.bitsPerPixel, options.rate, options.quality,
                    globalHeader, keyInterval, options.picture);
  if (fault != MovieFault::None) {
    why = std::string(options.codec->name) + ": " + MovieFaultText(fault);
    Close();
    return false;
  }
  AVCodecContext* coder = encoder_.Context();
  stream_ = avformat_new_stream(context_, nullptr);
  if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, coder) < 0) {
    why = "libavformat cannot make the stream";
    Close();
    return false;
  }
  stream_->time_base = coder->time_base;
  stream_->avg_frame_rate = coder->framerate;
  stream_->r_frame_rate = coder->framerate;
  // The pixel shape the stream itself says, in the container too.
  AVRational sample{1, 1};
  SampleAspectFor(options.picture, options.width, options.height, sample.num, sample.den);
  stream_->sample_aspect_ratio = sample;
  stream_->codecpar->sample_aspect_ratio = sample;
  if (options.picture.fields != FieldOrder::kProgressive)
    stream_->codecpar->field_order = options.picture.fields == FieldOrder::kUpperFirst ? AV_FIELD_TT : AV_FIELD_BB;

  AVDictionary* io = nullptr;
  if (scheme == "udp" || scheme == "rtp")
    av_dict_set(&io, "pkt_size", "1316", 0); // seven transport packets, as receivers expect
  const int opened = avio_open2(&context_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &io);
  av_dict_free(&io);
  if (opened < 0) {
    why = "cannot open: " + AvError(opened);
    Close();
    return false;
  }
  // Every frame goes out as soon as it is coded.
  context_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
  context_->max_delay = 0;
  AVDictionary* mux = nullptr;
  if (options.container == LiveContainer::kMatroska) {
    av_dict_set(&mux, "live", "1", 0);
    av_dict_set_int(&mux, "cluster_time_limit", 1, 0);
  }
  const int header = avformat_write_header(context_, &mux);
  av_dict_free(&mux);
  if (header < 0) {
    why = "cannot start the stream: " + AvError(header);
    failed_ = true;
    Close();
    return false;
  }
  return true;
}

void LivePackets::Clear() {
  for (AVPacket*& packet : packets_)
    av_packet_free(&packet);
  packets_.clear();
}

void LivePackets::Swap(LivePackets& other) noexcept {
  packets_.swap(other.packets_);
  std::swap(tick_, other.tick_);
}

bool CLiveStream::Encode(const CDib& image, int64_t tick, LivePackets& packets, std::string& why) {
  packets.Clear();
  if (!context_ || failed_) {
    why = "the stream is closed";
    return false;
  }
  packets.tick_ = tick;
  const MovieFault fault = encoder_.Encode(image, tick, [&](const AVPacket& packet) {
    AVPacket* copy = av_packet_clone(&packet);
    if (copy)
      packets.packets_.push_back(copy);
    return copy != nullptr;
  });
  if (fault == MovieFault::None)
    return true;
  failed_ = true;
  why = MovieFaultText(fault);
  return false;
}

bool CLiveStream::WriteAt(LivePackets& packets, int64_t tick, std::string& why) {
  if (!context_ || failed_) {
    packets.Clear();
    why = "the stream is closed";
    return false;
  }
  shift_ = std::max<int64_t>(0, tick - packets.tick_);
  int written = 0;
  for (AVPacket* packet : packets.packets_)
    if (written >= 0)
      written = WritePacket(*packet, shift_);
  packets.Clear();
  if (written >= 0)
    return true;
  failed_ = true;
  why = "the receiver is gone: " + AvError(written);
  return false;
}

int CLiveStream::WritePacket(const AVPacket& packet, int64_t shift) {
  AVPacket* copy = av_packet_clone(&packet);
  if (!copy)
    return AVERROR(ENOMEM);
  copy->stream_index = stream_->index;
  if (copy->pts != AV_NOPTS_VALUE)
    copy->pts += shift;
  if (copy->dts != AV_NOPTS_VALUE)
    copy->dts += shift;
  av_packet_rescale_ts(copy, encoder_.Context()->time_base, stream_->time_base);
  const int written = av_write_frame(context_, copy);
  av_packet_free(&copy);
  return written;
}

void CLiveStream::Close() {
  if (context_ && stream_ && !failed_ && encoder_.IsOpen()) {
    encoder_.Flush([&](const AVPacket& packet) { return WritePacket(packet, shift_) >= 0; });
    if (context_->pb)
      av_write_trailer(context_);
  }
  encoder_.Close();
  if (context_) {
    if (context_->pb && !(context_->oformat->flags & AVFMT_NOFILE))
      avio_closep(&context_->pb);
    avformat_free_context(context_);
  }
  context_ = nullptr;
  stream_ = nullptr;
  failed_ = false;
  shift_ = 0;
}
