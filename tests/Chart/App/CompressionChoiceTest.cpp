#include "Chart/Producer/CompressionChoice.h"
#include "Common/CrossPlatform/Dialogs.h"
#include "Common/CrossPlatform/Prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
  CompressionChoice offered; // as the dialog got it
  int exactRate = -1;        // 0 or 1 ticks the exact-rate box so; -1 leaves it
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
    offered = choice;
    if (exactRate >= 0)
      choice.exactRate = exactRate != 0;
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

TEST(CompressionChoice, TheCompressionDialogPreselectsCodecTypeAndStoresTheChoice) {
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

TEST(CompressionChoice, TheKeyFrameIntervalLastsTheRun) {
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
}

TEST(CompressionChoice, TheExactRateIsOfferedForBroadcastRatesAndKeptForTheNextMovie) {
  CompressionAnswers answers;
  DialogHandler* previous = SetDialogHandler(&answers);
  WritePrefInt("MovieRateExact", 0);
  const struct {
    MovieKind kind;
    int hundredths;
    int tick; // the answer
    bool offered;
    bool exact; // what the movie is written with
    const char* text;
  } cases[] = {
      {kMovieQuickTime, 2997, 1, true, true, "E&xact rate: 30000/1001 frames a second, not 2997/100"},
      {kMovieAvi, 5994, -1, true, true, "E&xact rate: 60000/1001 frames a second, not 5994/100"}, // kept
      {kMovieMatroska, 2398, 0, true, false, "E&xact rate: 24000/1001 frames a second, not 2398/100"},
      {kMovieMp4, 2397, 1, true, true, "E&xact rate: 24000/1001 frames a second, not 2397/100"},
      // PAL has no such form: the box cannot be ticked and the stored choice stays.
      {kMovieQuickTime, 2500, 1, false, false, "E&xact rate (for 23.976, 29.97 and 59.94 frames a second)"},
      {kMovieAvi, 2997, -1, true, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hundredths);
    answers.exactRate = c.tick;
    MovieCompressor compressor;
    MovieRate rate{c.hundredths};
    ASSERT_TRUE(ChooseMovieCompression(nullptr, c.kind, 100, compressor, &rate));
    EXPECT_EQ(answers.offered.exactRateOffered, c.offered);
    if (c.text) {
      EXPECT_EQ(answers.offered.exactRateText, c.text);
    }
    EXPECT_EQ(rate.exact, c.exact);
    EXPECT_EQ(rate.hundredths, c.hundredths);
  }
  // Files without a rate of their own to write ask nothing and write no exact rate.
  MovieCompressor compressor;
  MovieRate rate{2997, true};
  answers.names.clear();
  ASSERT_TRUE(ChooseMovieCompression(nullptr, kMovieDps, 100, compressor, &rate));
  EXPECT_FALSE(rate.exact);
  EXPECT_EQ(ReadPrefInt("MovieRateExact", 0), 1);
  SetDialogHandler(previous);
  WritePrefInt("MovieRateExact", 0);
  WritePrefString("CodecType", "");
}
