#include "CompanionWriters.h"

#include "CompanionAbi.h"

#include <cstring>
#include <new>
#include <string>

namespace {

const MjpegEncoderOps* EncoderOps(void* object) { return *static_cast<const MjpegEncoderOps* const*>(object); }
const DpsMakerOps* MakerOps(void* object) { return *static_cast<const DpsMakerOps* const*>(object); }

} // namespace

MovieFault CDpsWriter::Open(const char* path, const CDib& image, const MovieWriterOptions& options) {
  Release();
  path_ = path ? path : "";
  error_ = kDpsOk;
  frameError_ = 0;
  if (!options.rate.Valid())
    return MovieFault::BadFrameRate;
  if (image.Width() != 720 || image.Height() != VideoHeightFor(options.rate))
    return MovieFault::DpsSize;
  // The library takes thousandths of a frame a second.
  error_ = Start(path_.c_str(), options.rate.hundredths * 10L, options.frameCount, options.quality,
                 image.BitsPerPixel());
  if (error_ != kDpsOk) {
    Release();
    return MovieFault::DpsLibrary;
  }
  return MovieFault::None;
}

int CDpsWriter::Start(const char* path, long thousandths, long frameCount, int quality, int bitsPerPixel) {
  input_.reset(new (std::nothrow) uint8_t[kDpsInputBytes]);
  if (!input_)
    return kDpsNoInputBuffer;
  output_.reset(new (std::nothrow) uint8_t[kDpsOutputBytes]);
  if (!output_)
    return kDpsNoOutputBuffer;

  if (!encoderLibrary_.Load(kMjpegEncoderLibrary))
    return kDpsEncoderMissing;
  const auto createEncoder = reinterpret_cast<CreateMsMjpgEncEntry>(encoderLibrary_.Find("CreateMsMjpgEnc"));
  if (!createEncoder)
    return kDpsEncoderEntryMissing;
  const int32_t lines = thousandths == kPalRate * 10L ? 625 : 525;
  const int32_t format = bitsPerPixel == 24 ? kDpsFormat24 : kDpsFormat32;
  if (createEncoder(lines, format, &encoder_) != 0 || !encoder_) {
    encoder_ = nullptr;
    return kDpsEncoderFailed;
  }

  if (!makerLibrary_.Load(kDpsMakerLibrary))
    return kDpsMakerMissing;
  const auto createMaker = reinterpret_cast<CreateDpsMaker5Entry>(makerLibrary_.Find("CreateDpsMaker5"));
  if (!createMaker)
    return kDpsMakerEntryMissing;
  if (EncoderOps(encoder_)->setQuality(encoder_, quality * 100) != 0)
    return kDpsQualityFailed;
  if (createMaker(path, lines, static_cast<int32_t>(frameCount), kDpsMakerMode, &maker_) != 0 || !maker_) {
    maker_ = nullptr;
    return kDpsMakerFailed;
  }
  return kDpsOk;
}

MovieFault CDpsWriter::AddFrame(const CDib& image) {
  frameError_ = kDpsFrameEncodeFailed;
  if (!encoder_ || !maker_)
    return MovieFault::NotOpen;
  if (!image.Pixels())
    return MovieFault::DpsFrame;
  // The sizes DPS takes have rows of 720 pixels, which need no padding.
  const long frameBytes = static_cast<long>(image.Width()) * image.Height() * (image.BitsPerPixel() / 8);
  if (frameBytes > kDpsInputBytes)
    return MovieFault::DpsFrame;
  std::memcpy(input_.get(), image.Pixels(), static_cast<size_t>(frameBytes));
  uint32_t size = static_cast<uint32_t>(frameBytes);
  if (EncoderOps(encoder_)->encode(encoder_, input_.get(), output_.get(), &size) != 0 ||
      size > static_cast<uint32_t>(kDpsOutputBytes))
    return MovieFault::DpsFrame;
  frameError_ = kDpsFrameWriteFailed;
  if (MakerOps(maker_)->writeFrame(maker_, output_.get(), size) != 0)
    return MovieFault::DpsFrame;
  frameError_ = 0;
  return MovieFault::None;
}

MovieFault CDpsWriter::Close() {
  if (!IsOpen())
    return MovieFault::NotOpen;
  Release();
  return MovieFault::None;
}

std::string CDpsWriter::Reason(MovieFault fault) const {
  std::string text = MovieFaultText(fault);
  if (fault == MovieFault::DpsLibrary)
    text += " (error " + std::to_string(error_) + ")";
  return text;
}

void CDpsWriter::Release() {
  input_.reset();
  output_.reset();
  if (encoder_)
    EncoderOps(encoder_)->release(encoder_);
  encoder_ = nullptr;
  encoderLibrary_.Release();
  if (maker_)
    MakerOps(maker_)->release(maker_);
  maker_ = nullptr;
  makerLibrary_.Release();
}

CRtvWriter::~CRtvWriter() {
  if (IsOpen())
    Close();
}

MovieFault CRtvWriter::Open(const char* path, const CDib& image, const MovieWriterOptions&) {
  library_.Release();
  path_ = path ? path : "";
  frame_ = 0;
  if (!library_.Load(kVideoToasterLibrary))
    return MovieFault::RtvMissing;
  const auto open = reinterpret_cast<VTOpenEntry>(library_.Find("VTOpen"));
  if (!open || open(path_.c_str(), image.Width(), image.Height(), image.BitsPerPixel()) == 0) {
    library_.Release();
    return MovieFault::RtvLibrary;
  }
  return MovieFault::None;
}

MovieFault CRtvWriter::AddFrame(const CDib& image) {
  if (!library_.IsLoaded())
    return MovieFault::NotOpen;
  const auto write = reinterpret_cast<VTWriteEntry>(library_.Find("VTWrite"));
  if (!write) {
    library_.Release();
    return MovieFault::RtvLibrary;
  }
  const int frame = frame_++;
  return write(path_.c_str(), frame, image.Width(), image.Height(), image.Pixels()) != 0 ? MovieFault::None
                                                                                         : MovieFault::RtvLibrary;
}

MovieFault CRtvWriter::Close() {
  if (!library_.IsLoaded())
    return MovieFault::NotOpen;
  const auto close = reinterpret_cast<VTCloseEntry>(library_.Find("VTClose"));
  const bool closed = close && close(path_.c_str()) != 0;
  library_.Release();
  return closed ? MovieFault::None : MovieFault::RtvLibrary;
}
