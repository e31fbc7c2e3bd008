// What a movie says about its colour and its pixel shape, as an editor reads it: the tags
// ffprobe finds, and the levels a decoder gives back for flat grey and pure green.
#include "../Movie/MovieProbe.h"
#include "Common/Movie/AviWriter.h"
#include "Common/Movie/QuickTimeWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace movietest;

namespace {

// The left half flat grey (128), the right half pure green.
void GreyAndGreen(CDib& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      uint8_t* p = image.Row(y) + 3 * x;
      const bool green = x >= image.Width() / 2;
      p[0] = green ? 0 : 128;
      p[1] = green ? 255 : 128;
      p[2] = green ? 0 : 128;
    }
}

struct Tags {
  const char* primaries;
  const char* transfer;
  const char* matrix;
  const char* range;
};

// The first decoded frame's pixel at (x, y) as blue, green, red.
void ExpectLevels(const std::string& frames, int width, int x, int y, const uint8_t (&bgr)[3], const char* what) {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  ASSERT_GE(frames.size(), at + 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_LE(std::abs(static_cast<uint8_t>(frames[at + k]) - bgr[k]), 2) << what << " byte " << k;
}

void ExpectGreyAndGreen(const std::string& path, int width, int height) {
  const std::string frames = DecodeBgr(path);
  ASSERT_EQ(frames.size(), static_cast<size_t>(width) * height * 3 * 2);
  const uint8_t grey[3] = {128, 128, 128};
  const uint8_t green[3] = {0, 255, 0};
  ExpectLevels(frames, width, width / 4, height / 2, grey, "grey");
  ExpectLevels(frames, width, 3 * width / 4, height / 2, green, "green");
}

// A transport stream lists its stream under its program too: the first answer.
std::string FirstEntry(const std::string& path, const std::string& entry) {
  const std::string all = StreamEntry(path, entry);
  return all.substr(0, all.find('\n'));
}

} // namespace

TEST(MovieColour, QuickTimeMoviesTagTheirColourAndDecodeToTheRenderedLevels) {
  const struct {
    const char* code;
    int height;
    Tags tags;
  } cases[] = {
      {"avc1", 486, {"smpte170m", "bt709", "smpte170m", "tv"}},
      {"avc1", 1080, {"bt709", "bt709", "bt709", "tv"}},
      {"apch", 486, {"smpte170m", "bt709", "smpte170m", "tv"}},
      {"apch", 1080, {"bt709", "bt709", "bt709", "tv"}},
      {"ap4h", 1080, {"bt709", "bt709", "bt709", "tv"}},
      // JPEG keeps its own BT.601 at full range at every size.
      {"jpeg", 486, {"smpte170m", "bt709", "bt470bg", "pc"}},
      {"jpeg", 1080, {"bt709", "bt709", "bt470bg", "pc"}},
      {"png ", 1080, {"bt709", "bt709", "gbr", "pc"}},
      {"rle ", 486, {"bt709", "bt709", "gbr", nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " at " + std::to_string(c.height));
    const int width = c.height == 1080 ? 1920 : 720;
    const std::string path = TempPath(std::string("colour-") + (c.code[3] == ' ' ? "rle" : c.code) +
                                      std::to_string(c.height) + ".mov");
    CDib image(width, c.height, 24);
    GreyAndGreen(image);
    CQuickTimeWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), image, WriterOptions(2997, c.code, 100)), MovieFault::None);
    ASSERT_EQ(writer.AddFrame(image), MovieFault::None);
    ASSERT_EQ(writer.AddFrame(image), MovieFault::None);
    ASSERT_EQ(writer.Close(), MovieFault::None);
    EXPECT_EQ(StreamEntry(path, "color_primaries"), c.tags.primaries);
    EXPECT_EQ(StreamEntry(path, "color_transfer"), c.tags.transfer);
    EXPECT_EQ(StreamEntry(path, "color_space"), c.tags.matrix);
    if (c.tags.range) {
      EXPECT_EQ(StreamEntry(path, "color_range"), c.tags.range);
    }
    ExpectGreyAndGreen(path, width, c.height);
  }
}

TEST(MovieColour, AviStreamsDecodeToTheRenderedLevelsAndH264SaysItsColour) {
  for (const char* code : {"H264", "MJPG", "FFV1"}) {
    for (const int height : {486, 1080}) {
      SCOPED_TRACE(std::string(code) + " at " + std::to_string(height));
      const int width = height == 1080 ? 1920 : 720;
      const std::string path = TempPath(std::string("colour-") + code + std::to_string(height) + ".avi");
      CDib image(width, height, 24);
      GreyAndGreen(image);
      CAviWriter writer;
      ASSERT_EQ(writer.Open(path.c_str(), image, WriterOptions(2997, code, 100)), MovieFault::None);
      ASSERT_EQ(writer.AddFrame(image), MovieFault::None);
      ASSERT_EQ(writer.AddFrame(image), MovieFault::None);
      ASSERT_EQ(writer.Close(), MovieFault::None);
      if (std::strcmp(code, "H264") == 0) {
        EXPECT_EQ(StreamEntry(path, "color_space"), height == 1080 ? "bt709" : "smpte170m");
      }
      ExpectGreyAndGreen(path, width, height);
    }
  }
}

TEST(MovieColour, TheStreamsPixelShapeIsTheContainersAndSurvivesACopyIntoATransportStream) {
  const struct {
    int width, height, aspectX, aspectY;
    const char* sampleAspect;
  } cases[] = {
      {720, 486, 4, 3, "9:10"},
      {720, 486, 16, 9, "6:5"},
      {720, 576, 16, 9, "64:45"},
      {1920, 1080, 16, 9, "1:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " lines at " + std::to_string(c.aspectX) + ":" + std::to_string(c.aspectY));
    const std::string path = TempPath("shape.mov");
    const std::string copied = TempPath("shape.ts");
    CDib image(c.width, c.height, 24);
    GreyAndGreen(image);
    CQuickTimeWriter writer;
    MovieWriterOptions options = WriterOptions(2997, "avc1");
    options.picture.aspectX = c.aspectX;
    options.picture.aspectY = c.aspectY;
    ASSERT_EQ(writer.Open(path.c_str(), image, options), MovieFault::None);
    ASSERT_EQ(writer.AddFrame(image), MovieFault::None);
    ASSERT_EQ(writer.Close(), MovieFault::None);
    EXPECT_EQ(StreamEntry(path, "sample_aspect_ratio"), c.sampleAspect);
    movietest::Run("ffmpeg -v error -y -i '" + path + "' -c copy -f mpegts '" + copied + "'");
    EXPECT_EQ(FirstEntry(copied, "sample_aspect_ratio"), c.sampleAspect);
    EXPECT_EQ(FirstEntry(copied, "display_aspect_ratio"),
              std::to_string(c.aspectX) + ":" + std::to_string(c.aspectY));
  }
}
