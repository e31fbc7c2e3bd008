// Frame description messages as a renderer process is sent them, and the same messages with
// their picture's fields changed to what no movie sends.
#pragma once

#include "Chart/Doc/FrameWire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wire_craft {

// A show's description at frame with an 8 by 6 picture at 24 bits behind the chart (picture
// must outlive the description).
inline FrameDescription WithPicture(const CShow& show, CDib& picture, int frame = 0) {
  picture.Create(8, 6, 24);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 24; ++x)
      picture.Row(y)[x] = static_cast<uint8_t>(y * 40 + x);
  FrameDescription d;
  show.DescribeAt(frame, d);
  d.background = &picture;
  return d;
}

inline std::vector<unsigned char> Message(const FrameDescription* frames, int count) {
  CFrameWireWriter writer;
  std::vector<unsigned char> out;
  writer.Write(frames, count, out);
  return out;
}

// The fields of the picture the last description of message carries, which has paletteEntries
// entries and pixelBytes bytes of pixels: width, height, bits, palette count, then after the
// palette the pixel byte count.
struct PictureFields {
  size_t width = 0;
  size_t height = 0;
  size_t bits = 0;
  size_t paletteEntries = 0;
  size_t pixelBytes = 0;
};
inline PictureFields LastPicture(const std::vector<unsigned char>& message, size_t paletteEntries,
                                 size_t pixelBytes) {
  PictureFields at;
  at.width = message.size() - pixelBytes - 8 - 4 * paletteEntries - 16;
  at.height = at.width + 4;
  at.bits = at.width + 8;
  at.paletteEntries = at.width + 12;
  at.pixelBytes = at.width + 16 + 4 * paletteEntries;
  return at;
}

inline void Put(std::vector<unsigned char>& message, size_t at, uint64_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i)
    message[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace wire_craft
