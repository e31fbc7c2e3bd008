// Targa files: an 18-byte header, an ID field, an optional colour map and rows of 8, 16, 24 or
// 32 bits, bottom row first unless the descriptor says the first row is the top; stored as they
// are (types 1 to 3) or run-length coded (types 9 to 11).
#include "Readers.h"

#include <cstring>

namespace {

constexpr int kHeaderBytes = 18;
constexpr int kColourMapped = 1;
constexpr int kLastUncompressedType = 3;
constexpr int kRunLengthOffset = 8; // types 9, 10 and 11 are 1, 2 and 3 run-length coded
constexpr int kLastRunLengthType = 11;
constexpr int kTopRowFirst = 0x20;
constexpr int kAlphaBits = 0x0f;

int Le16(const unsigned char* p) {
  return BytesToInt(p, 2, false) & 0xffff;
}

// An 8-bit colour-mapped image gets the map's colours (entries of 15 or 16 bits 5-5-5, or of
// 24 or 32 bits blue, green, red) in its palette; entries beyond 255 cannot be indexed.
void ReadColourMap(CDib& image, const unsigned char* map, int first, int length, int entryBytes) {
  PaletteEntry* palette = image.Palette();
  for (int k = 0; k < length && first + k < 256; ++k) {
    const unsigned char* e = map + static_cast<size_t>(k) * static_cast<size_t>(entryBytes);
    PaletteEntry& p = palette[first + k];
    if (entryBytes == 2) {
      const int v = e[0] | (e[1] << 8);
      p = PaletteEntry{static_cast<uint8_t>((v & 0x1f) * 255 / 31), static_cast<uint8_t>(((v >> 5) & 0x1f) * 255 / 31),
                       static_cast<uint8_t>(((v >> 10) & 0x1f) * 255 / 31), 0};
    } else {
      p = PaletteEntry{e[0], e[1], e[2], 0};
    }
  }
}

// Run-length packets: a header byte whose top bit marks a run of one pixel repeated, else a
// literal of pixels; either way (header & 0x7f) + 1 pixels. Packets may go on from one row to the
// next; every pixel is checked against the input and lands inside its row, and decoding stops
// at the last pixel of the picture. Pixels the input does not reach stay zero.
void DecodeRunLength(CDib& image, const uint8_t* in, size_t inCount, int pixelBytes, bool topRowFirst) {
  const int width = image.Width();
  const int height = image.Height();
  const auto size = static_cast<size_t>(pixelBytes);
  size_t at = 0;
  int fileRow = 0;
  int x = 0;
  uint8_t* out = image.Row(topRowFirst ? height - 1 : 0);
  // One pixel to its place; false once the picture is full.
  auto put = [&](const uint8_t* pixel) {
    std::memcpy(out, pixel, size);
    out += size;
    if (++x < width)
      return true;
    x = 0;
    if (++fileRow == height)
      return false;
    out = image.Row(topRowFirst ? height - 1 - fileRow : fileRow);
    return true;
  };
  while (at < inCount) {
    const int header = in[at++];
    const int count = (header & 0x7f) + 1;
    const bool run = (header & 0x80) != 0;
    if (run && size > inCount - at)
      return;
    for (int k = 0; k < count; ++k) {
      if (!run && size > inCount - at)
        return;
      if (!put(in + at))
        return;
      if (!run)
        at += size;
    }
    if (run)
      at += size;
  }
}

} // namespace

int ReadTarga(CDib& image, FileStream& stream) {
  unsigned char head[kHeaderBytes] = {};
  if (!stream.Seek(0, kSeekStart) || !ReadExactly(stream, head, kHeaderBytes))
    return kLoadUnreadable;
  const int idLength = head[0];
  const int imageType = head[2];
  const int mapFirst = Le16(head + 3);
  const int mapLength = Le16(head + 5);
  const int mapEntryBits = head[7];
  const int width = Le16(head + 12);
  const int height = Le16(head + 14);
  const int depth = head[16];
  const int descriptor = head[17];

  if (depth < 8 || depth > 32 || width == 0 || height == 0)
    return kLoadUnreadable;
  const bool runLength = imageType > kLastUncompressedType;
  if (imageType > kLastRunLengthType || (runLength && imageType <= kRunLengthOffset))
    return kLoadCompressed;
  if (width > kMaxImageSide || height > kMaxImageSide)
    return kLoadTooLarge;
  // Rows are read as whole bytes per pixel; the buffer knows no other depths.
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return kLoadUnreadable;
  if (!CreateForReading(image, width, height, depth))
    return kLoadNoMemory;

  if (!stream.Seek(idLength, kSeekCurrent))
    return kLoadUnreadable;
  if (mapLength != 0) {
    const int entryBytes = (mapEntryBits + 7) / 8;
    const long mapBytes = static_cast<long>(mapLength) * entryBytes;
    const bool mapped = imageType == kColourMapped || imageType == kColourMapped + kRunLengthOffset;
    if (depth == 8 && mapped && (entryBytes == 2 || entryBytes == 3 || entryBytes == 4)) {
      ByteBuffer map;
      if (!map.Allocate(static_cast<size_t>(mapBytes)))
        return kLoadNoMemory;
      if (!ReadExactly(stream, map.Data(), mapBytes))
        return kLoadOk; // the file ends in its colour map: no rows to show
      ReadColourMap(image, map.Data(), mapFirst, mapLength, entryBytes);
    } else if (!stream.Seek(mapBytes, kSeekCurrent)) {
      return kLoadUnreadable;
    }
  }

  const long fileRow = static_cast<long>(width) * (depth / 8);
  const bool topRowFirst = (descriptor & kTopRowFirst) != 0;
  // The fourth byte of 32-bit pixels is alpha only when the descriptor gives alpha bits.
  const bool alpha = (descriptor & kAlphaBits) != 0;
  if (runLength) {
    // At most one header byte a pixel besides the pixels themselves.
    ByteBuffer packed;
    size_t got = 0;
    const int read = ReadRemaining(stream, (fileRow + width) * static_cast<long>(height), packed, got);
    if (read != kLoadOk)
      return read;
    DecodeRunLength(image, packed.Data(), got, depth / 8, topRowFirst);
  } else if (!topRowFirst && fileRow == image.RowLength()) {
    // No padding: the rows lie in the file exactly as in the buffer.
    if (stream.Read(image.Pixels(), fileRow * height) < 0)
      return kLoadUnreadable;
  } else {
    // Each file row goes straight to its place, from the top when the file starts there.
    for (int y = 0; y < height; ++y) {
      if (stream.Read(image.Row(topRowFirst ? height - 1 - y : y), fileRow) < fileRow)
        break;
    }
  }
  SettleFourthByte(image, alpha);
  return kLoadOk;
}
