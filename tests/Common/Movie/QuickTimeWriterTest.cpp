#include "../Movie/MovieProbe.h"
#include "Common/Movie/QuickTimeWriter.h"

#include <gtest/gtest.h>

using namespace movietest;

namespace {

std::string WriteQuickTime(const char* code, int quality, int frames, bool smooth, std::string* pixels,
                           int width = 64, int height = 48) {
  std::string name = "qt-";
  for (const char* c = code; *c; ++c)
    name += *c == ' ' ? '_' : *c;
  const std::string path = TempPath(name + "-" + std::to_string(quality) + ".mov");
  CDib image(width, height, 24);
  CQuickTimeWriter writer;
  EXPECT_EQ(writer.Open(path.c_str(), image, WriterOptions(2997, code, quality)), MovieFault::None) << code;
  for (int i = 0; i < frames; ++i) {
    FillFrame(image, i, smooth);
    EXPECT_EQ(writer.AddFrame(image), MovieFault::None) << code;
    if (pixels)
      *pixels += TopDownBgr(image);
  }
  EXPECT_EQ(writer.Close(), MovieFault::None) << code;
  return path;
}

} // namespace

TEST(QuickTimeWriter, SpatialQualitySteps) {
  const struct {
    int quality, spatial;
  } cases[] = {{0, 0}, {19, 0}, {20, 256}, {39, 256}, {40, 512}, {59, 512},
               {60, 768}, {79, 768}, {80, 1023}, {100, 1023}};
  for (const auto& c : cases)
    EXPECT_EQ(SpatialQualityFor(c.quality), c.spatial) << c.quality;
}

TEST(QuickTimeWriter, EveryCompressorWritesATrackOfTimeScaleRateTimesHundredAndSamplesOf100) {
  const struct {
    const char* code;
    const char* decoder;
    bool lossless;
  } cases[] = {{"rle ", "qtrle", true},   {"png ", "png", true},     {"jpeg", "mjpeg", false},
               {"apcn", "prores", false}, {"apch", "prores", false}, {"avc1", "h264", false}};
  for (const auto& c : cases) {
    std::string pixels;
    const std::string path = WriteQuickTime(c.code, 100, 6, !c.lossless, &pixels);
    auto probe = Probe(path);
    EXPECT_EQ(probe["codec_name"], c.decoder) << c.code;
    EXPECT_EQ(probe["codec_tag_string"], c.code) << c.code;
    EXPECT_EQ(probe["width"], "64") << c.code;
    EXPECT_EQ(probe["height"], "48") << c.code;
    EXPECT_EQ(probe["time_base"], "1/2997") << c.code;
    EXPECT_EQ(probe["r_frame_rate"], "2997/100") << c.code;
    EXPECT_EQ(probe["nb_read_frames"], "6") << c.code;
    EXPECT_EQ(PacketDurations(path), std::vector<long>(6, 100)) << c.code;
    const std::string decoded = DecodeBgr(path);
    if (c.lossless)
      EXPECT_EQ(decoded, pixels) << c.code;
    else
      EXPECT_LT(MeanDifference(decoded, pixels), 6.0) << c.code;
  }
}

TEST(QuickTimeWriter, TheEmptyCodecTypeGivesAnimation) {
  const std::string path = WriteQuickTime("", 50, 2, false, nullptr);
  EXPECT_EQ(Probe(path)["codec_tag_string"], "rle ");
}

TEST(QuickTimeWriter, LowerQualityMakesSmallerLossyFiles) {
  const size_t best = ReadFile(WriteQuickTime("jpeg", 100, 4, false, nullptr, 320, 240)).size();
  const size_t least = ReadFile(WriteQuickTime("jpeg", 10, 4, false, nullptr, 320, 240)).size();
  EXPECT_LT(least * 2, best);
}

TEST(QuickTimeWriter, AFailedOpenLeavesNoFile) {
  const struct {
    const char* code;
    int width;
    float fps;
    const char* name;
    MovieFault fault;
  } cases[] = {
    {"zzzz", 64, 25.0f, "unknown.mov", MovieFault::UnknownCodec},
    {"avc1", 63, 25.0f, "odd.mov", MovieFault::CodecRejectedSize},
    {"rle ", 64, 0.0f, "still.mov", MovieFault::BadFrameRate},
    {"rle ", 64, 25.0f, "no-such-folder/x.mov", MovieFault::CannotCreateFile},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    std::remove(path.c_str());
    CDib image(c.width, 48, 24);
    CQuickTimeWriter writer;
    EXPECT_EQ(writer.Open(path.c_str(), image, WriterOptions(MovieRate::FromFramesPerSecond(c.fps).hundredths, c.code)),
              c.fault)
      << c.name;
    EXPECT_FALSE(FileExists(path)) << c.name;
    EXPECT_EQ(writer.AddFrame(image), MovieFault::NotOpen) << c.name;
  }
}

TEST(QuickTimeWriter, AFullDiskIsNamedAsSuch) {
  // /dev/full takes the open and refuses every byte with "no space left".
  CDib image(64, 48, 24);
  CQuickTimeWriter writer;
  MovieFault fault = writer.Open("/dev/full", image, WriterOptions(2500, "rle "));
  for (int i = 0; fault == MovieFault::None && i < 64; ++i)
    fault = writer.AddFrame(image);
  if (fault == MovieFault::None)
    fault = writer.Close();
  else
    writer.Close();
  EXPECT_EQ(fault, MovieFault::DiskFull);
  EXPECT_TRUE(FileExists("/dev/full")) << "a device is never removed";
}
