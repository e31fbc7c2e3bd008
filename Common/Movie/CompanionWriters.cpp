#include "CompanionWriters.h"

#include "../CrossPlatform/Messages.h"
#include "CompanionAbi.h"
#include "CompanionLibrary.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

struct DpsState {
  std::unique_ptr<uint8_t[]> input;
  std::unique_ptr<uint8_t[]> output;
  CCompanionLibrary encoderLibrary;
  CCompanionLibrary makerLibrary;
  void* encoder = nullptr; // made by the encoder library, released through its table
  void* maker = nullptr;
};
DpsState gDps;

struct RtvState {
  CCompanionLibrary library;
  std::string path;
};
RtvState gRtv;

const MjpegEncoderOps* EncoderOps(void* object) { return *static_cast<const MjpegEncoderOps* const*>(object); }
const DpsMakerOps* MakerOps(void* object) { return *static_cast<const DpsMakerOps* const*>(object); }

int FailDps(int error) {
  CloseDps();
  return error;
}

} // namespace

int OpenDps(const char* path, long frameRate, long frameCount, int quality, int bitsPerPixel) {
  CloseDps();
  gDps.input.reset(new (std::nothrow) uint8_t[kDpsInputBytes]);
  if (!gDps.input)
    return FailDps(kDpsNoInputBuffer);
  gDps.output.reset(new (std::nothrow) uint8_t[kDpsOutputBytes]);
  if (!gDps.output)
    return FailDps(kDpsNoOutputBuffer);

  if (!gDps.encoderLibrary.Load(kMjpegEncoderLibrary))
    return FailDps(kDpsEncoderMissing);
  const auto createEncoder = reinterpret_cast<CreateMsMjpgEncEntry>(gDps.encoderLibrary.Find("CreateMsMjpgEnc"));
  if (!createEncoder)
    return FailDps(kDpsEncoderEntryMissing);
  const int32_t lines = frameRate == 25000 ? 625 : 525;
  const int32_t format = bitsPerPixel == 24 ? kDpsFormat24 : kDpsFormat32;
  if (createEncoder(lines, format, &gDps.encoder) != 0 || !gDps.encoder) {
    gDps.encoder = nullptr;
    return FailDps(kDpsEncoderFailed);
  }

  if (!gDps.makerLibrary.Load(kDpsMakerLibrary))
    return FailDps(kDpsMakerMissing);
  const auto createMaker = reinterpret_cast<CreateDpsMaker5Entry>(gDps.makerLibrary.Find("CreateDpsMaker5"));
  if (!createMaker)
    return FailDps(kDpsMakerEntryMissing);
  if (EncoderOps(gDps.encoder)->setQuality(gDps.encoder, quality * 100) != 0)
    return FailDps(kDpsQualityFailed);
  if (createMaker(path, lines, static_cast<int32_t>(frameCount), kDpsMakerMode, &gDps.maker) != 0 || !gDps.maker) {
    gDps.maker = nullptr;
    return FailDps(kDpsMakerFailed);
  }
  return kDpsOk;
}

int AddDpsFrame(const CDib& image) {
  if (!gDps.encoder || !gDps.maker || !image.Pixels())
    return kDpsFrameEncodeFailed;
  // The sizes DPS takes have rows of 720 pixels, which need no padding.
  const long frameBytes = static_cast<long>(image.Width()) * image.Height() * (image.BitsPerPixel() / 8);
  if (frameBytes > kDpsInputBytes)
    return kDpsFrameEncodeFailed;
  std::memcpy(gDps.input.get(), image.Pixels(), static_cast<size_t>(frameBytes));
  uint32_t size = static_cast<uint32_t>(frameBytes);
  if (EncoderOps(gDps.encoder)->encode(gDps.encoder, gDps.input.get(), gDps.output.get(), &size) != 0 ||
      size > static_cast<uint32_t>(kDpsOutputBytes))
    return kDpsFrameEncodeFailed;
  if (MakerOps(gDps.maker)->writeFrame(gDps.maker, gDps.output.get(), size) != 0)
    return kDpsFrameWriteFailed;
  return 0;
}

bool CloseDps() {
  gDps.input.reset();
  gDps.output.reset();
  if (gDps.encoder)
    EncoderOps(gDps.encoder)->release(gDps.encoder);
  gDps.encoder = nullptr;
  gDps.encoderLibrary.Release();
  if (gDps.maker)
    MakerOps(gDps.maker)->release(gDps.maker);
  gDps.maker = nullptr;
  gDps.makerLibrary.Release();
  return true;
}

bool OpenRtv(const char* path, const CDib& image) {
  gRtv.library.Release();
  if (!gRtv.library.Load(kVideoToasterLibrary)) {
    const std::string text = std::string(kVideoToasterLibrary) + " is not installed!";
    ShowMessage(text.c_str());
    return false;
  }
  gRtv.path = path ? path : "";
  const auto open = reinterpret_cast<VTOpenEntry>(gRtv.library.Find("VTOpen"));
  if (!open || open(gRtv.path.c_str(), image.Width(), image.Height(), image.BitsPerPixel()) == 0) {
    gRtv.library.Release();
    return false;
  }
  return true;
}

bool AddRtvFrame(int frame, const CDib& image) {
  if (!gRtv.library.IsLoaded())
    return false;
  const auto write = reinterpret_cast<VTWriteEntry>(gRtv.library.Find("VTWrite"));
  if (!write) {
    gRtv.library.Release();
    return false;
  }
  return write(gRtv.path.c_str(), frame, image.Width(), image.Height(), image.Pixels()) != 0;
}

bool CloseRtv() {
  if (!gRtv.library.IsLoaded())
    return false;
  const auto close = reinterpret_cast<VTCloseEntry>(gRtv.library.Find("VTClose"));
  if (!close) {
    gRtv.library.Release();
    return false;
  }
  const bool closed = close(gRtv.path.c_str()) != 0;
  gRtv.library.Release();
  return closed;
}
