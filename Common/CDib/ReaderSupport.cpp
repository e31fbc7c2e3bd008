#include "Readers.h"

#include <cstring>
#include <new>

bool CreateForReading(CDib& image, int width, int height, int bitsPerPixel) {
  // Create keeps the old pixels (and palette) when size and depth match; a fresh image is
  // already zero.
  const bool keeps = image.HasHeader() && image.Pixels() && image.Width() == width &&
                     image.Header()->height == height && image.BitsPerPixel() == bitsPerPixel;
  if (!image.Create(width, height, bitsPerPixel))
    return false;
  if (keeps) {
    std::memset(image.Pixels(), 0, static_cast<size_t>(image.Height()) * static_cast<size_t>(image.RowLength()));
    PaletteEntry* palette = image.Palette();
    for (int k = 0; k < image.PaletteSize(); ++k) {
      const auto level = static_cast<uint8_t>(k);
      palette[k] = PaletteEntry{level, level, level, 0};
    }
  }
  return true;
}

void SettleFourthByte(CDib& image, bool fileHasAlpha) {
  if (image.BitsPerPixel() != 32 || !image.Pixels())
    return;
  const int width = image.Width();
  const int height = image.Height();
  bool anyAlpha = false;
  for (int y = 0; fileHasAlpha && !anyAlpha && y < height; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x)
      if (row[4 * x + 3] != 0) {
        anyAlpha = true;
        break;
      }
  }
  if (anyAlpha)
    return;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x)
      row[4 * x + 3] = 255;
  }
}

bool ReadExactly(FileStream& stream, void* buffer, long count) {
  return stream.Read(buffer, count) == count;
}

long BytesLeft(FileStream& stream) {
  const long here = stream.Tell();
  const long length = stream.Length();
  if (here < 0 || length < here)
    return 0;
  return length - here;
}

bool ByteBuffer::Allocate(size_t size) {
  data_.reset(new (std::nothrow) uint8_t[size ? size : 1]);
  size_ = data_ ? size : 0;
  return data_ != nullptr;
}

int ReadRemaining(FileStream& stream, long most, ByteBuffer& buffer, size_t& got) {
  got = 0;
  const long left = BytesLeft(stream);
  const long want = left < most ? left : most;
  if (!buffer.Allocate(static_cast<size_t>(want)))
    return kLoadNoMemory;
  const long read = stream.Read(buffer.Data(), want);
  if (read < 0)
    return kLoadUnreadable;
  got = static_cast<size_t>(read);
  return kLoadOk;
}

size_t DecodePackBits(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount) {
  size_t i = 0;
  size_t o = 0;
  while (i < inCount && o < outCount) {
    const int n = static_cast<int8_t>(in[i++]);
    if (n >= 0) {
      size_t run = static_cast<size_t>(n) + 1;
      if (run > inCount - i)
        run = inCount - i;
      if (run > outCount - o)
        run = outCount - o;
      std::memcpy(out + o, in + i, run);
      i += static_cast<size_t>(n) + 1;
      o += run;
    } else if (n != -128) {
      if (i >= inCount)
        break;
      size_t run = static_cast<size_t>(1 - n);
      if (run > outCount - o)
        run = outCount - o;
      std::memset(out + o, in[i++], run);
      o += run;
    }
  }
  return o;
}
