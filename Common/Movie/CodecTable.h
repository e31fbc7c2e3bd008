// The compressors a movie container offers: each writer keeps a table of these entries, chosen by
// the four characters the CodecType setting holds.
#pragma once

// One compressor a container offers, chosen by the four characters CodecType holds.
struct CodecEntry {
  const char* code = nullptr;        // exactly four characters in reading order, e.g. "MJPG", "rle "
  const char* name = nullptr;        // what plotvane-cli codecs shows
  const char* encoder = nullptr;     // libavcodec encoder name; null: uncompressed rows, no encoder
  const char* pixelFormat = nullptr; // the pixel layout the encoder is fed
  bool lossless = false;             // decodes back to the very pixels given
  bool intraOnly = true;             // every sample is a key frame
  int profile = -1;                  // libavcodec profile, -1 for the encoder's own
  const char* alphaPixelFormat = nullptr; // the layout for 32-bit frames with alpha; null: no alpha
};

// True when the compressor keeps the alpha of 32-bit frames (uncompressed rows always do).
bool CodecCarriesAlpha(const CodecEntry& codec);

// The entry whose code is exactly code (case matters, "" matches an entry with code ""), or null.
// The table ends with an entry whose code is null.
const CodecEntry* FindCodec(const CodecEntry* table, const char* code);
// True when this system's libavcodec has the entry's encoder (always for uncompressed rows).
bool CodecAvailable(const CodecEntry& codec);
