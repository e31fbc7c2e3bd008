#include "Common/Movie/AviFormat.h"
#include "Common/Movie/AviWriter.h"
#include "MovieProbe.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace movietest;

namespace {

// The stream header as it lies in the file: after "strh" and its size.
AviStreamHeader StreamHeaderOf(const std::string& file) {
  AviStreamHeader header;
  const size_t at = file.find("strh");
  if (at != std::string::npos && at + 8 + sizeof header <= file.size())
    std::memcpy(&header, file.data() + at + 8, sizeof header);
  return header;
}

std::string WriteMovie(const std::string& name, const char* code, int width, int height, float fps, int frames,
                       bool smooth, std::string* pixels, long long segmentLimit = 0) {
  const std::string path = TempPath(name);
  CDib image(width, height, 24);
  CAviWriter writer;
  if (segmentLimit)
    writer.SetSegmentLimit(segmentLimit);
  EXPECT_EQ(writer.Open(path.c_str(), image, WriterOptions(MovieRate::FromFramesPerSecond(fps).hundredths, code, 90)), MovieFault::None) << code;
  for (int i = 0; i < frames; ++i) {
    FillFrame(image, i, smooth);
    EXPECT_EQ(writer.AddFrame(image), MovieFault::None) << code << " frame " << i;
    if (pixels)
      *pixels += TopDownBgr(image);
  }
  EXPECT_EQ(writer.Close(), MovieFault::None) << code;
  return path;
}

} // namespace

TEST(AviWriter, StreamRateIsFramesPerSecondTimesHundredOverScaleHundred) {
  const struct {
    float fps;
    uint32_t rate;
    const char* probed;
  } cases[] = {{29.97f, 2997, "2997/100"}, {25.0f, 2500, "25/1"}, {23.976f, 2398, "1199/50"}};
  for (const auto& c : cases) {
    EXPECT_EQ(MovieRate::FromFramesPerSecond(c.fps).hundredths, static_cast<int>(c.rate));
    const std::string path = WriteMovie("rate.avi", "", 32, 16, c.fps, 3, false, nullptr);
    const AviStreamHeader header = StreamHeaderOf(ReadFile(path));
    EXPECT_EQ(header.type, FourCC("vids"));
    EXPECT_EQ(header.scale, 100u);
    EXPECT_EQ(header.rate, c.rate);
    EXPECT_EQ(header.length, 3u);
    EXPECT_EQ(Probe(path)["r_frame_rate"], c.probed) << c.fps;
  }
}

TEST(AviWriter, UncompressedFramesAreTheImageRowsAndDecodeExactly) {
  // 13 pixels wide: 39 bytes of pixels padded to 40 in every row.
  std::string pixels;
  const std::string path = WriteMovie("full.avi", "", 13, 7, 29.97f, 5, false, &pixels);
  const std::string file = ReadFile(path);
  const size_t format = file.find("strf");
  ASSERT_NE(format, std::string::npos);
  BitmapInfoHeader header;
  std::memcpy(&header, file.data() + format + 8, sizeof header);
  EXPECT_EQ(header.size, 40u);
  EXPECT_EQ(header.width, 13);
  EXPECT_EQ(header.height, 7);
  EXPECT_EQ(header.bitCount, 24);
  EXPECT_EQ(header.compression, 0u);
  EXPECT_EQ(header.xPelsPerMeter, 1600);
  EXPECT_NE(file.find("00db"), std::string::npos);
  EXPECT_NE(file.find("idx1"), std::string::npos);
  EXPECT_EQ(file.find("AVIX"), std::string::npos) << "a small file stays plain AVI";

  auto probe = Probe(path);
  EXPECT_EQ(probe["codec_name"], "rawvideo");
  EXPECT_EQ(probe["width"], "13");
  EXPECT_EQ(probe["height"], "7");
  EXPECT_EQ(probe["nb_read_frames"], "5");
  EXPECT_EQ(DecodeBgr(path), pixels);
}

TEST(AviWriter, EveryCompressorIsReadBackByARealDecoder) {
  const struct {
    const char* code;
    const char* decoder;
    bool lossless;
  } cases[] = {{"DIB ", "rawvideo", true}, {"MJPG", "mjpeg", false}, {"FFV1", "ffv1", true}, {"H264", "h264", false}};
  for (const auto& c : cases) {
    std::string pixels;
    const std::string path = WriteMovie(std::string("codec-") + c.code[0] + ".avi", c.code, 64, 48, 25.0f, 12,
                                        !c.lossless, &pixels);
    auto probe = Probe(path);
    EXPECT_EQ(probe["codec_name"], c.decoder) << c.code;
    EXPECT_EQ(probe["nb_read_frames"], "12") << c.code;
    EXPECT_EQ(probe["width"], "64") << c.code;
    EXPECT_EQ(probe["r_frame_rate"], "25/1") << c.code;
    const std::string decoded = DecodeBgr(path);
    if (c.lossless)
      EXPECT_EQ(decoded, pixels) << c.code;
    else
      EXPECT_LT(MeanDifference(decoded, pixels), 6.0) << c.code;
  }
}

TEST(AviWriter, PastTheSegmentLimitTheOpenDmlExtensionKeepsEveryFrame) {
  // 40 x 30 frames are 3,600 bytes; a 64 KB limit makes the file several RIFF segments.
  for (const char* code : {"", "FFV1"}) {
    std::string pixels;
    const std::string path = WriteMovie("odml.avi", code, 40, 30, 29.97f, 100, false, &pixels, 64 * 1024);
    const std::string file = ReadFile(path);
    EXPECT_NE(file.find("AVIX"), std::string::npos) << code;
    EXPECT_NE(file.find("indx"), std::string::npos) << code;
    EXPECT_NE(file.find("ix00"), std::string::npos) << code;
    EXPECT_NE(file.find("dmlh"), std::string::npos) << code;
    // Every segment stays within the limit.
    for (size_t at = file.find("RIFF"); at != std::string::npos; at = file.find("RIFF", at + 8)) {
      uint32_t size = 0;
      std::memcpy(&size, file.data() + at + 4, 4);
      EXPECT_LE(size + 8, 64u * 1024) << code;
      if (file.compare(at + 8, 4, "AVI ") != 0 && file.compare(at + 8, 4, "AVIX") != 0)
        break;
    }
    EXPECT_EQ(StreamHeaderOf(file).length, 100u) << code;
    EXPECT_EQ(Probe(path)["nb_read_frames"], "100") << code;
    EXPECT_EQ(DecodeBgr(path), pixels) << code;
  }
}

TEST(AviWriter, AFailedOpenLeavesNoFileAndNothingOpen) {
  CDib image(33, 20, 24);
  const struct {
    const char* code;
    float fps;
    const char* path;
    MovieFault fault;
  } cases[] = {
    {"H264", 25.0f, "odd.avi", MovieFault::CodecRejectedSize}, // 33 pixels: 4:2:0 needs even sides
    {"", 0.0f, "still.avi", MovieFault::BadFrameRate},
    {"", 25.0f, "no-such-folder/x.avi", MovieFault::CannotCreateFile},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.path);
    std::remove(path.c_str());
    CAviWriter writer;
    EXPECT_EQ(writer.Open(path.c_str(), image, WriterOptions(MovieRate::FromFramesPerSecond(c.fps).hundredths, c.code)), c.fault) << c.path;
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(FileExists(path)) << c.path;
    EXPECT_EQ(writer.AddFrame(image), MovieFault::NotOpen);
  }
}

TEST(AviWriter, AFrameThatCannotBeWrittenIsReported) {
  // /dev/full takes the open but refuses the bytes of the first frame.
  CDib image(320, 240, 24);
  CAviWriter writer;
  const MovieFault opened = writer.Open("/dev/full", image, WriterOptions(2500));
  // The device says it is out of room, and the fault says so.
  if (opened == MovieFault::None)
    EXPECT_EQ(writer.AddFrame(image), MovieFault::DiskFull);
  else
    EXPECT_EQ(opened, MovieFault::DiskFull);
  writer.Close();
  EXPECT_TRUE(FileExists("/dev/full")) << "a device is never removed";
}

TEST(AviWriter, FramesOfAnotherSizeAreRefused) {
  const std::string path = TempPath("sizes.avi");
  CDib image(32, 16, 24);
  CDib other(16, 16, 24);
  CAviWriter writer;
  ASSERT_EQ(writer.Open(path.c_str(), image, WriterOptions(2500)), MovieFault::None);
  EXPECT_EQ(writer.AddFrame(other), MovieFault::ImageSizeChanged);
  EXPECT_EQ(writer.AddFrame(image), MovieFault::None);
  EXPECT_EQ(writer.Close(), MovieFault::None);
  EXPECT_EQ(Probe(path)["nb_read_frames"], "1");
}
