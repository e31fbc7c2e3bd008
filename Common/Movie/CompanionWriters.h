// DPS files (Motion JPEG by MsMjpgEnc, written by DPSMaker5) and VideoToaster files (KelvoRTV):
// both formats are made by companion libraries; this code only loads and calls them.
#pragma once

#include "../CDib/CDib.h"
#include "CompanionLibrary.h"
#include "MovieWriter.h"

#include <cstdint>
#include <memory>

// Error numbers of OpenDps, in the order its steps can fail.
enum DpsError : int {
  kDpsOk = 0,
  kDpsMakerFailed = 1,     // CreateDpsMaker5 refused the file
  kDpsQualityFailed = 2,
  kDpsMakerEntryMissing = 3,
  kDpsMakerMissing = 4,
  kDpsEncoderFailed = 5,   // CreateMsMjpgEnc refused
  kDpsEncoderEntryMissing = 6,
  kDpsEncoderMissing = 7,
  kDpsNoOutputBuffer = 8,
  kDpsNoInputBuffer = 9,
};

// Results of AddDpsFrame.
constexpr int kDpsFrameWriteFailed = 1;
constexpr int kDpsFrameEncodeFailed = 2;

// The fixed DPS buffers: the largest frame the encoder takes and the largest it returns.
constexpr long kDpsInputBytes = 1728000;
constexpr long kDpsOutputBytes = 720L * 576 * 4;

// DPS files: 720 x 576 at 25 fps (625 lines) or 720 x 486 at the other rates (525 lines), 24 or
// 32 bits. The libraries are loaded by Open and released by Close.
class CDpsWriter : public CMovieWriter {
public:
  CDpsWriter() = default;
  ~CDpsWriter() override { Release(); }
  CDpsWriter(const CDpsWriter&) = delete;
  CDpsWriter& operator=(const CDpsWriter&) = delete;

  MovieKind Kind() const override { return kMovieDps; }
  // The size must be the rate's (MovieFault::DpsSize); the libraries' refusals are DpsLibrary
  // with Error() saying which step, and everything acquired is released again.
  MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options) override;
  MovieFault AddFrame(const CDib& image) override;
  MovieFault Close() override;
  bool IsOpen() const override { return maker_ != nullptr; }
  std::string Reason(MovieFault fault) const override;
  // The DpsError of the last Open, kDpsOk after a success.
  int Error() const { return error_; }
  // 0, kDpsFrameWriteFailed or kDpsFrameEncodeFailed: what the last AddFrame met.
  int FrameError() const { return frameError_; }

private:
  int Start(const char* path, long thousandths, long frameCount, int quality, int bitsPerPixel);
  void Release();

  std::unique_ptr<uint8_t[]> input_;
  std::unique_ptr<uint8_t[]> output_;
  CCompanionLibrary encoderLibrary_;
  CCompanionLibrary makerLibrary_;
  void* encoder_ = nullptr; // made by the encoder library, released through its table
  void* maker_ = nullptr;
  int error_ = kDpsOk;
  int frameError_ = 0;
};

// VideoToaster files through KelvoRTV (VTOpen, VTWrite, VTClose).
class CRtvWriter : public CMovieWriter {
public:
  CRtvWriter() = default;
  ~CRtvWriter() override;
  CRtvWriter(const CRtvWriter&) = delete;
  CRtvWriter& operator=(const CRtvWriter&) = delete;

  MovieKind Kind() const override { return kMovieVideoToaster; }
  // RtvMissing when the library is not installed; RtvLibrary when an entry is missing or VTOpen
  // refuses. Nothing stays loaded after a failure.
  MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options) override;
  MovieFault AddFrame(const CDib& image) override;
  MovieFault Close() override;
  bool IsOpen() const override { return library_.IsLoaded(); }

private:
  CCompanionLibrary library_;
  int frame_ = 0; // the index VTWrite is given next
};
