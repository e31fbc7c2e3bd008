#include "Common/CrossPlatform/Dialogs.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Movie/MovieWriter.h"
#include "MovieProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    {"/v/out.png", kMovieSequence}, // pictures: by the name's ending, in any case
    {"/v/out.TGA", kMovieSequence},
    {"/v/out_%04d.tif", kMovieSequence},
    {"/v/out.tiff", kMovieSequence},
    {"/v/out.png.avi", kMovieAvi},
    {"/v/clips.mov/out.png", kMovieQuickTime}, // the movie tests come first
    {"/v/a.dps.tga", kMovieDps},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MovieKindForPath(c.path), c.kind) << c.path;
}

TEST(PictureSequence, PicturesAreNumberedFromTheNameOrItsPattern) {
  const struct {
    const char* path;
    long index;
    const char* name;
  } cases[] = {
    {"/v/clip.png", 0, "/v/clip_00000.png"},
    {"/v/clip.png", 123456, "/v/clip_123456.png"},
    {"/v/clip_%03d.tga", 7, "/v/clip_007.tga"},
    {"/v/%05d.tif", 42, "/v/00042.tif"},
    {"/v/100%.png", 1, "/v/100%_00001.png"},        // a lone "%" stands as it is
    {"/v/a%s%d.png", 2, "/v/a%s%d_00002.png"},      // and so does anything but "%0Nd"
    {"/v/%03d/clip.png", 3, "/v/%03d/clip_00003.png"}, // a folder's name is no pattern
    {"/v/a.b/clip.tiff", 4, "/v/a.b/clip_00004.tiff"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SequencePictureName(c.path, c.index), c.name) << c.path;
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

namespace {

// Answers the compression dialog: records what it was offered and picks the line named pick
// ("" keeps the preselected one), or cancels.
struct CompressionAnswers : DialogHandler {
  std::vector<std::string> names;
  int preselected = -1;
  int offeredInterval = 0;
  std::string pick;
  int interval = 0; // 0 keeps the offered one
  bool cancel = false;
  bool OpenFile(char*, const char* const*, int, const char*) override { return false; }
  bool SaveFile(char*, const char* const*, int, const char*, const char*) override { return false; }
  bool ChooseFont(char*, int&, bool&, bool&, bool&) override { return false; }
  bool OpenDocument(const char*) override { return false; }
  bool ChooseCompression(const CompressorOffer* offers, int count, CompressionChoice& choice) override {
    names.clear();
    for (int i = 0; i < count; ++i)
      names.emplace_back(offers[i].name);
    preselected = choice.selected;
    offeredInterval = choice.keyFrameInterval;
    for (int i = 0; i < count; ++i)
      if (pick == offers[i].name)
        choice.selected = i;
    if (interval)
      choice.keyFrameInterval = interval;
    return !cancel;
  }
};

std::string StoredCodecType() {
  char stored[5] = {};
  ReadPrefString("CodecType", "?", stored, 4);
  return stored;
}

} // namespace

TEST(MovieWriter, TheCompressionDialogPreselectsCodecTypeAndStoresTheChoice) {
  CompressionAnswers answers;
  DialogHandler* previous = SetDialogHandler(&answers);
  const struct {
    MovieKind kind;
    const char* stored;
    const char* preselected;
    const char* pick;
    const char* code;
  } cases[] = {
      {kMovieAvi, "", "Full Frames (Uncompressed)", "", ""},
      {kMovieAvi, "DIB ", "Full Frames (Uncompressed)", "Motion JPEG", "MJPG"},
      {kMovieAvi, "MJPG", "Motion JPEG", "FFV1", "FFV1"},
      {kMovieAvi, "zzzz", "Full Frames (Uncompressed)", "", ""},
      {kMovieQuickTime, "", "Animation", "", "rle "},
      {kMovieQuickTime, "png ", "PNG", "Photo - JPEG", "jpeg"},
      {kMovieQuickTime, "MJPG", "Animation", "", "rle "}, // an AVI code names nothing here
  };
  for (const auto& c : cases) {
    WritePrefString("CodecType", c.stored);
    answers.pick = c.pick;
    MovieCompressor compressor;
    ASSERT_TRUE(ChooseMovieCompression(nullptr, c.kind, 65, compressor)) << c.stored;
    ASSERT_GE(answers.preselected, 0);
    EXPECT_EQ(answers.names[answers.preselected], c.preselected) << c.stored;
    EXPECT_STREQ(compressor.code, c.code) << c.stored;
    EXPECT_EQ(compressor.quality, 65);
    EXPECT_EQ(StoredCodecType(), c.code) << c.stored;
  }
  // "" and "DIB " are one compressor, offered once.
  WritePrefString("CodecType", "");
  MovieCompressor compressor;
  ASSERT_TRUE(ChooseMovieCompression(nullptr, kMovieAvi, 100, compressor));
  EXPECT_EQ(std::count(answers.names.begin(), answers.names.end(), "Full Frames (Uncompressed)"), 1);

  // Cancel stores nothing; other kinds of file ask nothing.
  WritePrefString("CodecType", "MJPG");
  answers.cancel = true;
  answers.pick = "FFV1";
  EXPECT_FALSE(ChooseMovieCompression(nullptr, kMovieAvi, 100, compressor));
  EXPECT_EQ(StoredCodecType(), "MJPG");
  answers.names.clear();
  EXPECT_TRUE(ChooseMovieCompression(nullptr, kMovieDps, 100, compressor));
  EXPECT_TRUE(answers.names.empty());
  EXPECT_STREQ(compressor.code, "");
  SetDialogHandler(previous);
  WritePrefString("CodecType", "");
}

TEST(MovieWriter, TheKeyFrameIntervalLastsTheRunAndReachesTheMovie) {
  CompressionAnswers answers;
  DialogHandler* previous = SetDialogHandler(&answers);
  WritePrefString("CodecType", "H264");
  MovieCompressor compressor;
  answers.interval = 5;
  ASSERT_TRUE(ChooseMovieCompression(nullptr, kMovieAvi, 80, compressor));
  EXPECT_EQ(compressor.keyFrameInterval, 5);
  answers.interval = 0;
  ASSERT_TRUE(ChooseMovieCompression(nullptr, kMovieAvi, 80, compressor));
  EXPECT_EQ(answers.offeredInterval, 5); // the last movie's
  // An intra-only compressor has no interval to give.
  answers.pick = "Motion JPEG";
  MovieCompressor intra;
  ASSERT_TRUE(ChooseMovieCompression(nullptr, kMovieAvi, 80, intra));
  EXPECT_EQ(intra.keyFrameInterval, 0);
  SetDialogHandler(previous);
  WritePrefString("CodecType", "");

  const std::string path = TempPath("keyframes.avi");
  CDib image(32, 16, 24);
  ASSERT_TRUE(OpenMovie(SpecOf(path), image, 25.0f, 80, 12, compressor));
  FillFrame(image, 3, true);
  for (int i = 0; i < 12; ++i) // one picture throughout, so no scene cut adds a key frame
    ASSERT_TRUE(AddFrame(image));
  ASSERT_TRUE(CloseMovie());
  EXPECT_EQ(KeyFrameIndices(path), (std::vector<int>{0, 5, 10}));
}
