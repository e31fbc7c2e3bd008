#include "Common/CrossPlatform/Prefs.h"
#include "Common/MakeMovieAVI/MovieWriter.h"
#include "MovieProbe.h"

#include <gtest/gtest.h>

using namespace movietest;

namespace {

} // namespace

TEST(MovieWriter, TheKindComesFromSubstringsOfTheWholePath) {
  const struct {
    const char* path;
    MovieKind kind;
  } cases[] = {
    {"/v/out.avi", kMovieAvi},
    {"/v/out.mov", kMovieQuickTime},
    {"/v/out.dps", kMovieDps},
    {"/v/out.rtv", kMovieVideoToaster},
    {"/v/clips.mov/out.avi", kMovieQuickTime}, // a folder's name counts too
    {"/v/a.dps.rtv", kMovieDps},              // ".dps" is tested before ".rtv"
    {"/v/a.rtv.mov", kMovieQuickTime},
    {"/v/out.AVI", kMovieAvi},
    {"/v/out.MOV", kMovieAvi}, // the tests match case
    {"/v/movie", kMovieAvi},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MovieKindForPath(c.path), c.kind) << c.path;
}

TEST(MovieWriter, AviTakesItsCompressorFromCodecType) {
  const struct {
    const char* code;
    const char* decoder;
  } cases[] = {{"", "rawvideo"}, {"FFV1", "ffv1"}, {"MJPG", "mjpeg"}};
  for (const auto& c : cases) {
    WritePrefString("CodecType", c.code);
    const std::string path = TempPath("codectype.avi");
    CDib image(32, 16, 24);
    ASSERT_TRUE(ChooseCompression(nullptr, 25.0f, 80, false));
    ASSERT_TRUE(OpenMovie(SpecOf(path), image, 25.0f, 80, 2)) << c.code;
    EXPECT_EQ(CurrentMovieKind(), kMovieAvi);
    EXPECT_TRUE(AddFrame(image));
    EXPECT_TRUE(AddFrame(image));
    EXPECT_TRUE(CloseMovie());
    EXPECT_EQ(Probe(path)["codec_name"], c.decoder) << c.code;
  }
  WritePrefString("CodecType", "");
}

TEST(MovieWriter, AnUnknownCompressorIsRefusedBeforeAnyFileIsMade) {
  WritePrefString("CodecType", "zzzz");
  const std::string path = TempPath("unknown.avi");
  std::remove(path.c_str());
  CDib image(32, 16, 24);
  EXPECT_FALSE(OpenMovie(SpecOf(path), image, 25.0f, 80, 1));
  EXPECT_EQ(LastMovieFault(), MovieFault::UnknownCodec);
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(AddFrame(image));
  WritePrefString("CodecType", "");
}

TEST(MovieWriter, QuickTimeChoiceIsStoredInCodecTypeAndUsedForTheMovie) {
  WritePrefString("CodecType", "png ");
  // A folder named like a movie routes the file inside it to QuickTime.
  const std::string folder = TempPath("clips.mov");
  std::system(("mkdir -p '" + folder + "'").c_str());
  const std::string path = folder + "/out.avi";
  CDib image(32, 16, 24);
  ASSERT_TRUE(ChooseCompression(nullptr, 29.97f, 100, true));
  ASSERT_TRUE(OpenMovie(SpecOf(path), image, 29.97f, 100, 3));
  EXPECT_EQ(CurrentMovieKind(), kMovieQuickTime);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(AddFrame(image));
  EXPECT_TRUE(CloseMovie());
  auto probe = Probe(path);
  EXPECT_EQ(probe["codec_name"], "png");
  EXPECT_EQ(probe["nb_read_frames"], "3");
  char stored[5] = {};
  ReadPrefString("CodecType", "?", stored, 4);
  EXPECT_STREQ(stored, "png ");
  WritePrefString("CodecType", "");
}

TEST(MovieWriter, TheFrameCounterNumbersEveryAddedFrame) {
  const std::string path = TempPath("counter.avi");
  CDib image(16, 8, 24);
  ASSERT_TRUE(OpenMovie(SpecOf(path), image, 25.0f, 100, 42));
  EXPECT_EQ(MovieFrameCounter(), 0);
  for (int i = 0; i < 42; ++i) {
    FillFrame(image, i);
    EXPECT_TRUE(AddFrame(image));
  }
  EXPECT_EQ(MovieFrameCounter(), 42);
  EXPECT_TRUE(CloseMovie());
  // Frame 41 of the file is the 42nd image added.
  const std::string decoded = DecodeBgr(path);
  FillFrame(image, 41);
  const std::string last = TopDownBgr(image);
  ASSERT_EQ(decoded.size(), 42 * last.size());
  EXPECT_EQ(decoded.substr(41 * last.size()), last);
  EXPECT_FALSE(CloseMovie()) << "closing twice";
}
