// DPS files (Motion JPEG by MsMjpgEnc, written by DPSMaker5) and VideoToaster files (KelvoRTV):
// both formats are made by companion libraries; this code only loads and calls them.
#pragma once

#include "../CDib/CDib.h"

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

// frameRate in thousandths of a frame per second (25000 gives 625 lines, any other 525);
// quality 0 to 100. 0 on success; on failure everything acquired is released again.
int OpenDps(const char* path, long frameRate, long frameCount, int quality, int bitsPerPixel);
// 0, kDpsFrameWriteFailed or kDpsFrameEncodeFailed.
int AddDpsFrame(const CDib& image);
// Releases the buffers, the library objects and the libraries. Always true.
bool CloseDps();

// False when the library or its entry is missing or VTOpen refuses; a missing library also shows
// "KelvoRTV.so is not installed!". Nothing stays loaded after a failure.
bool OpenRtv(const char* path, const CDib& image);
bool AddRtvFrame(int frame, const CDib& image);
bool CloseRtv();
