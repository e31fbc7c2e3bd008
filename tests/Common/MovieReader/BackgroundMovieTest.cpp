#include "../CrossPlatform/SpecialFiles.h"
#include "../Movie/MovieProbe.h"
#include "Common/Movie/AviWriter.h"
#include "Common/MovieReader/BackgroundMovie.h"
#include "Common/Movie/QuickTimeWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace movietest;

namespace {

// An uncompressed AVI whose frame i is FillFrame(i).
std::string MakeAvi(const std::string& name, int width, int height, int frames) {
  const std::string path = TempPath(name);
  CDib image(width, height, 24);
  CAviWriter writer;
  EXPECT_EQ(writer.Open(path.c_str(), image, WriterOptions(2500)), MovieFault::None);
  for (int i = 0; i < frames; ++i) {
    FillFrame(image, i);
    writer.AddFrame(image);
  }
  EXPECT_EQ(writer.Close(), MovieFault::None);
  return path;
}

// Lossless QuickTime (Animation) at 29.97: sample i lies at time 100 x i of time scale 2997.
std::string MakeQuickTime(const std::string& path, int width, int height, int frames) {
  CDib image(width, height, 24);
  CQuickTimeWriter writer;
  EXPECT_EQ(writer.Open(path.c_str(), image, WriterOptions(2997, "rle ")), MovieFault::None);
  for (int i = 0; i < frames; ++i) {
    FillFrame(image, i);
    writer.AddFrame(image);
  }
  EXPECT_EQ(writer.Close(), MovieFault::None);
  return path;
}

// True when image (24 or 32 bits) holds FillFrame(seed)'s colours.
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

namespace {

// A QuickTime movie made by ffmpeg from FillFrame(0 .. frames - 1) at rate, with the codec options
// and track time scale given.
std::string MakeQuickTimeWithFfmpeg(const std::string& name, int frames, const std::string& rate,
                                    const std::string& options) {
  const std::string raw = TempPath(name + ".bgr");
  std::FILE* f = std::fopen(raw.c_str(), "wb");
  for (int i = 0; i < frames; ++i) {
    CDib image(32, 16, 24);
    FillFrame(image, i);
    const std::string rows = TopDownBgr(image);
    std::fwrite(rows.data(), 1, rows.size(), f);
  }
  std::fclose(f);
  const std::string path = TempPath(name);
  Run("ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 32x16 -r " + rate + " -i '" + raw + "' " + options + " '" +
      path + "'");
  return path;
}

} // namespace

TEST_F(BackgroundMovie, QuickTimeFramesArriveAs32BitWithOpaqueAlpha) {
  const std::string path = MakeQuickTime(TempPath("background.mov"), 32, 16, 3);
  CDib image;
  EXPECT_EQ(OpenBackgroundMovie(SpecOf(path), image), 1);
  EXPECT_EQ(image.BitsPerPixel(), 32);
  ASSERT_TRUE(ReadBackgroundFrame(2, image));
  EXPECT_EQ(image.BitsPerPixel(), 32);
  EXPECT_TRUE(SameAsFrame(image, 2));
  bool opaque = true;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      opaque = opaque && image.Row(y)[4 * x + 3] == 255;
  EXPECT_TRUE(opaque);
}

// Which of FillFrame(0 .. frames - 1) image shows (the closest), and how far from it it is.
std::pair<int, double> NearestFrame(const CDib& image, int frames) {
  std::pair<int, double> best{-1, 1e9};
  const std::string shown = TopDownBgr(image);
  for (int seed = 0; seed < frames; ++seed) {
    CDib candidate(image.Width(), image.Height(), 24);
    FillFrame(candidate, seed);
    const double difference = MeanDifference(shown, TopDownBgr(candidate));
    if (difference < best.second)
      best = {seed, difference};
  }
  return best;
}

// Show frame n is the movie's n-th picture whatever the track's time scale: ours counts 100 a
// frame in 2997, ffmpeg's count 20 or 21 in 600, 1001 in 30000 (H.264 with B-frames, shown out
// of decoding order) and 3600 in 90000.
TEST_F(BackgroundMovie, QuickTimeShowFrameNIsTheNthPictureAtAnyTimeScale) {
  constexpr int kFrames = 60;
  const struct {
    const char* name;
    std::string path;
    double tolerance; // mean difference per byte a lossy compressor may leave
  } movies[] = {
    {"ours, 2997", MakeQuickTime(TempPath("ours.mov"), 32, 16, kFrames), 0},
    {"png, 600", MakeQuickTimeWithFfmpeg("scale600.mov", kFrames, "30000/1001", "-c:v png -video_track_timescale 600"),
     0},
    {"h264 with B-frames, 30000",
     MakeQuickTimeWithFfmpeg("scale30000.mov", kFrames, "30000/1001",
                             "-c:v libx264rgb -qp 2 -g 12 -bf 2 -x264-params b-adapt=0:scenecut=0 -pix_fmt bgr24 "
                             "-video_track_timescale 30000"),
     3},
    {"png at 25, 90000", MakeQuickTimeWithFfmpeg("scale90000.mov", kFrames, "25", "-c:v png -video_track_timescale 90000"),
     0},
  };
  for (const auto& movie : movies) {
    SCOPED_TRACE(movie.name);
    ASSERT_TRUE(FileExists(movie.path));
    CDib image;
    ASSERT_EQ(OpenBackgroundMovie(SpecOf(movie.path), image), 1);
    // Rendering walks the frames in order; the user jumps about.
    std::vector<int> order;
    for (int frame = 0; frame < kFrames; ++frame)
      order.push_back(frame);
    for (int frame : {30, 29, 0, 59, 12, 12, 13, 47, 5})
      order.push_back(frame);
    for (int frame : order) {
      ASSERT_TRUE(ReadBackgroundFrame(frame, image)) << frame;
      const auto [shown, difference] = NearestFrame(image, kFrames);
      ASSERT_EQ(shown, frame);
      ASSERT_LE(difference, movie.tolerance) << "frame " << frame;
    }
    ASSERT_TRUE(ReadBackgroundFrame(kFrames - 1, image));
    for (int frame : {kFrames, kFrames + 1, 100 * kFrames})
      EXPECT_FALSE(ReadBackgroundFrame(frame, image)) << frame;
    EXPECT_EQ(NearestFrame(image, kFrames).first, kFrames - 1) << "the last picture stays";
  }
}

TEST_F(BackgroundMovie, ANameWithMovAnywhereIsReadAsQuickTime) {
  const std::string folder = TempPath("takes.mov");
  std::filesystem::create_directories(folder);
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

// Only AVI and QuickTime containers are backgrounds; a picture renamed to a movie name is not.
TEST_F(BackgroundMovie, PicturesNamedLikeMoviesDoNotOpen) {
  const struct {
    const char* name;
    const char* options;
  } cases[] = {{"still.mov", "-frames:v 1 -c:v png -f image2"}, {"animated.avi", "-frames:v 5 -f gif"}};
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    movietest::Run(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=16x8:rate=25 ") + c.options + " '" +
                   path + "'");
    ASSERT_TRUE(FileExists(path)) << c.name;
    CDib image;
    EXPECT_EQ(OpenBackgroundMovie(SpecOf(path), image), 0) << c.name;
    EXPECT_FALSE(ReadBackgroundFrame(0, image)) << c.name;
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

TEST_F(BackgroundMovie, WhatIsNoRegularFileIsRefusedWithoutBeingOpened) {
  specialfiles::WatchedFifo fifo(TempPath("pipe.avi"));
  const std::string folder = TempPath("folder.mov");
  std::filesystem::create_directories(folder);
  for (const std::string& path : {fifo.Path(), std::string("/dev/zero"), folder}) {
    SCOPED_TRACE(path);
    CDib image(4, 4, 24);
    EXPECT_EQ(OpenBackgroundMovie(SpecOf(path), image), 0);
    EXPECT_EQ(image.Width(), 4);
  }
  EXPECT_FALSE(fifo.ReaderOpened());
}
