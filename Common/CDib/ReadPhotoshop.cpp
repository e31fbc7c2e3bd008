// Photoshop files: the merged picture at the end of the file, channel after channel, each
// either raw or run-length coded row by row. Greyscale, indexed and RGB pictures of 8 or 16
// bits a sample load (16-bit samples keep their high byte); bitmap pictures stay black.
#include "Readers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kHeaderBytes = 30;
constexpr size_t kColourTableBytes = 1536;
constexpr int kMaxChannelsRead = 4;

enum Mode : uint32_t { kBitmap = 0, kGreyscale = 1, kIndexed = 2, kRgb = 3 };

uint32_t Be32(const unsigned char* p) {
  return static_cast<uint32_t>(BytesToInt(p, 4, true));
}
uint32_t Be16(const unsigned char* p) {
  return static_cast<uint32_t>(BytesToInt(p, 2, true)) & 0xffff;
}

bool SkipSection(FileStream& stream) {
  unsigned char length[4];
  return ReadExactly(stream, length, 4) && stream.Seek(static_cast<long>(Be32(length)), kSeekCurrent);
}

struct Layout {
  uint32_t mode = kRgb;
  int width = 0;
  int bytesPerSample = 1;
  int pixelBytes = 3;
  const unsigned char* table = nullptr; // 1536 bytes: 256 red, 256 green, 256 blue
};

// Stores channel c of one file row into a stored row. Greyscale and indexed pictures take
// their colour from the first channel only; the others hold alpha or spot colours.
void StoreRow(const Layout& l, int c, const uint8_t* in, uint8_t* out) {
  const int step = l.bytesPerSample;
  const int pixel = l.pixelBytes;
  switch (l.mode) {
  case kGreyscale:
    if (c != 0)
      return;
    for (int x = 0; x < l.width; ++x, in += step, out += pixel) {
      out[0] = *in;
      out[1] = *in;
      out[2] = *in;
    }
    return;
  case kIndexed:
    if (c != 0)
      return;
    for (int x = 0; x < l.width; ++x, in += step, out += pixel) {
      out[0] = l.table[512 + *in];
      out[1] = l.table[256 + *in];
      out[2] = l.table[*in];
    }
    return;
  case kRgb: {
    static constexpr int kByteOf[kMaxChannelsRead] = {2, 1, 0, 3};
    out += kByteOf[c];
    for (int x = 0; x < l.width; ++x, in += step, out += pixel)
      *out = *in;
    return;
  }
  default:
    return;
  }
}

} // namespace

int ReadPhotoshop(CDib& image, FileStream& stream) {
  unsigned char head[kHeaderBytes] = {};
  if (!stream.Seek(0, kSeekStart) || !ReadExactly(stream, head, kHeaderBytes))
    return kLoadUnreadable;
  const uint32_t channels = Be16(head + 12);
  const uint32_t height = Be32(head + 14);
  const uint32_t width = Be32(head + 18);
  const uint32_t depth = Be16(head + 22);
  const uint32_t mode = Be16(head + 24);
  const uint32_t colourDataBytes = Be32(head + 26);
  if (mode > kRgb)
    return kLoadUnreadable;
  if (width > kMaxImageSide || height > kMaxImageSide)
    return kLoadTooLarge;
  if (channels == 0 || (depth != 1 && depth != 8 && depth != 16) || colourDataBytes > kColourTableBytes)
    return kLoadUnreadable;

  unsigned char table[kColourTableBytes] = {};
  unsigned char compression[2] = {};
  if (!ReadExactly(stream, table, static_cast<long>(colourDataBytes)) || !SkipSection(stream) || !SkipSection(stream) ||
      !ReadExactly(stream, compression, 2))
    return kLoadUnreadable;
  const bool runLength = Be16(compression) != 0;

  const int imageBits = channels >= 4 ? 32 : 24;
  if (!CreateForReading(image, static_cast<int>(width), static_cast<int>(height), imageBits))
    return kLoadNoMemory;
  if (mode == kBitmap || depth == 1) {
    SettleFourthByte(image, false);
    return kLoadOk;
  }

  Layout layout;
  layout.mode = mode;
  layout.width = static_cast<int>(width);
  layout.bytesPerSample = static_cast<int>(depth / 8);
  layout.pixelBytes = imageBits / 8;
  layout.table = table;
  const int rows = static_cast<int>(height);
  const int channelsRead = static_cast<int>(std::min<uint32_t>(channels, kMaxChannelsRead));
  const size_t rowBytes = static_cast<size_t>(width) * layout.bytesPerSample;
  const size_t channelLimit = static_cast<size_t>(height) * width * 3 * layout.bytesPerSample / 2;

  // Run-length files list every row's byte count, channel after channel.
  std::vector<uint32_t> rowCounts;
  if (runLength) {
    std::vector<unsigned char> bytes(static_cast<size_t>(channelsRead) * rows * 2);
    if (!ReadExactly(stream, bytes.data(), static_cast<long>(bytes.size())) ||
        !stream.Seek(static_cast<long>(channels - channelsRead) * rows * 2, kSeekCurrent))
      return kLoadUnreadable;
    rowCounts.resize(static_cast<size_t>(channelsRead) * rows);
    for (size_t k = 0; k < rowCounts.size(); ++k)
      rowCounts[k] = Be16(bytes.data() + 2 * k);
  }

  ByteBuffer channel;
  ByteBuffer row;
  if (runLength && !row.Allocate(rowBytes))
    return kLoadNoMemory;
  bool complete = true;
  for (int c = 0; c < channelsRead; ++c) {
    const uint32_t* counts = runLength ? rowCounts.data() + static_cast<size_t>(c) * rows : nullptr;
    size_t needed = rowBytes * rows;
    if (runLength) {
      needed = 0;
      for (int r = 0; r < rows; ++r)
        needed += counts[r];
      if (needed > channelLimit)
        return kLoadUnreadable;
    }
    // Never more than the file still holds, so a short file costs no large allocation.
    const size_t available = std::min(needed, static_cast<size_t>(BytesLeft(stream)));
    if (available > channel.Size() && !channel.Allocate(available))
      return kLoadNoMemory;
    const long got = stream.Read(channel.Data(), static_cast<long>(available));
    const size_t have = got > 0 ? static_cast<size_t>(got) : 0;
    if (have < needed)
      complete = false;

    size_t at = 0;
    for (int r = 0; r < rows; ++r) {
      const size_t length = runLength ? counts[r] : rowBytes;
      // Rows the file does not hold stay zero.
      if (length > have - at)
        break;
      const uint8_t* source = channel.Data() + at;
      if (runLength) {
        const size_t made = DecodePackBits(source, length, row.Data(), rowBytes);
        std::memset(row.Data() + made, 0, rowBytes - made);
        source = row.Data();
      }
      StoreRow(layout, c, source, image.Row(rows - 1 - r));
      at += length;
    }
  }
  // An RGB picture's fourth channel is its transparency; other pictures leave the byte unused.
  SettleFourthByte(image, mode == kRgb);
  return complete ? kLoadOk : kLoadUnreadable;
}
