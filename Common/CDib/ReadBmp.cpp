// Windows bitmaps: uncompressed rows of 8, 16, 24 or 32 bits, bottom row first and padded to
// 4 bytes, which is the image buffer's own layout, so the pixel block is read in one piece; and
// run-length coded pictures of 8 or 4 bits, which become 8-bit images over their palette.
#include "Readers.h"

#include <cstring>

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kAlphaMaskHeaderBytes = 56; // headers from this size on hold an alpha mask
constexpr uint32_t kRunLength8 = 1;
constexpr uint32_t kRunLength4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kOpaqueAlphaMask = 0xff000000;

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

// Run-length pictures, bottom row first: a count byte above 0 repeats the next byte (for 4 bits
// its two halves in turn) that many pixels; a 0 is followed by 0 (end of the row), 1 (end of the
// picture), 2 (a move right and up by the next two bytes) or a count of literal pixels padded
// to an even number of bytes. Every pixel is checked against its row and every byte against
// the input; pixels the codes do not reach stay 0.
void DecodeRunLength(CDib& image, const uint8_t* in, size_t inCount, bool fourBits) {
  const int width = image.Width();
  const int height = image.Height();
  int x = 0;
  int y = 0;
  size_t at = 0;
  auto put = [&](uint8_t index) {
    if (x < width && y < height)
      image.Row(y)[x] = index;
    ++x;
  };
  while (y < height && at + 2 <= inCount) {
    const int count = in[at];
    const uint8_t value = in[at + 1];
    at += 2;
    if (count > 0) {
      for (int k = 0; k < count && x < width; ++k)
        put(fourBits ? static_cast<uint8_t>(k % 2 == 0 ? value >> 4 : value & 0x0f) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (at + 2 > inCount)
        return;
      x += in[at];
      y += in[at + 1];
      at += 2;
    } else {
      const size_t bytes = fourBits ? (static_cast<size_t>(value) + 1) / 2 : value;
      if (bytes > inCount - at)
        return;
      for (int k = 0; k < value && x < width; ++k)
        put(fourBits ? static_cast<uint8_t>(k % 2 == 0 ? in[at + k / 2] >> 4 : in[at + k / 2] & 0x0f) : in[at + k]);
      at += bytes + (bytes & 1);
    }
  }
}

} // namespace

int ReadBmp(CDib& image, FileStream& stream) {
  // The file header, the information header (with the alpha mask of the longer ones) or the
  // three colour masks that may follow a short one.
  unsigned char head[kFileHeaderBytes + kAlphaMaskHeaderBytes] = {};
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
  const bool runLength = (compression == kRunLength8 && bits == 8) || (compression == kRunLength4 && bits == 4);
  const bool bitFields = compression == kBitFields && MasksArePlain(info + kInfoHeaderBytes, bits);
  if (compression != 0 && !runLength && !bitFields)
    return kLoadCompressed;
  if (width > kMaxImageSide || height > kMaxImageSide)
    return kLoadTooLarge;
  if (bits < 8 && !runLength)
    return kLoadTooFewColours;
  if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return kLoadUnreadable;
  // A top-down file has a negative height, which Create refuses.
  const int imageBits = runLength ? 8 : bits;
  if (!CreateForReading(image, width, height, imageBits))
    return kLoadNoMemory;

  if (imageBits == 8) {
    // Entries of blue, green, red, 0: the palette's own layout. Newer files have a longer
    // information header, and the palette follows it; a 4-bit file has 16 entries.
    if (!stream.Seek(kFileHeaderBytes + static_cast<long>(infoSize), kSeekStart))
      return kLoadUnreadable;
    const long entries = bits == 4 ? 16 : 256;
    const long got = stream.Read(image.Palette(), entries * static_cast<long>(sizeof(PaletteEntry)));
    if (got < 0)
      return kLoadUnreadable;
  }
  if (!stream.Seek(static_cast<long>(pixelOffset), kSeekStart))
    return kLoadUnreadable;
  if (runLength) {
    // A row of codes takes at most two bytes a pixel besides its end.
    ByteBuffer packed;
    size_t got = 0;
    const int read = ReadRemaining(stream, (2L * width + 4) * height + 2, packed, got);
    if (read != kLoadOk)
      return read;
    DecodeRunLength(image, packed.Data(), got, bits == 4);
    return kLoadOk;
  }
  const long bytes = static_cast<long>(image.Height()) * image.RowLength();
  if (stream.Read(image.Pixels(), bytes) < 0)
    return kLoadUnreadable;
  // The fourth byte of 32-bit pixels is alpha where an alpha mask says so. Files without masks
  // leave it unused: Windows tools write 0 there, others their alpha, and the all-zero test tells
  // the two apart.
  const bool alphaMask = !bitFields || infoSize < kAlphaMaskHeaderBytes || Le32(info + 52) == kOpaqueAlphaMask;
  SettleFourthByte(image, alphaMask);
  return kLoadOk;
}
