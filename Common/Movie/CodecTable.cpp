#include "CodecTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace {

constexpr unsigned kStreams = kCodecInMatroska | kCodecLive; // Matroska and NUT, files and live
constexpr unsigned kModern = kCodecInQuickTime | kStreams;   // QuickTime's and the streams'

// In the order each container offers them; the table ends with a null code.
const CodecEntry kCodecs[] = {
  {"", "Full Frames (Uncompressed)", nullptr, nullptr, true, true, -1, nullptr, kCodecInAvi},
  {"DIB ", "Full Frames (Uncompressed)", nullptr, nullptr, true, true, -1, nullptr, kCodecInAvi},
  {"MJPG", "Motion JPEG", "mjpeg", "yuvj420p", false, true, -1, nullptr, kCodecInAvi | kCodecLive},
  {"FFV1", "FFV1", "ffv1", "bgr0", true, true, -1, "bgra", kCodecInAvi | kStreams},
  {"H264", "H.264", "libx264", "yuv420p", false, false, -1, nullptr, kCodecInAvi | kCodecLive},
  {"rle ", "Animation", "qtrle", "rgb24", true, true, -1, "argb", kCodecInQuickTime | kCodecLive},
  {"png ", "PNG", "png", "rgb24", true, true, -1, "rgba", kModern},
  {"jpeg", "Photo - JPEG", "mjpeg", "yuvj420p", false, true, -1, nullptr, kModern},
  // libavcodec's two ProRes encoders write the same format; for 4:2:2 the fixed-quantiser one
  // is five times faster at 1080 lines and, on charts' flat colours and sharp edges, closer to
  // the picture at about the same size. 4444 keeps the encoder whose alpha we check.
  {"apcn", "Apple ProRes 422", "prores_aw", "yuv422p10le", false, true, 2, nullptr, kModern},
  {"apch", "Apple ProRes 422 HQ", "prores_aw", "yuv422p10le", false, true, 3, nullptr, kModern},
  {"ap4h", "Apple ProRes 4444", "prores_ks", "yuv444p10le", false, true, 4, "yuva444p10le", kModern},
  {"avc1", "H.264", "libx264", "yuv420p", false, false, -1, nullptr, kModern | kCodecInMp4 | kCodecLiveTs},
  {},
};

} // namespace

const CodecEntry* FindCodec(unsigned place, const char* code) {
  if (!code)
    return nullptr;
  for (const CodecEntry* entry = kCodecs; entry->code; ++entry)
    if ((entry->places & place) && std::strcmp(entry->code, code) == 0)
      return entry;
  return nullptr;
}

std::vector<const CodecEntry*> CodecsIn(unsigned place) {
  std::vector<const CodecEntry*> entries;
  for (const CodecEntry* entry = kCodecs; entry->code; ++entry)
    if (entry->places & place)
      entries.push_back(entry);
  return entries;
}

bool CodecCarriesAlpha(const CodecEntry& codec) { return !codec.encoder || codec.alphaPixelFormat; }

bool CodecAvailable(const CodecEntry& codec) {
  return !codec.encoder || avcodec_find_encoder_by_name(codec.encoder) != nullptr;
}
