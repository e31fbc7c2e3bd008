#include "QuickTimeWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

int SpatialQualityFor(int quality) {
  if (quality < 20)
    return 0;
  if (quality < 40)
    return 256;
  if (quality < 60)
    return 512;
  if (quality < 80)
    return 768;
  return 1023;
}

struct CQuickTimeWriter::Movie {
  AVFormatContext* format = nullptr; // owns the stream and, while open, the file
  CVideoEncoder encoder;
  AVPacket* packet = nullptr;
  std::string path;
  int64_t frames = 0;
  int width = 0;
  int height = 0;
  bool failed = false;
  int error = 0; // errno of the write libavformat reported, 0 when it was not the system's

  void Release(bool removeFile) {
    encoder.Close();
    av_packet_free(&packet);
    if (format) {
      if (format->pb)
        avio_closep(&format->pb);
      avformat_free_context(format);
      format = nullptr;
      if (removeFile && !IsStreamedMoviePath(path))
        RemovePartialMovie(path.c_str());
    }
    frames = 0;
    failed = false;
    error = 0;
  }

  bool WritePacket(const AVPacket& source) {
    if (av_packet_ref(packet, &source) < 0)
      return false;
    return Write(false);
  }

  // Writes packet (time stamps in frames) as the next sample. Lent bytes (not reference
  // counted) are written before this returns, straight from where they lie; else libavformat
  // takes the reference.
  bool Write(bool lent) {
    AVStream* stream = format->streams[0];
    packet->stream_index = 0;
    packet->duration = 1;
    av_packet_rescale_ts(packet, encoder.Context()->time_base, stream->time_base);
    const int result = lent ? av_write_frame(format, packet) : av_interleaved_write_frame(format, packet);
    av_packet_unref(packet);
    if (result < 0) {
      failed = true;
      error = AVUNERROR(result);
    }
    return result >= 0;
  }
};

namespace {

AVFieldOrder FieldOrderForMov(FieldOrder order) {
  // Both fields of a frame lie in one sample, each line where it is shown.
  switch (order) {
  case FieldOrder::kUpperFirst:
    return AV_FIELD_TT;
  case FieldOrder::kLowerFirst:
    return AV_FIELD_BB;
  case FieldOrder::kProgressive:
    break;
  }
  return AV_FIELD_PROGRESSIVE;
}

} // namespace

CQuickTimeWriter::CQuickTimeWriter(MovieKind kind) : kind_(kind), movie_(std::make_unique<Movie>()) {}

CQuickTimeWriter::~CQuickTimeWriter() { movie_->Release(false); }

bool CQuickTimeWriter::IsOpen() const { return movie_->format != nullptr; }

MovieFault CQuickTimeWriter::Open(const char* path, const CDib& image, const MovieWriterOptions& options) {
  Movie& m = *movie_;
  m.Release(false);
  path_ = path ? path : "";
  const MoviePicture& picture = options.picture;
  if (!image.Pixels() || (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 32))
    return MovieFault::BadImage;
  // QuickTime's time scales in hundredths are 16-bit numbers; written exactly, the scale is
  // N x 1000 (60000 for 59.94), which the file's 32-bit field holds.
  const MovieRate rate = options.rate;
  if (rate.hundredths < 1 || rate.hundredths > 32767)
    return MovieFault::BadFrameRate;
  const CodecEntry* codec = MovieCodecFor(kind_, options.compressor.code);
  if (!codec)
    return MovieFault::UnknownCodec;
  if (image.BitsPerPixel() == 32 && !CodecCarriesAlpha(*codec))
    return MovieFault::CodecHasNoAlpha;
  // The compression steps 0..1023 as the encoder's 0..100.
  const int spatial =
    SpatialQualityFor(options.compressor.quality >= 0 ? options.compressor.quality : options.quality);
  const int quality = (spatial * 100 + 511) / 1023;
  m.encoder.SetPacketsOnly(options.compressedFrames);
  const MovieFault opened = m.encoder.Open(*codec, image.Width(), image.Height(), image.BitsPerPixel(),
                                           rate, quality, true,
                                           options.compressor.keyFrameInterval, picture);
  if (opened != MovieFault::None)
    return opened;

  m.path = path ? path : "";
  m.width = image.Width();
  m.height = image.Height();
  m.packet = av_packet_alloc();
  const bool pipe = IsStreamedMoviePath(m.path);
  const char* muxerName = kind_ == kMovieMp4 ? "mp4" : kind_ == kMovieMatroska ? "matroska" : kind_ == kMovieNut ? "nut" : "mov";
  if (!m.packet || avformat_alloc_output_context2(&m.format, nullptr, muxerName, nullptr) < 0) {
    m.Release(false);
    return MovieFault::QuickTime;
  }
  AVStream* stream = avformat_new_stream(m.format, nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, m.encoder.Context()) < 0) {
    m.Release(false);
    return MovieFault::QuickTime;
  }
  // The media's time scale is the rate's, each sample lasting one frame: 2997 and 100, or
  // exactly 30000 and 1001.
  stream->time_base = AVRational{1, rate.TimeScale()};
  stream->avg_frame_rate = AVRational{rate.TimeScale(), rate.FrameTicks()};
  // The field information and the pixel shape go into the sample description.
  stream->codecpar->field_order = FieldOrderForMov(picture.fields);
  // The stream's own pixel shape (the encoder's) is the container's too.
  stream->sample_aspect_ratio = stream->codecpar->sample_aspect_ratio;
  // libavformat's "pipe:1" is standard output; a file is opened by its path alone ("file:"), so a
  // name with a colon is never taken for a protocol.
  const std::string url = pipe ? std::string("pipe:1") : "file:" + m.path;
  createError_ = 0;
  // Compressed frames that are only lent go to the file straight from where they lie, rather
  // than through the small buffer the headers are put together in.
  const int flags = AVIO_FLAG_WRITE | (options.compressedFrames ? AVIO_FLAG_DIRECT : 0);
  if (const int opened = avio_open(&m.format->pb, url.c_str(), flags); opened < 0) {
    createError_ = AVUNERROR(opened);
    m.Release(false);
    return MovieFault::CannotCreateFile;
  }
  if (!options.segment.Whole())
    av_dict_set(&m.format->metadata, "comment", SegmentTag(options, image).c_str(), 0);
  AVDictionary* muxer = nullptr;
  if (kind_ == kMovieQuickTime || kind_ == kMovieMp4)
    av_dict_set_int(&muxer, "video_track_timescale", rate.TimeScale(), 0);
  const int header = avformat_write_header(m.format, &muxer);
  av_dict_free(&muxer);
  if (header < 0) {
    m.Release(true);
    return WriteFaultFor(AVUNERROR(header)) == MovieFault::DiskFull ? MovieFault::DiskFull : MovieFault::QuickTime;
  }
  return MovieFault::None;
}

MovieFault CQuickTimeWriter::AddFrame(const CDib& image) {
  Movie& m = *movie_;
  if (!m.format)
    return MovieFault::NotOpen;
  if (m.failed)
    return WriteFaultFor(m.error);
  MovieFault fault = m.encoder.Encode(image, m.frames, [&m](const AVPacket& p) { return m.WritePacket(p); });
  if (fault == MovieFault::WriteFailed)
    fault = WriteFaultFor(m.error);
  if (fault == MovieFault::None)
    ++m.frames;
  return fault;
}

MovieFault CQuickTimeWriter::AddPacket(const unsigned char* data, int size, bool key) {
  Movie& m = *movie_;
  if (!m.format)
    return MovieFault::NotOpen;
  if (m.failed)
    return WriteFaultFor(m.error);
  if (!data || size < 0)
    return MovieFault::BadImage;
  // One frame a packet, in order, as the encoder hands them over (it makes no B-frames). The
  // caller only lends the bytes: they are written as they lie, with no copy made.
  AVPacket* packet = m.packet;
  packet->data = const_cast<unsigned char*>(data);
  packet->size = size;
  packet->pts = m.frames;
  packet->dts = m.frames;
  packet->flags = key ? AV_PKT_FLAG_KEY : 0;
  if (!m.Write(true))
    return WriteFaultFor(m.error);
  ++m.frames;
  return MovieFault::None;
}

MovieFault CQuickTimeWriter::Close() {
  Movie& m = *movie_;
  if (!m.format)
    return MovieFault::NotOpen;
  MovieFault fault =
    m.failed ? WriteFaultFor(m.error) : m.encoder.Flush([&m](const AVPacket& p) { return m.WritePacket(p); });
  const int trailer = av_write_trailer(m.format);
  if (trailer < 0 && fault == MovieFault::None)
    fault = WriteFaultFor(AVUNERROR(trailer));
  const int closed = avio_closep(&m.format->pb);
  if (closed < 0 && fault == MovieFault::None)
    fault = WriteFaultFor(AVUNERROR(closed));
  m.Release(false);
  return fault;
}
