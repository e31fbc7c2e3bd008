#include "QuickTimeWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

const CodecEntry kQuickTimeCodecs[] = {
  {"rle ", "Animation", "qtrle", "rgb24", true, true, -1},
  {"png ", "PNG", "png", "rgb24", true, true, -1},
  {"jpeg", "Photo - JPEG", "mjpeg", "yuvj420p", false, true, -1},
  {"apcn", "Apple ProRes 422", "prores_ks", "yuv422p10le", false, true, 2},
  {"apch", "Apple ProRes 422 HQ", "prores_ks", "yuv422p10le", false, true, 3},
  {"avc1", "H.264", "libx264", "yuv420p", false, false, -1},
  {},
};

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

int32_t TemporalRateFor(float framesPerSecond) {
  const auto n = static_cast<int16_t>(static_cast<long>(std::floor(framesPerSecond * 100.0 + 0.5)));
  return static_cast<int32_t>(n) * 65536 / 100;
}

namespace {

QuickTimeCompression gCompression;
QuickTimeCompressionDialog gDialog = nullptr;

struct QuickTimeMovie {
  AVFormatContext* format = nullptr; // owns the stream and, while open, the file
  CVideoEncoder encoder;
  AVPacket* packet = nullptr;
  std::string path;
  int64_t frames = 0;
  int width = 0;
  int height = 0;
  bool failed = false;
  int error = 0; // errno of the write libavformat reported, 0 when it was not the system's
};
QuickTimeMovie gMovie;

void ReleaseMovie(bool removeFile) {
  gMovie.encoder.Close();
  av_packet_free(&gMovie.packet);
  if (gMovie.format) {
    if (gMovie.format->pb)
      avio_closep(&gMovie.format->pb);
    avformat_free_context(gMovie.format);
    gMovie.format = nullptr;
    if (removeFile)
      RemovePartialMovie(gMovie.path.c_str());
  }
  gMovie.frames = 0;
  gMovie.failed = false;
  gMovie.error = 0;
}

bool WritePacket(const AVPacket& packet) {
  if (av_packet_ref(gMovie.packet, &packet) < 0)
    return false;
  AVStream* stream = gMovie.format->streams[0];
  gMovie.packet->stream_index = 0;
  gMovie.packet->duration = 1;
  av_packet_rescale_ts(gMovie.packet, gMovie.encoder.Context()->time_base, stream->time_base);
  const int result = av_interleaved_write_frame(gMovie.format, gMovie.packet);
  av_packet_unref(gMovie.packet);
  if (result < 0) {
    gMovie.failed = true;
    gMovie.error = AVUNERROR(result);
  }
  return result >= 0;
}

} // namespace

const QuickTimeCompression& CurrentQuickTimeCompression() { return gCompression; }

void SetQuickTimeCompressionDialog(QuickTimeCompressionDialog dialog) { gDialog = dialog; }

bool StartQuickTime() { return true; }

bool ChooseQuickTimeCompression(CWindow* window, float framesPerSecond, int quality, const char* codecType) {
  if (!StartQuickTime())
    return false;
  QuickTimeCompression settings = gCompression;
  std::snprintf(settings.codecType, sizeof settings.codecType, "%s", codecType ? codecType : "");
  settings.temporalRate = TemporalRateFor(framesPerSecond);
  settings.spatialQuality = SpatialQualityFor(quality);
  if (gDialog && !gDialog(window, settings))
    return false;
  settings.chosen = true;
  gCompression = settings;
  return true;
}

MovieFault OpenQuickTimeMovie(const char* path, const CDib& image, float framesPerSecond) {
  return OpenQuickTimeMovie(path, image, framesPerSecond, gCompression);
}

MovieFault OpenQuickTimeMovie(const char* path, const CDib& image, float framesPerSecond,
                              const QuickTimeCompression& settings) {
  ReleaseMovie(false);
  if (!image.Pixels() || (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 32))
    return MovieFault::BadImage;
  const long rate = std::lround(framesPerSecond * 100.0);
  if (rate < 1 || rate > 32767)
    return MovieFault::BadFrameRate;
  const char* code = settings.codecType[0] ? settings.codecType : kQuickTimeDefaultCodec;
  const CodecEntry* codec = FindCodec(kQuickTimeCodecs, code);
  if (!codec)
    return MovieFault::UnknownCodec;
  // The compression steps 0..1023 as the encoder's 0..100.
  const int quality = (settings.spatialQuality * 100 + 511) / 1023;
  const MovieFault opened = gMovie.encoder.Open(*codec, image.Width(), image.Height(), image.BitsPerPixel(),
                                                static_cast<int>(rate), quality, true, settings.keyFrameRate);
  if (opened != MovieFault::None)
    return opened;

  gMovie.path = path ? path : "";
  gMovie.width = image.Width();
  gMovie.height = image.Height();
  gMovie.packet = av_packet_alloc();
  if (!gMovie.packet || avformat_alloc_output_context2(&gMovie.format, nullptr, "mov", gMovie.path.c_str()) < 0) {
    ReleaseMovie(false);
    return MovieFault::QuickTime;
  }
  AVStream* stream = avformat_new_stream(gMovie.format, nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, gMovie.encoder.Context()) < 0) {
    ReleaseMovie(false);
    return MovieFault::QuickTime;
  }
  stream->time_base = AVRational{1, static_cast<int>(rate)};
  stream->avg_frame_rate = AVRational{static_cast<int>(rate), 100};
  if (avio_open(&gMovie.format->pb, gMovie.path.c_str(), AVIO_FLAG_WRITE) < 0) {
    ReleaseMovie(false);
    return MovieFault::CannotCreateFile;
  }
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "video_track_timescale", rate, 0);
  const int header = avformat_write_header(gMovie.format, &options);
  av_dict_free(&options);
  if (header < 0) {
    ReleaseMovie(true);
    return WriteFaultFor(AVUNERROR(header)) == MovieFault::DiskFull ? MovieFault::DiskFull : MovieFault::QuickTime;
  }
  return MovieFault::None;
}

MovieFault AddQuickTimeFrame(const CDib& image) {
  if (!gMovie.format)
    return MovieFault::NotOpen;
  if (gMovie.failed)
    return WriteFaultFor(gMovie.error);
  MovieFault fault = gMovie.encoder.Encode(image, gMovie.frames, WritePacket);
  if (fault == MovieFault::WriteFailed)
    fault = WriteFaultFor(gMovie.error);
  if (fault == MovieFault::None)
    ++gMovie.frames;
  return fault;
}

MovieFault CloseQuickTimeMovie() {
  if (!gMovie.format)
    return MovieFault::NotOpen;
  MovieFault fault = gMovie.failed ? WriteFaultFor(gMovie.error) : gMovie.encoder.Flush(WritePacket);
  const int trailer = av_write_trailer(gMovie.format);
  if (trailer < 0 && fault == MovieFault::None)
    fault = WriteFaultFor(AVUNERROR(trailer));
  const int closed = avio_closep(&gMovie.format->pb);
  if (closed < 0 && fault == MovieFault::None)
    fault = WriteFaultFor(AVUNERROR(closed));
  ReleaseMovie(false);
  return fault;
}
