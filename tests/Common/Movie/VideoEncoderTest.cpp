#include "Common/Movie/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Gradients crossed by one-pixel lines and a hard diagonal edge, with alpha in 32-bit images:
// whatever band a thread converts, its rows carry detail a seam between bands would change.
void PaintTestImage(CDib& image, int width, int height, int bits) {
  ASSERT_TRUE(image.Create(width, height, bits));
  const int bytes = bits / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + x * bytes;
      const bool line = x % 17 == 0 || y % 13 == 0;
      p[0] = static_cast<uint8_t>(line ? 255 : x * 255 / width);
      p[1] = static_cast<uint8_t>(line ? 0 : y * 255 / height);
      p[2] = static_cast<uint8_t>(x > y * 2 ? 220 : 30);
      if (bytes == 4)
        p[3] = static_cast<uint8_t>((x + y) % 256);
    }
  }
}

// The packets of two frames of image compressed with threads converting the pixels.
std::vector<uint8_t> Compress(const CodecEntry& codec, const CDib& image, int threads) {
  CVideoEncoder encoder;
  encoder.SetConversionThreads(threads);
  std::vector<uint8_t> bytes;
  const PacketSink keep = [&bytes](const AVPacket& packet) {
    bytes.insert(bytes.end(), packet.data, packet.data + packet.size);
    return true;
  };
  EXPECT_EQ(encoder.Open(codec, image.Width(), image.Height(), image.BitsPerPixel(), MovieRate{2997}, 80, false),
            MovieFault::None);
  EXPECT_EQ(encoder.Encode(image, 0, keep), MovieFault::None);
  EXPECT_EQ(encoder.Encode(image, 1, keep), MovieFault::None);
  EXPECT_EQ(encoder.Flush(keep), MovieFault::None);
  return bytes;
}

TEST(VideoEncoder, PixelsConvertedOnSeveralThreadsCompressToTheSameBytes) {
  struct Case {
    CodecEntry codec;
    int bits;
  };
  const Case cases[] = {
      {{"apch", "ProRes 422 HQ", "prores_ks", "yuv422p10le", false, true, 3}, 24},
      {{"ap4h", "ProRes 4444", "prores_ks", "yuv444p10le", false, true, 4, "yuva444p10le"}, 32},
      // Chroma halved down as well as across: bands must meet where two rows share chroma.
      {{"MJPG", "Motion JPEG", "mjpeg", "yuvj420p", false, true, -1}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec.code);
    if (!CodecAvailable(c.codec))
      GTEST_SKIP() << c.codec.encoder << " is not in this libavcodec";
    // An odd number of rows per band, and a height that does not divide evenly.
    CDib image;
    PaintTestImage(image, 720, 486, c.bits);
    const std::vector<uint8_t> one = Compress(c.codec, image, 1);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(Compress(c.codec, image, 7), one);
    EXPECT_EQ(Compress(c.codec, image, 0), one);
  }
}

} // namespace
