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
  EXPECT_TRUE(ChooseQuickTimeCompression(nullptr, 29.97f, quality, code));
  CDib image(width, height, 24);
  EXPECT_EQ(OpenQuickTimeMovie(path.c_str(), image, 29.97f), MovieFault::None) << code;
  for (int i = 0; i < frames; ++i) {
    FillFrame(image, i, smooth);
    EXPECT_EQ(AddQuickTimeFrame(image), MovieFault::None) << code;
    if (pixels)
      *pixels += TopDownBgr(image);
  }
  EXPECT_EQ(CloseQuickTimeMovie(), MovieFault::None) << code;
  return path;
}

} // namespace

TEST(QuickTimeWriter, SpatialQualityStepsAndTemporalRate) {
  const struct {
    int quality, spatial;
  } cases[] = {{0, 0}, {19, 0}, {20, 256}, {39, 256}, {40, 512}, {59, 512},
               {60, 768}, {79, 768}, {80, 1023}, {100, 1023}};
  for (const auto& c : cases)
    EXPECT_EQ(SpatialQualityFor(c.quality), c.spatial) << c.quality;
  EXPECT_EQ(TemporalRateFor(29.97f), 1964113);
  EXPECT_EQ(TemporalRateFor(25.0f), 1638400);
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

TEST(QuickTimeWriter, ADialogMayChangeOrCancelTheSettings) {
  static int calls = 0;
  SetQuickTimeCompressionDialog([](CWindow*, QuickTimeCompression& settings) {
    ++calls;
    EXPECT_STREQ(settings.codecType, "jpeg"); // opens with what the caller passed
    EXPECT_EQ(settings.spatialQuality, 768);
    if (calls == 2)
      return false;
    std::snprintf(settings.codecType, sizeof settings.codecType, "png ");
    return true;
  });
  EXPECT_TRUE(ChooseQuickTimeCompression(nullptr, 25.0f, 70, "jpeg"));
  EXPECT_STREQ(CurrentQuickTimeCompression().codecType, "png ");
  EXPECT_FALSE(ChooseQuickTimeCompression(nullptr, 25.0f, 70, "jpeg"));
  EXPECT_STREQ(CurrentQuickTimeCompression().codecType, "png ") << "a cancelled dialog keeps the settings";
  SetQuickTimeCompressionDialog(nullptr);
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
    ASSERT_TRUE(ChooseQuickTimeCompression(nullptr, 25.0f, 100, c.code));
    CDib image(c.width, 48, 24);
    EXPECT_EQ(OpenQuickTimeMovie(path.c_str(), image, c.fps), c.fault) << c.name;
    EXPECT_FALSE(FileExists(path)) << c.name;
    EXPECT_EQ(AddQuickTimeFrame(image), MovieFault::NotOpen) << c.name;
  }
}

TEST(QuickTimeWriter, AFullDiskIsNamedAsSuch) {
  // /dev/full takes the open and refuses every byte with "no space left".
  ASSERT_TRUE(ChooseQuickTimeCompression(nullptr, 25.0f, 100, "rle "));
  CDib image(64, 48, 24);
  MovieFault fault = OpenQuickTimeMovie("/dev/full", image, 25.0f);
  for (int i = 0; fault == MovieFault::None && i < 64; ++i)
    fault = AddQuickTimeFrame(image);
  if (fault == MovieFault::None)
    fault = CloseQuickTimeMovie();
  else
    CloseQuickTimeMovie();
  EXPECT_EQ(fault, MovieFault::DiskFull);
  EXPECT_TRUE(FileExists("/dev/full")) << "a device is never removed";
}
