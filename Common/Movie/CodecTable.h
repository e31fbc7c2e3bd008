// The compressors the program writes with: one table for every container, each row saying
// which containers may carry it. The AVI, QuickTime, MP4 and Matroska writers and the live
// stream all look their compressors up here, by the four characters CodecType holds.
#pragma once

#include <vector>

// Where a compressor may go: bits of CodecEntry::places.
enum CodecPlace : unsigned {
  kCodecInAvi = 1u << 0,
  kCodecInQuickTime = 1u << 1,
  kCodecInMp4 = 1u << 2,
  kCodecInMatroska = 1u << 3, // Matroska and NUT movies, to a file or a pipe
  kCodecLive = 1u << 4,       // live streams in Matroska or NUT
  kCodecLiveTs = 1u << 5,     // live streams in MPEG-TS
};

// One compressor, chosen by the four characters CodecType holds.
struct CodecEntry {
  const char* code = nullptr;        // exactly four characters in reading order, e.g. "MJPG", "rle "
  const char* name = nullptr;        // what plotvane-cli codecs shows
  const char* encoder = nullptr;     // libavcodec encoder name; null: uncompressed rows, no encoder
  const char* pixelFormat = nullptr; // the pixel layout the encoder is fed
  bool lossless = false;             // decodes back to the very pixels given
  bool intraOnly = true;             // every sample is a key frame
  int profile = -1;                  // libavcodec profile, -1 for the encoder's own
  const char* alphaPixelFormat = nullptr; // the layout for 32-bit frames with alpha; null: no alpha
  unsigned places = 0;               // CodecPlace bits
};

// True when the compressor keeps the alpha of 32-bit frames (uncompressed rows always do).
bool CodecCarriesAlpha(const CodecEntry& codec);

// The entry of place whose code is exactly code (case matters, "" matches an entry with code
// ""), or null.
const CodecEntry* FindCodec(unsigned place, const char* code);
// Every entry of place, in the order the program offers them.
std::vector<const CodecEntry*> CodecsIn(unsigned place);
// True when this system's libavcodec has the entry's encoder (always for uncompressed rows).
bool CodecAvailable(const CodecEntry& codec);
