// What the DPS and VideoToaster companion libraries export, as the program calls them.
// Plain C entry points; library objects begin with a pointer to their table of operations,
// and every operation takes the object first. Results are 32-bit.
#pragma once

#include <cstdint>

extern "C" {

// The Motion JPEG encoder object of MsMjpgEnc: slot 1 encode (size holds the input size on entry
// and the compressed size on return), slot 2 set quality 0..10000, slot 3 release. 0 is success.
struct MjpegEncoderOps {
  void* slot0;
  int32_t (*encode)(void* self, const void* input, void* output, uint32_t* size);
  int32_t (*setQuality)(void* self, int32_t quality);
  void (*release)(void* self);
};

// The file maker object of DPSMaker5: slot 1 write frame, slot 2 release. 0 is success.
struct DpsMakerOps {
  void* slot0;
  int32_t (*writeFrame)(void* self, const void* data, uint32_t size);
  void (*release)(void* self);
};

// 0 on success.
using CreateMsMjpgEncEntry = int32_t (*)(int32_t lines, int32_t pixelFormat, void** encoder);
using CreateDpsMaker5Entry = int32_t (*)(const char* path, int32_t lines, int32_t frameCount, int32_t mode,
                                         void** maker);

// KelvoRTV: non-zero on success. The open file is named by its path in every call.
using VTOpenEntry = int32_t (*)(const char* path, int32_t width, int32_t height, int32_t bitsPerPixel);
using VTWriteEntry = int32_t (*)(const char* path, int32_t frame, int32_t width, int32_t height, const void* rows);
using VTCloseEntry = int32_t (*)(const char* path);
}

// File names of the companion libraries in the program's library folder or on the system path.
constexpr const char* kMjpegEncoderLibrary = "MsMjpgEnc.so";
constexpr const char* kDpsMakerLibrary = "DPSMaker5.so";
constexpr const char* kVideoToasterLibrary = "KelvoRTV.so";

// Pixel format codes of CreateMsMjpgEnc.
constexpr int32_t kDpsFormat24 = 12852; // 0x3234
constexpr int32_t kDpsFormat32 = 13106; // 0x3332
// The constant CreateDpsMaker5 is always given.
constexpr int32_t kDpsMakerMode = 4;
