// The records of a RIFF AVI file with the OpenDML extension, as they lie in the file
// (little-endian, packed). Offsets in the comments count from the start of each record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "AVI records are written as their memory image");

// A four-character code with its first character in the lowest byte, as AVI stores codes.
constexpr uint32_t FourCC(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
// The same for a code held as text (missing characters count as 0; an empty text gives 0).
uint32_t FourCCFromText(const char* text);

constexpr uint32_t kAviHasIndex = 0x10;
constexpr uint32_t kAviKeyFrame = 0x10;     // idx1 flag
constexpr uint32_t kAviNotKeyFrame = 0x80000000u; // ix00 size bit
constexpr uint32_t kAviStandardPal = 1;
constexpr uint32_t kAviStandardNtsc = 2;
constexpr uint8_t kAviIndexOfIndexes = 0;
constexpr uint8_t kAviIndexOfChunks = 1;
constexpr int kAviSuperIndexSlots = 256;

#pragma pack(push, 1)
struct AviMainHeader {
  uint32_t microSecPerFrame = 0;
  uint32_t maxBytesPerSec = 0;
  uint32_t paddingGranularity = 0;
  uint32_t flags = kAviHasIndex;
  uint32_t totalFrames = 0; // frames in the first RIFF segment
  uint32_t initialFrames = 0;
  uint32_t streams = 1;
  uint32_t suggestedBufferSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t reserved[4] = {};
};

struct AviStreamHeader {
  uint32_t type = FourCC("vids");
  uint32_t handler = 0;
  uint32_t flags = 0;
  uint16_t priority = 0;
  uint16_t language = 0;
  uint32_t initialFrames = 0;
  uint32_t scale = 100; // 1001 for a rate written exactly
  uint32_t rate = 0; // rate / scale is the frame rate
  uint32_t start = 0;
  uint32_t length = 0; // frames in the whole file
  uint32_t suggestedBufferSize = 0;
  uint32_t quality = 0xFFFFFFFFu; // the compressor's default
  uint32_t sampleSize = 0;
  int16_t frame[4] = {}; // left, top, right, bottom
};

// The OpenDML video properties header (vprp), followed by one field description a field.
struct AviVideoProperties {
  uint32_t videoFormatToken = 0;
  uint32_t videoStandard = 0; // kAviStandardPal, kAviStandardNtsc or 0
  uint32_t verticalRefreshRate = 0; // fields (or frames) a second
  uint32_t hTotal = 0;
  uint32_t vTotal = 0;
  uint32_t frameAspectRatio = 0; // across in the high word, up in the low word: 0x00040003 for 4:3
  uint32_t frameWidth = 0;
  uint32_t frameHeight = 0;
  uint32_t fieldsPerFrame = 1;
};

struct AviFieldDescription {
  uint32_t compressedHeight = 0;
  uint32_t compressedWidth = 0;
  uint32_t validHeight = 0;
  uint32_t validWidth = 0;
  uint32_t validXOffset = 0;
  uint32_t validYOffset = 0;
  uint32_t videoXOffset = 0;
  uint32_t videoYValidStartLine = 0;
};

// One legacy index entry (idx1): offsets count from the "movi" code of the first segment.
struct AviOldIndexEntry {
  uint32_t chunkId = 0;
  uint32_t flags = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// The fixed part of both OpenDML index chunks, after their 8-byte chunk header.
struct AviIndexHeader {
  uint16_t longsPerEntry = 0;
  uint8_t indexSubType = 0;
  uint8_t indexType = 0;
  uint32_t entriesInUse = 0;
  uint32_t chunkId = 0;
  uint32_t reserved[3] = {}; // a chunk index keeps its 64-bit base offset in the first two
};

// An entry of the super index (indx): where one segment's chunk index lies.
struct AviSuperIndexEntry {
  uint64_t offset = 0; // of the ix00 chunk header, from the start of the file
  uint32_t size = 0;   // of the ix00 chunk with its header
  uint32_t duration = 0; // frames it indexes
};

// An entry of a segment's chunk index (ix00): data offset from the index's base.
struct AviChunkIndexEntry {
  uint32_t offset = 0;
  uint32_t size = 0; // kAviNotKeyFrame set for a delta frame
};
#pragma pack(pop)

static_assert(sizeof(AviMainHeader) == 56);
static_assert(offsetof(AviMainHeader, totalFrames) == 16);
static_assert(offsetof(AviMainHeader, width) == 32);
static_assert(sizeof(AviStreamHeader) == 56);
static_assert(offsetof(AviStreamHeader, scale) == 20);
static_assert(offsetof(AviStreamHeader, rate) == 24);
static_assert(offsetof(AviStreamHeader, length) == 32);
static_assert(offsetof(AviStreamHeader, frame) == 48);
static_assert(sizeof(AviOldIndexEntry) == 16);
static_assert(sizeof(AviVideoProperties) == 36);
static_assert(sizeof(AviFieldDescription) == 32);
static_assert(sizeof(AviIndexHeader) == 24);
static_assert(sizeof(AviSuperIndexEntry) == 16);
static_assert(sizeof(AviChunkIndexEntry) == 8);

// The dmlh record: the frame count of the whole file, then room the extension reserves.
constexpr uint32_t kAviDmlhBytes = 248;
