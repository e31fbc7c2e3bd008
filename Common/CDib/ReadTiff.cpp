// Uncompressed TIFF files of 8-bit samples, one (grey), three (RGB) or four (RGBA) to a pixel,
// in one strip or several. Rows are stored top row first; each goes straight into its place
// in the buffer, and red and blue change places at the end.
#include "Readers.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kEntryBytes = 12;
constexpr int kTypeShort = 3;
constexpr int kTypeLong = 4;

enum Tag : int {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kPlanarConfiguration = 284,
  kExtraSamples = 338,
};
// Extra sample kinds that are transparency: premultiplied and straight alpha.
constexpr uint32_t kAssociatedAlpha = 1;
constexpr uint32_t kUnassociatedAlpha = 2;

struct Entry {
  int type = kTypeLong;
  uint32_t count = 0;
  unsigned char field[4] = {};
};

class TiffFile {
public:
  TiffFile(FileStream& stream, bool bigEndian) : stream_(stream), bigEndian_(bigEndian) {}

  uint32_t Get(const unsigned char* p, int bytes) const {
    return static_cast<uint32_t>(BytesToInt(p, bytes, bigEndian_)) & (bytes == 2 ? 0xffffu : 0xffffffffu);
  }

  // The first n values of an entry of SHORT or LONG values: in the value field itself when
  // they all fit there, else at the offset it holds. False when the file does not hold them.
  bool Values(const Entry& entry, uint32_t n, std::vector<uint32_t>& out) {
    const int size = entry.type == kTypeShort ? 2 : 4;
    out.assign(n, 0);
    if (n == 0)
      return true;
    if (static_cast<uint64_t>(entry.count) * size <= 4) {
      for (uint32_t j = 0; j < n && j * size < 4; ++j)
        out[j] = Get(entry.field + j * size, size);
      return true;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(n) * size);
    if (!stream_.Seek(static_cast<long>(Get(entry.field, 4)), kSeekStart) ||
        !ReadExactly(stream_, bytes.data(), static_cast<long>(bytes.size())))
      return false;
    for (uint32_t j = 0; j < n; ++j)
      out[j] = Get(bytes.data() + static_cast<size_t>(j) * size, size);
    return true;
  }

private:
  FileStream& stream_;
  bool bigEndian_ = false;
};

// Reads up to count rows of rowBytes into the buffer, file row first going to stored row
// Height() - 1 - first; returns how many rows arrived whole.
int ReadRows(CDib& image, FileStream& stream, int first, int count, long rowBytes) {
  for (int r = 0; r < count; ++r) {
    if (stream.Read(image.Row(image.Height() - 1 - (first + r)), rowBytes) < rowBytes)
      return r;
  }
  return count;
}

} // namespace

int ReadTiff(CDib& image, FileStream& stream) {
  unsigned char head[8] = {};
  if (!stream.Seek(0, kSeekStart) || !ReadExactly(stream, head, sizeof(head)))
    return kLoadUnreadable;
  bool bigEndian = false;
  if (head[0] == 'I' && head[2] == 42)
    bigEndian = false;
  else if (head[0] == 'M' && head[3] == 42)
    bigEndian = true;
  else
    return kLoadUnreadable;
  TiffFile file(stream, bigEndian);

  // The first directory, read whole wherever it lies.
  unsigned char countBytes[2] = {};
  if (!stream.Seek(static_cast<long>(file.Get(head + 4, 4)), kSeekStart) || !ReadExactly(stream, countBytes, 2))
    return kLoadUnreadable;
  const uint32_t entryCount = file.Get(countBytes, 2);
  std::vector<unsigned char> directory(static_cast<size_t>(entryCount) * kEntryBytes);
  const long got = stream.Read(directory.data(), static_cast<long>(directory.size()));
  if (got < 0)
    return kLoadUnreadable;

  uint32_t width = 32;
  uint32_t height = 32;
  uint32_t samples = 3;
  uint32_t rowsPerStrip = 8192;
  uint32_t planar = 1;
  uint32_t extraSample = 0; // unspecified: the fourth sample is no alpha
  Entry bitsPerSample{kTypeShort, 1, {}};
  // One strip at offset 1 unless the file says where its strips are.
  Entry strips{kTypeLong, 1, {}};
  strips.field[bigEndian ? 3 : 0] = 1;
  bitsPerSample.field[bigEndian ? 1 : 0] = 8;

  for (long at = 0; at + kEntryBytes <= got; at += kEntryBytes) {
    const unsigned char* e = directory.data() + at;
    const int tag = static_cast<int>(file.Get(e, 2));
    Entry entry;
    entry.type = static_cast<int>(file.Get(e + 2, 2));
    entry.count = file.Get(e + 4, 4);
    std::copy(e + 8, e + 12, entry.field);
    const uint32_t value = file.Get(entry.field, entry.type == kTypeLong ? 4 : 2);
    switch (tag) {
    case kImageWidth:
    case kImageLength:
      if (value > kMaxImageSide)
        return kLoadTooLarge;
      (tag == kImageWidth ? width : height) = value;
      break;
    case kCompression:
      if (value != 1)
        return kLoadCompressed;
      break;
    case kStripOffsets:
      strips = entry;
      break;
    case kBitsPerSample:
      bitsPerSample = entry;
      break;
    case kSamplesPerPixel:
      samples = value;
      break;
    case kRowsPerStrip:
      rowsPerStrip = value;
      break;
    case kPlanarConfiguration:
      planar = value;
      break;
    case kExtraSamples:
      extraSample = value;
      break;
    default:
      break;
    }
  }

  // One grey sample is an 8-bit image over the grey palette; two (grey and alpha) or more
  // than four have no buffer layout, nor have samples of other sizes or separate planes.
  if (samples != 1 && samples != 3 && samples != 4)
    return kLoadUnreadable;
  std::vector<uint32_t> sampleBits;
  if (!file.Values(bitsPerSample, 1, sampleBits) || sampleBits[0] != 8)
    return kLoadUnreadable;
  if (planar != 1 && samples > 1)
    return kLoadUnreadable;
  const int bits = static_cast<int>(8 * samples);
  if (!CreateForReading(image, static_cast<int>(width), static_cast<int>(height), bits))
    return kLoadNoMemory;

  const int rows = image.Height();
  const long rowBytes = static_cast<long>(width) * (bits / 8);
  if (strips.count <= 1) {
    std::vector<uint32_t> offset;
    if (file.Values(strips, 1, offset) && stream.Seek(static_cast<long>(offset[0]), kSeekStart))
      ReadRows(image, stream, 0, rows, rowBytes);
  } else {
    const uint32_t perStrip = rowsPerStrip == 0 || rowsPerStrip > height ? height : rowsPerStrip;
    const uint32_t needed = (height + perStrip - 1) / perStrip;
    std::vector<uint32_t> offsets;
    if (file.Values(strips, std::min(strips.count, needed), offsets)) {
      int done = 0;
      // A strip the file does not hold leaves its rows zero; the others still load.
      for (uint32_t j = 0; j < offsets.size() && done < rows; ++j) {
        const int count = std::min(static_cast<int>(perStrip), rows - done);
        if (stream.Seek(static_cast<long>(offsets[j]), kSeekStart))
          ReadRows(image, stream, done, count, rowBytes);
        done += count;
      }
    }
  }
  image.SwapRedBlue();
  SettleFourthByte(image, extraSample == kAssociatedAlpha || extraSample == kUnassociatedAlpha);
  return kLoadOk;
}
