// Stand-in for the Motion JPEG encoder library of DPS files.
#include "Common/Movie/CompanionAbi.h"
#include "StandIn.h"

#include <cstdio>
#include <cstring>

namespace {

int32_t Encode(void*, const void* input, void* output, uint32_t* size) {
  StandInRecord("encode %u", *size);
  if (StandInFails("encode"))
    return 1;
  // "Compresses" to a tenth: the first bytes of the frame.
  const uint32_t compressed = *size / 10;
  std::memcpy(output, input, compressed);
  *size = compressed;
  return 0;
}
int32_t SetQuality(void*, int32_t quality) {
  StandInRecord("setQuality %d", quality);
  return StandInFails("setQuality") ? 1 : 0;
}
void Release(void*) { StandInRecord("releaseEncoder"); }

const MjpegEncoderOps kOps = {nullptr, Encode, SetQuality, Release};
struct Encoder {
  const MjpegEncoderOps* ops = &kOps;
} gEncoder;

} // namespace

extern "C" int32_t CreateMsMjpgEnc(int32_t lines, int32_t format,
                                                                          void** encoder) {
  StandInRecord("CreateMsMjpgEnc %d %d", lines, format);
  if (StandInFails("CreateMsMjpgEnc"))
    return 1;
  *encoder = &gEncoder;
  return 0;
}
