// Windows bitmaps: uncompressed rows of 8, 16, 24 or 32 bits, bottom row first and padded to
// 4 bytes, which is the image buffer's own layout, so the pixel block is read in one piece.
#include "Readers.h"

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr uint32_t kBitFields = 3;

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(BytesToInt(p, 4, false));
}
uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(BytesToInt(p, 2, false));
}

// Bit-field masks that say exactly what an uncompressed file of that depth holds (5-5-5 for
// 16 bits, blue-green-red bytes for 32) describe no compression at all.
bool MasksArePlain(const unsigned char* masks, int bits) {
  const uint32_t red = Le32(masks);
  const uint32_t green = Le32(masks + 4);
  const uint32_t blue = Le32(masks + 8);
  if (bits == 16)
    return red == 0x7c00 && green == 0x03e0 && blue == 0x001f;
  if (bits == 32)
    return red == 0x00ff0000 && green == 0x0000ff00 && blue == 0x000000ff;
  return false;
}

} // namespace

int ReadBmp(CDib& image, FileStream& stream) {
  // The file header, the information header and the three colour masks that may follow it.
  unsigned char head[kFileHeaderBytes + kInfoHeaderBytes + 12] = {};
  if (!stream.Seek(0, kSeekStart) || stream.Read(head, sizeof(head)) < kFileHeaderBytes + kInfoHeaderBytes)
    return kLoadUnreadable;
  const unsigned char* info = head + kFileHeaderBytes;
  const uint32_t pixelOffset = Le32(head + 10);
  const uint32_t infoSize = Le32(info);
  const auto width = static_cast<int32_t>(Le32(info + 4));
  const auto height = static_cast<int32_t>(Le32(info + 8));
  const int bits = Le16(info + 14);
  const uint32_t compression = Le32(info + 16);
  // Older core headers (12 bytes) lay the fields out differently.
  if (infoSize < kInfoHeaderBytes)
    return kLoadUnreadable;
  if (compression != 0 && !(compression == kBitFields && MasksArePlain(info + kInfoHeaderBytes, bits)))
    return kLoadCompressed;
  if (width > kMaxImageSide || height > kMaxImageSide)
    return kLoadTooLarge;
  if (bits < 8)
    return kLoadTooFewColours;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return kLoadUnreadable;
  // A top-down file has a negative height, which Create refuses.
  if (!CreateForReading(image, width, height, bits))
    return kLoadNoMemory;

  if (bits == 8) {
    // 256 entries of blue, green, red, 0: the palette's own layout. Newer files have a
    // longer information header, and the palette follows it.
    if (!stream.Seek(kFileHeaderBytes + static_cast<long>(infoSize), kSeekStart))
      return kLoadUnreadable;
    const long got = stream.Read(image.Palette(), 256 * static_cast<long>(sizeof(PaletteEntry)));
    if (got < 0)
      return kLoadUnreadable;
  }
  if (!stream.Seek(static_cast<long>(pixelOffset), kSeekStart))
    return kLoadUnreadable;
  const long bytes = static_cast<long>(image.Height()) * image.RowLength();
  if (stream.Read(image.Pixels(), bytes) < 0)
    return kLoadUnreadable;
  return kLoadOk;
}
