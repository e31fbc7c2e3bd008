#include "Common/Movie/VideoEncoder.h"
#include "Common/Workers/ThreadStart.h"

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

// Each packet as the sink got it, with its time.
struct Packets {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<int64_t> times;
};

// frames frames of image, each row moved along by shift pixels more than in the frame before,
// compressed with threads converting the pixels and the frames compressed ahead or not.
Packets Compress(const CodecEntry& codec, const CDib& image, int frames, int shift, int threads, bool ahead = true) {
  const int width = image.Width();
  const int height = image.Height();
  const int bytes = image.BitsPerPixel() / 8;
  CDib moved(width, height, image.BitsPerPixel());
  CVideoEncoder encoder;
  encoder.SetConversionThreads(threads);
  encoder.SetWorkAhead(ahead);
  Packets got;
  const PacketSink keep = [&got](const AVPacket& packet) {
    got.bytes.emplace_back(packet.data, packet.data + packet.size);
    got.times.push_back(packet.pts);
    return true;
  };
  EXPECT_EQ(encoder.Open(codec, width, height, image.BitsPerPixel(), MovieRate{2997}, 80, false), MovieFault::None);
  for (int frame = 0; frame < frames; ++frame) {
    const int along = frame * shift * bytes;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * bytes; ++x)
        moved.Row(y)[x] = image.Row(y)[(x + along) % (width * bytes)];
    EXPECT_EQ(encoder.Encode(moved, frame, keep), MovieFault::None);
  }
  EXPECT_EQ(encoder.Flush(keep), MovieFault::None);
  return got;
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
    const Packets one = Compress(c.codec, image, 2, 0, 1);
    ASSERT_FALSE(one.bytes.empty());
    EXPECT_TRUE(Compress(c.codec, image, 2, 0, 7).bytes == one.bytes);
    EXPECT_TRUE(Compress(c.codec, image, 2, 0, 0).bytes == one.bytes);
  }
}

TEST(VideoEncoder, FramesCompressedAheadGiveTheBytesOfOneFrameAfterTheOther) {
  struct Case {
    CodecEntry codec;
    int bits;
  };
  const Case cases[] = {
      {{"avc1", "H.264", "libx264", "yuv420p", false, false, -1}, 24},
      {{"ap4h", "ProRes 4444", "prores_ks", "yuv444p10le", false, true, 4, "yuva444p10le"}, 32},
      {{"FFV1", "FFV1", "ffv1", "bgr0", true, true, -1, "bgra"}, 24},
      {{"MJPG", "Motion JPEG", "mjpeg", "yuvj420p", false, true, -1}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec.encoder);
    if (!CodecAvailable(c.codec))
      continue;
    CDib image;
    PaintTestImage(image, 320, 240, c.bits);
    // Every frame differs from the one before.
    const Packets one = Compress(c.codec, image, 30, 1, 0, false);
    ASSERT_EQ(one.bytes.size(), 30u);
    const Packets ahead = Compress(c.codec, image, 30, 1, 0, true);
    EXPECT_EQ(ahead.times, one.times);
    EXPECT_TRUE(ahead.bytes == one.bytes);
    // Where the system has no thread to give, or only some, the frames are compressed inside
    // Encode.
    for (const int starts : {0, 1}) {
      SetThreadStartsLeftForTests(starts);
      const Packets without = Compress(c.codec, image, 30, 1, 0, true);
      SetThreadStartsLeftForTests(-1);
      EXPECT_TRUE(without.bytes == one.bytes);
    }
  }
}

TEST(VideoEncoder, APacketTheSinkRefusesEndsTheFramesCompressedAhead) {
  // A packet a frame with no delay (slice threads), so the refusal comes within the frames.
  const CodecEntry codec{"FFV1", "FFV1", "ffv1", "bgr0", true, true, -1, "bgra"};
  CDib image;
  PaintTestImage(image, 320, 240, 24);
  CVideoEncoder encoder;
  int offered = 0;
  const PacketSink refuseThird = [&offered](const AVPacket&) { return ++offered < 3; };
  ASSERT_EQ(encoder.Open(codec, 320, 240, 24, MovieRate{2500}, 80, false), MovieFault::None);
  // The refusal comes back from a later Encode than the one that handed in the third frame:
  // the threads ahead and the compressor's own frame threads hold a few frames each, as many as
  // the machine has processors.
  MovieFault fault = MovieFault::None;
  int frame = 0;
  for (; frame < 400 && fault == MovieFault::None; ++frame)
    fault = encoder.Encode(image, frame, refuseThird);
  EXPECT_EQ(fault, MovieFault::WriteFailed);
  // Once refused, nothing more is offered and every later call says so.
  EXPECT_EQ(encoder.Encode(image, frame, refuseThird), MovieFault::WriteFailed);
  EXPECT_EQ(encoder.Flush(refuseThird), MovieFault::WriteFailed);
  EXPECT_EQ(offered, 3);
}

TEST(VideoEncoder, H264AboveHdHoldsFewerFramesThanItsDefaults) {
  struct Case {
    int width, height, processors;
    bool limited;
    int threads, lookAhead;
  };
  const Case cases[] = {
      {720, 486, 15, false, 0, 0},  {1920, 1080, 64, false, 0, 0}, {2560, 1440, 15, true, 5, 19},
      {3840, 2160, 15, true, 2, 6}, {4096, 4096, 15, true, 2, 4},  {3840, 2160, 1, true, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    int threads = 0;
    int lookAhead = 0;
    EXPECT_EQ(H264MemoryLimits(c.width, c.height, c.processors, threads, lookAhead), c.limited);
    if (c.limited) {
      EXPECT_EQ(threads, c.threads);
      EXPECT_EQ(lookAhead, c.lookAhead);
    }
  }
  // And x264 takes them.
  const CodecEntry codec{"avc1", "H.264", "libx264", "yuv420p", false, false, -1};
  CDib image;
  PaintTestImage(image, 3840, 2160, 24);
  CVideoEncoder encoder;
  ASSERT_EQ(encoder.Open(codec, 3840, 2160, 24, MovieRate{2997}, 80, false), MovieFault::None);
  EXPECT_EQ(encoder.Context()->thread_count, 2);
  int packets = 0;
  const PacketSink count = [&packets](const AVPacket&) { return ++packets > 0; };
  EXPECT_EQ(encoder.Encode(image, 0, count), MovieFault::None);
  EXPECT_EQ(encoder.Flush(count), MovieFault::None);
  EXPECT_EQ(packets, 1);
}

} // namespace
