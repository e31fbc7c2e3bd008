#include "../MakeMovieAVI/MovieProbe.h"
#include "Common/MakeMovieAVI/AviWriter.h"
#include "Common/MakeMovieQT/BackgroundMovie.h"
#include "Common/MakeMovieQT/QuickTimeWriter.h"

#include <gtest/gtest.h>

using namespace movietest;

namespace {

FileSpec SpecOf(const std::string& path) {
  FileSpec spec;
  spec.SetPath(path.c_str());
  return spec;
}

// An uncompressed AVI whose frame i is FillFrame(i).
std::string MakeAvi(const std::string& name, int width, int height, int frames) {
  const std::string path = TempPath(name);
  CDib image(width, height, 24);
  CAviWriter writer;
  EXPECT_EQ(writer.Open(path.c_str(), image, 25.0f, nullptr, 100), MovieFault::None);
  for (int i = 0; i < frames; ++i) {
    FillFrame(image, i);
    writer.AddFrame(image);
  }
  EXPECT_EQ(writer.Close(), MovieFault::None);
  return path;
}

// Lossless QuickTime (Animation) at 29.97: sample i lies at time 100 x i of time scale 2997.
std::string MakeQuickTime(const std::string& path, int width, int height, int frames) {
  EXPECT_TRUE(ChooseQuickTimeCompression(nullptr, 29.97f, 100, "rle "));
  CDib image(width, height, 24);
  EXPECT_EQ(OpenQuickTimeMovie(path.c_str(), image, 29.97f), MovieFault::None);
  for (int i = 0; i < frames; ++i) {
    FillFrame(image, i);
    AddQuickTimeFrame(image);
  }
  EXPECT_EQ(CloseQuickTimeMovie(), MovieFault::None);
  return path;
}

bool SameAsFrame(const CDib& image, int seed) {
  CDib expected(image.Width(), image.Height(), 24);
  FillFrame(expected, seed);
  return TopDownBgr(image) == TopDownBgr(expected);
}

class BackgroundMovie : public ::testing::Test {
protected:
  void TearDown() override { CloseBackgroundMovie(); }
};

} // namespace

TEST_F(BackgroundMovie, AviFramesArriveAs24BitBottomUpInAnyOrder) {
  const std::string path = MakeAvi("background.avi", 32, 16, 150);
  CDib image;
  EXPECT_EQ(OpenBackgroundMovie(SpecOf(path), image), 150);
  EXPECT_EQ(image.Width(), 32);
  EXPECT_EQ(image.Height(), 16);
  EXPECT_EQ(image.BitsPerPixel(), 24);
  for (int frame : {0, 1, 2, 37, 149, 5, 5, 100, 99}) {
    ASSERT_TRUE(ReadBackgroundFrame(frame, image)) << frame;
    EXPECT_TRUE(SameAsFrame(image, frame)) << frame;
  }
}

TEST_F(BackgroundMovie, AFramePastTheEndKeepsThePreviousPicture) {
  const std::string path = MakeAvi("background.avi", 32, 16, 150);
  CDib image;
  ASSERT_EQ(OpenBackgroundMovie(SpecOf(path), image), 150);
  ASSERT_TRUE(ReadBackgroundFrame(149, image));
  for (int frame : {150, 151, 100000, -1})
    EXPECT_FALSE(ReadBackgroundFrame(frame, image)) << frame;
  EXPECT_TRUE(SameAsFrame(image, 149));
}

TEST_F(BackgroundMovie, QuickTimeFramesArriveAs32BitAtTimeValuesOfTheTracksScale) {
  const std::string path = MakeQuickTime(TempPath("background.mov"), 32, 16, 10);
  CDib image;
  EXPECT_EQ(OpenBackgroundMovie(SpecOf(path), image), 1);
  EXPECT_EQ(image.BitsPerPixel(), 32);
  // Time value n of scale 2997 shows the sample that began at or before it: 100 units a frame.
  const struct {
    int time, sample;
  } cases[] = {{0, 0}, {30, 0}, {99, 0}, {100, 1}, {250, 2}, {999, 9}, {120, 1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ReadBackgroundFrame(c.time, image)) << c.time;
    EXPECT_EQ(image.BitsPerPixel(), 32);
    CDib colour(32, 16, 24);
    FillFrame(colour, c.sample);
    bool same = true;
    for (int y = 0; y < 16 && same; ++y)
      for (int x = 0; x < 32 && same; ++x)
        same = std::memcmp(image.Row(y) + 4 * x, colour.Row(y) + 3 * x, 3) == 0 && image.Row(y)[4 * x + 3] == 255;
    EXPECT_TRUE(same) << "time " << c.time;
  }
  EXPECT_FALSE(ReadBackgroundFrame(1000, image));
}

TEST_F(BackgroundMovie, ANameWithMovAnywhereIsReadAsQuickTime) {
  const std::string folder = TempPath("takes.mov");
  std::system(("mkdir -p '" + folder + "'").c_str());
  const std::string path = MakeQuickTime(folder + "/take.avi", 16, 8, 2);
  CDib image;
  EXPECT_EQ(OpenBackgroundMovie(SpecOf(path), image), 1);
  EXPECT_EQ(image.BitsPerPixel(), 32);
}

TEST_F(BackgroundMovie, FilesWithoutPicturesDoNotOpen) {
  const std::string audio = TempPath("audio-only.avi");
  movietest::Run("ffmpeg -v error -y -f lavfi -i anullsrc=r=8000:cl=mono -t 0.2 '" + audio + "'");
  ASSERT_TRUE(FileExists(audio));
  const std::string text = TempPath("not-a-movie.avi");
  std::FILE* f = std::fopen(text.c_str(), "wb");
  std::fputs("RIFF but not really", f);
  std::fclose(f);
  for (const std::string& path : {audio, text, TempPath("missing.avi")}) {
    CDib image;
    EXPECT_EQ(OpenBackgroundMovie(SpecOf(path), image), 0) << path;
    EXPECT_FALSE(ReadBackgroundFrame(0, image)) << "the reader is closed after " << path;
  }
}

TEST_F(BackgroundMovie, OpeningAnotherMovieClosesTheFirst) {
  const std::string first = MakeAvi("first.avi", 32, 16, 20);
  const std::string second = MakeAvi("second.avi", 24, 12, 5);
  CDib image;
  ASSERT_EQ(OpenBackgroundMovie(SpecOf(first), image), 20);
  ASSERT_TRUE(ReadBackgroundFrame(10, image));
  ASSERT_EQ(OpenBackgroundMovie(SpecOf(second), image), 5);
  EXPECT_EQ(image.Width(), 24);
  EXPECT_FALSE(ReadBackgroundFrame(10, image)) << "frame 10 was the first movie's";
  ASSERT_TRUE(ReadBackgroundFrame(4, image));
  EXPECT_TRUE(SameAsFrame(image, 4));
}
