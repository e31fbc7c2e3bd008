#include "../../Common/Movie/MovieProbe.h"
#include "Chart/Movie/RenderProcess.h"
#include "Chart/Producer/MakeMovieCommand.h"
#include "ScenePaneFixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace movietest;

namespace {

class MakeMovieTest : public PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    if (HasFatalFailure())
      return;
    // A chart that turns and moves from keyframe 0 to the keyframe at frame 6.
    KeyAt(6);
    gShow->keyFrames[1].spin += 60;
    gShow->keyFrames[1].x += 0.2f;
    gShow->GoToFrame(0, false);
    StoreOption("MovieWid", "64");
    StoreOption("MovieHgt", "48");
  }
  static void StoreOption(const char* key, const char* value) { WritePrefString(key, value); }
  // File > Make Movie File, the options form accepted with Enter, the file named and the
  // compression settings answered with compressor ("" keeps the preselected one).
  // before is what the user does once the form is gone, while the frames are made.
  void MakeMovieFile(const std::string& path, const std::string& compressor = "",
                     const std::function<void()>& before = {}) {
    script.files.push_back(path);
    if (!path.empty())
      script.compressors.push_back(compressor);
    script.shown.clear();
    PostTyping(scene->Handle(), "\r");
    if (before)
      before();
    host->Command(kCmdMakeMovie);
  }
  std::string Shown() const { return script.shown.empty() ? "(nothing)" : script.shown.back(); }
  std::string Setting(const char* key) const {
    char value[256];
    ReadPrefString(key, "(none)", value, 255);
    return value;
  }
};

} // namespace

TEST_F(MakeMovieTest, TheRangeOfTheShowBecomesAnAviAndTheOptionsAreKept) {
  const std::string movie = Path("two-keys.avi");
  const int renderers = RenderProcessesStarted();
  gShow->settings.antiAliasing = 30;
  MakeMovieFile(movie);
  EXPECT_EQ(Shown(), "Movie file successfully made");
  // The program renders an anti-aliased show in processes of its own (this binary started
  // again), as the tool does, wherever there are processors for more than one renderer.
  if (DefaultMovieJobs() > 1) {
    EXPECT_GT(RenderProcessesStarted(), renderers);
  }
  auto probe = Probe(movie);
  EXPECT_EQ(probe["nb_read_frames"], "6") << "frames 0 to 5 of the range";
  EXPECT_EQ(probe["width"], "64");
  EXPECT_EQ(probe["height"], "48");
  EXPECT_EQ(probe["r_frame_rate"], "2997/100");
  EXPECT_EQ(script.preselected, "Full Frames (Uncompressed)");
  EXPECT_EQ(Setting("MovieWid"), "64");
  EXPECT_EQ(Setting("MovieStart"), "00:00:00");
  EXPECT_EQ(Setting("MovieFPS"), "29.97");
  EXPECT_EQ(Setting("MovieQuality"), "100");
  EXPECT_EQ(Setting("MovieType"), "0");
  EXPECT_EQ(Setting("CodecType"), "");
  EXPECT_EQ(Setting("InitialFolder"), folder_.string() + "/");
  EXPECT_EQ(Setting("MovieEnd"), "(none)") << "the end always follows the last keyframe";
}

TEST_F(MakeMovieTest, AQuickTimeMovieTakesTheCompressorPickedAndOffersItNextTime) {
  const std::string movie = Path("picked.mov");
  MakeMovieFile(movie, "PNG");
  EXPECT_EQ(Shown(), "Movie file successfully made");
  EXPECT_EQ(script.preselected, "Animation");
  auto probe = Probe(movie);
  EXPECT_EQ(probe["codec_name"], "png");
  EXPECT_EQ(probe["nb_read_frames"], "6");
  EXPECT_EQ(Setting("CodecType"), "png ");
  EXPECT_EQ(Setting("MovieType"), "1");

  MakeMovieFile(Path("again.mov"));
  EXPECT_EQ(script.saveExtension, ".mov");
  EXPECT_EQ(script.saveFirstFilter, "QuickTime Movies (*.mov)");
  ASSERT_EQ(script.filters.size(), 10u) << "six movie kinds (MP4 and Matroska among them), three picture kinds, all files";
  EXPECT_EQ(script.filters.back(), "All Files *.*|*.*") << "and no empty entry after it";
  EXPECT_EQ(script.preselected, "PNG");
  EXPECT_EQ(Probe(Path("again.mov"))["codec_name"], "png");
}

TEST_F(MakeMovieTest, CancellingTheFormTheFileOrTheCompressionWritesAndSaysNothing) {
  StoreOption("MovieWid", "80");
  PostTyping(scene->Handle(), "\x1b");
  host->Command(kCmdMakeMovie);
  EXPECT_TRUE(script.dialogs.empty()) << "Esc on the form ends the command";
  MakeMovieFile("");
  EXPECT_EQ(Shown(), "(nothing)");
  MakeMovieFile(Path("cancelled.avi"), "cancel");
  EXPECT_EQ(Shown(), "(nothing)");
  EXPECT_FALSE(FileExists(Path("cancelled.avi")));
  EXPECT_EQ(Setting("MovieType"), "(none)");
  EXPECT_EQ(Setting("InitialFolder"), "(none)");
}

TEST_F(MakeMovieTest, EscEndsTheFramesAndKeepsAPlayableMovie) {
  StoreOption("MovieHold", "2");
  KeyAt(30);
  // The loop takes one event a frame: three pointer moves go by (one in the first frame, two
  // in the head hold), a fourth in frame 1, and the keystroke's Esc key ends the loop at frame 2
  // (the Enter that accepted the form went into its first field, which keeps it). The Esc's
  // character is taken by the tail hold, which still writes its two copies: 2 + 2 + 2 frames.
  MakeMovieFile(Path("stopped.avi"), "", [this] {
    for (int i = 0; i < 4; ++i)
      Post(scene, WM_MOUSEMOVE, 10 + i, 10);
    PostTyping(scene->Handle(), "\x1b");
  });
  EXPECT_EQ(Shown(), "Movie file made, stopped with Esc: it holds 6 of 34 frames");
  EXPECT_EQ(Probe(Path("stopped.avi"))["nb_read_frames"], "6");
  EXPECT_EQ(gCurrentFrame, 2) << "the frame where Esc was pressed is shown";
  EXPECT_EQ(Setting("MovieHold"), "00:00:02");
}

TEST_F(MakeMovieTest, AWrongFieldIsNamedAndTheFormComesBackAsTyped) {
  const struct {
    const char* key;
    const char* typed;
    std::string said;
  } cases[] = {
      {"MovieWid", "5000", "Width \"5000\" is not a whole number of pixels from 1 to 4096."},
      {"MovieWid", "abc", "Width \"abc\" is not a whole number of pixels from 1 to 4096."},
      {"MovieHgt", "-3", "Height \"-3\" is not a whole number of pixels from 1 to 4096."},
      {"MovieHold", "abc", "Head/Tail Holds \"abc\" is not a timecode such as 00:10:00 or +15."},
      {"MovieFPS", "75", "FrameRate \"75\" is not a frame rate above 0 and up to 60."},
      {"MovieFPS", "", "FrameRate \"\" is not a frame rate above 0 and up to 60."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    StoreOption("MovieWid", "64");
    StoreOption("MovieHgt", "48");
    StoreOption("MovieHold", "00:00:00");
    StoreOption("MovieFPS", "29.97");
    StoreOption(c.key, c.typed);
    // The form comes back after the message, with the wrong field as it was typed: Enter there
    // gives the same message again, and Esc ends the command.
    int forms = 0;
    script.afterMessage = [&](const std::string&) { PostTyping(scene->Handle(), ++forms < 2 ? "\r" : "\x1b"); };
    MakeMovieFile(Path("wrong.avi"));
    script.afterMessage = nullptr;
    EXPECT_EQ(script.shown, (std::vector<std::string>{c.said, c.said}));
    EXPECT_TRUE(script.dialogs.empty()) << "no file is asked for";
    EXPECT_FALSE(FileExists(Path("wrong.avi")));
    EXPECT_EQ(Setting(c.key), c.typed) << "nothing is stored";
    script.files.clear();
    script.compressors.clear();
  }
}

TEST_F(MakeMovieTest, AnEmptyRangeWritesNothingAndTheFormComesBack) {
  // A new show's only keyframe is at 0, so the form proposes the end 00:00:00.
  gShow->keyFrameCount = 1;
  int forms = 0;
  script.afterMessage = [&](const std::string&) { PostTyping(scene->Handle(), ++forms < 2 ? "\r" : "\x1b"); };
  MakeMovieFile(Path("empty.avi"));
  script.afterMessage = nullptr;
  const std::string said =
      "No movie was made: the range from 00:00:00 to 00:00:00 holds no frames: the end must differ from the start "
      "(End Timecode).";
  EXPECT_EQ(script.shown, (std::vector<std::string>{said, said}));
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_FALSE(FileExists(Path("empty.avi")));

  // With a hold the start frame is held: a still is a movie.
  script.files.clear();
  script.compressors.clear();
  StoreOption("MovieHold", "2");
  MakeMovieFile(Path("still.avi"));
  EXPECT_EQ(Shown(), "Movie file successfully made");
  EXPECT_EQ(Probe(Path("still.avi"))["nb_read_frames"], "2");
}

TEST_F(MakeMovieTest, AStartKeptFromAnotherShowIsNotOffered) {
  FileSpec spec;
  ASSERT_TRUE(spec.SetPath(Path("first.pvn").c_str()));
  ASSERT_TRUE(gShow->SaveShowFile(spec));
  StoreOption("MovieStart", "00:00:02");
  StoreOption("MovieStartShow", Path("other.pvn").c_str());
  MovieFormValues values = {};
  ReadMovieForm(values, 6, gShow->showFile.name);
  EXPECT_STREQ(values[2], "00:00:00");
  // The start typed for this show is kept for it.
  StoreOption("MovieStart", "00:00:02");
  script.afterMessage = nullptr;
  MakeMovieFile(Path("from-two.avi"));
  ASSERT_EQ(Shown(), "Movie file successfully made");
  EXPECT_EQ(Setting("MovieStartShow"), Path("first.pvn"));
  EXPECT_EQ(Probe(Path("from-two.avi"))["nb_read_frames"], "6") << "from 0: the other show's start was not used";
  ReadMovieForm(values, 6, gShow->showFile.name);
  EXPECT_STREQ(values[2], "00:00:00");
  StoreOption("MovieStart", "00:00:02");
  ReadMovieForm(values, 6, gShow->showFile.name);
  EXPECT_STREQ(values[2], "00:00:02");
  ReadMovieForm(values, 6, "");
  EXPECT_STREQ(values[2], "00:00:00") << "a show never saved starts at 0";
}

TEST_F(MakeMovieTest, FailuresSayWhatWentWrongLeaveNoBrokenFileAndBringTheFormBack) {
  // The reasons a failed show save gives.
  std::ofstream(Path("notes.txt")) << "not a folder";
  std::filesystem::create_directories(Path("folder.avi"));
  const struct {
    std::string path;
    std::string said;
  } cases[] = {
    {Path("missing-folder/x.avi"),
     "The movie file " + Path("missing-folder/x.avi") + " could not be made: the folder does not exist"},
    {Path("missing-folder/x.mov"),
     "The movie file " + Path("missing-folder/x.mov") + " could not be made: the folder does not exist"},
    {Path("notes.txt/x.png"),
     "The movie file " + Path("notes.txt/x.png") + " could not be made: the folder does not exist"},
    {Path("folder.avi"), "The movie file " + Path("folder.avi") + " could not be made: " + std::strerror(EISDIR)},
  };
  for (const auto& c : cases) {
    script.afterMessage = [&](const std::string&) { PostTyping(scene->Handle(), "\x1b"); };
    MakeMovieFile(c.path);
    script.afterMessage = nullptr;
    EXPECT_EQ(Shown(), c.said) << c.path;
    if (c.path != Path("folder.avi")) {
      EXPECT_FALSE(FileExists(c.path)) << c.path;
    }
  }
}

TEST_F(MakeMovieTest, AFrameThatCannotBeWrittenStopsTheMovieAndNamesTheFrame) {
  // A file size limit makes the disk refuse the movie part-way, as a full disk would.
  KeyAt(20);
  {
    const FileSizeLimit limit(60000); // room for the header and a few 9,216-byte frames
    script.afterMessage = [&](const std::string&) { PostTyping(scene->Handle(), "\x1b"); };
    MakeMovieFile(Path("full.avi"));
    script.afterMessage = nullptr;
  }
  // The headers (with the video properties) and five frames fit; the sixth does not.
  EXPECT_EQ(Shown(), "Frame 00:00:05 could not be written: writing the file failed");
  EXPECT_FALSE(FileExists(Path("full.avi"))) << "the broken movie is removed";
}

TEST(MakeMovieForm, TheFormsTextsBecomeTheMovieAndAreKeptAsTyped) {
  const struct {
    const char* field;
    int item;
    const char* typed;
    int MovieOptions::*value;
    int used;
    const char* kept;
  } cases[] = {
      {"width above 4096", 0, "5000", &MovieOptions::width, 4096, "5000"},
      {"width below 1", 0, "-3", &MovieOptions::width, 0, "-3"},
      {"height as typed", 1, "480", &MovieOptions::height, 480, "480"},
      {"start as seconds and frames", 2, "0102", &MovieOptions::start, 32, "00:01:02"},
      {"end relative to the last key", 3, "+10", &MovieOptions::end, 100, "00:03:10"},
      {"end before the timeline", 3, "-9000", &MovieOptions::end, 0, "00:00:00"},
      {"hold below 0", 4, "-5", &MovieOptions::hold, 0, "00:00:00"},
      {"quality", 6, "55", &MovieOptions::quality, 55, "55"},
  };
  gFrameRate = 3000;
  for (const auto& c : cases) {
    MovieFormValues values = {"720", "486", "00:00:00", "00:03:00", "00:00:00", "29.97", "100", "1", ""};
    std::snprintf(values[c.item], 64, "%s", c.typed);
    MovieOptions options;
    ParseMovieForm(values, 90, 17980, options);
    EXPECT_EQ(options.*c.value, c.used) << c.field;
    EXPECT_STREQ(values[c.item], c.kept) << c.field;
  }
  const struct {
    const char* typed;
    int used; // hundredths of a frame a second
  } rates[] = {{"75", 6000}, {"-1", 0}, {"25", 2500}, {"abc", 0}, {"29.97", 2997}, {"23.976", 2398}};
  for (const auto& r : rates) {
    MovieFormValues values = {"720", "486", "00:00:00", "00:03:00", "00:00:00", "", "100", "1", "1"};
    std::snprintf(values[5], 64, "%s", r.typed);
    MovieOptions options;
    ParseMovieForm(values, 90, 17980, options);
    EXPECT_EQ(options.rate.hundredths, r.used) << r.typed;
    EXPECT_STREQ(values[5], r.typed);
    EXPECT_TRUE(options.reverse);
  }
  gFrameRate = 2997;
}

TEST_F(ProgramTest, TheFormsDefaultsFollowTheFrameRate) {
  const struct {
    int rate;
    const char* height;
    const char* fps;
  } cases[] = {{2500, "576", "25"}, {2997, "486", "29.97"}, {2397, "486", "23.976"}};
  for (const auto& c : cases) {
    gFrameRate = c.rate;
    MovieFormValues values = {};
    ReadMovieForm(values, 45, "");
    EXPECT_STREQ(values[0], "720");
    EXPECT_STREQ(values[1], c.height) << c.rate;
    EXPECT_STREQ(values[5], c.fps) << c.rate;
    EXPECT_STREQ(values[7], ""); // progressive unless ticked, as plotvane-cli renders
    EXPECT_STREQ(values[8], "");
  }
  gFrameRate = 2997;
}

TEST_F(MakeMovieTest, TheProgramAndTheBatchToolMakeTheSameMovie) {
  const std::string show = Path("same.pvn");
  FileSpec spec;
  spec.SetPath(show.c_str());
  ASSERT_TRUE(gShow->SaveShowFile(spec));
  StoreOption("MovieHold", "1");
  StoreOption("MovieReverse", "1");
  StoreOption("MovieFields", "1"); // the form's default; the batch tool asks for it
  const std::string tool = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  const struct {
    const char* name;
    const char* compressor;
    const char* code;
  } cases[] = {{"same.avi", "", ""}, {"same.mov", "PNG", "png "}, {"same-mjpeg.avi", "Motion JPEG", "MJPG"}};
  for (const auto& c : cases) {
    const std::string program = Path((std::string("program-") + c.name).c_str());
    const std::string batch = Path((std::string("batch-") + c.name).c_str());
    MakeMovieFile(program, c.compressor);
    ASSERT_EQ(Shown(), "Movie file successfully made") << c.name;
    const std::string command = "'" + tool + "' render '" + show + "' '" + batch +
                                "' --size 64x48 --hold 1 --reverse --fields --codec '" + c.code + "' 2>&1";
    const std::string said = movietest::Run(command);
    ASSERT_NE(said.find(": 16 frames of 64x48"), std::string::npos) << command << "\n" << said;
    const std::string frames = DecodeBgr(program);
    EXPECT_EQ(frames.size(), 16u * 64 * 48 * 3) << c.name;
    EXPECT_TRUE(frames == DecodeBgr(batch)) << c.name << ": the decoded frames differ";
  }
}

TEST_F(MakeMovieTest, RenderFieldsMakesAnInterlacedMovieAndFlopSwapsTheOrder) {
  // 48 lines: the upper field first, the lower one with "Flop Field Order"; off: progressive.
  const struct {
    const char* fields;
    bool flop;
    const char* order;
  } cases[] = {{"1", false, "tt"}, {"1", true, "bb"}, {"", false, "progressive"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    StoreOption("MovieFields", c.fields);
    gShow->fieldSwap = c.flop;
    const std::string movie = Path("fields.mov");
    MakeMovieFile(movie);
    ASSERT_EQ(Shown(), "Movie file successfully made");
    EXPECT_EQ(StreamEntry(movie, "field_order"), c.order);
    EXPECT_EQ(StreamEntry(movie, "display_aspect_ratio"), "4:3");
  }
  gShow->fieldSwap = false;
}

TEST_F(MakeMovieTest, APictureSequenceIsTheFifthKindAndAsksOnceBeforeReplacing) {
  const std::string path = Path("frame.png");
  MakeMovieFile(path);
  ASSERT_EQ(Shown(), "Movie file successfully made");
  EXPECT_EQ(Setting("MovieType"), "4");
  EXPECT_TRUE(FileExists(Path("frame_00005.png")));
  EXPECT_FALSE(FileExists(Path("frame_00006.png")));
  EXPECT_EQ(std::string(MovieFileExtension(4)), ".png");
  EXPECT_EQ(std::string(MovieFileFilter(4)).rfind("PNG Pictures (*.png)|*.png|Targa", 0), 0u);
  EXPECT_NE(std::string(MovieFileFilter(0)).find("TIFF Pictures (*.tif)|*.tif|All Files"), std::string::npos);

  // Again: one question; No keeps the pictures as they are.
  script.asked.clear();
  script.answers.push_back(0);
  const std::string before = ReadFile(Path("frame_00000.png"));
  std::remove(Path("frame_00003.png").c_str());
  MakeMovieFile(path);
  EXPECT_EQ(script.asked.size(), 1u);
  EXPECT_FALSE(FileExists(Path("frame_00003.png"))) << "nothing was written";
  script.answers.push_back(1);
  MakeMovieFile(path);
  EXPECT_EQ(Shown(), "Movie file successfully made");
  EXPECT_TRUE(FileExists(Path("frame_00003.png")));
  EXPECT_EQ(ReadFile(Path("frame_00000.png")), before);
}

TEST_F(MakeMovieTest, MillionsOfColorsPlusMakesAFillAndItsKey) {
  // The colours and the key movie are remembered choices of the compression settings.
  StoreOption("MovieFields", "");
  WritePrefInt("MovieAlpha", 1);
  WritePrefInt("MovieKey", 1);
  const std::string fill = Path("fill.mov");
  MakeMovieFile(fill, "Animation");
  ASSERT_EQ(Shown(), "Movie file successfully made");
  EXPECT_EQ(StreamEntry(fill, "pix_fmt"), "argb");
  const std::string key = Path("fill_key.mov");
  ASSERT_TRUE(FileExists(key));
  const std::string alpha = DecodeAlpha(fill);
  ASSERT_EQ(alpha.size(), 6u * 64 * 48);
  EXPECT_TRUE(DecodeGrey(key) == alpha);
  EXPECT_EQ(Setting("MovieAlpha"), "1");

  // A compressor that drops alpha makes an ordinary movie and keeps that choice.
  const std::string plain = Path("plain.avi");
  MakeMovieFile(plain, "Motion JPEG");
  ASSERT_EQ(Shown(), "Movie file successfully made");
  EXPECT_EQ(StreamEntry(plain, "pix_fmt").find('a'), std::string::npos) << StreamEntry(plain, "pix_fmt");
  EXPECT_FALSE(FileExists(Path("plain_key.avi")));
  EXPECT_EQ(Setting("MovieAlpha"), "0");
  EXPECT_EQ(Setting("MovieKey"), "0");
}

TEST_F(MakeMovieTest, AStartAfterTheEndSaysSoAndMakesNothing) {
  // A start kept for this show: frame 10, past the last keyframe at 6.
  FileSpec spec;
  ASSERT_TRUE(spec.SetPath(Path("backwards.pvn").c_str()));
  ASSERT_TRUE(gShow->SaveShowFile(spec));
  StoreOption("MovieStart", "00:00:10");
  StoreOption("MovieStartShow", Path("backwards.pvn").c_str());
  const std::string movie = Path("backwards.avi");
  script.afterMessage = [&](const std::string&) { PostTyping(scene->Handle(), "\x1b"); }; // the form comes back
  MakeMovieFile(movie);
  script.afterMessage = nullptr;
  EXPECT_EQ(Shown(), "No movie was made: the start 00:00:10 lies after the end 00:00:06; a movie that plays "
                     "backwards is made with the reversed pass (\"Reverse too?\").");
  EXPECT_TRUE(script.dialogs.empty()) << "no file was asked for";
  EXPECT_FALSE(FileExists(movie));
  EXPECT_EQ(Setting("MovieType"), "(none)");
}

TEST_F(MakeMovieTest, TheOptionsFollowARateChosenSinceTheLastMovie) {
  // An NTSC movie at the standard size, then the other rates from the File menu: each offers
  // its own frame and speed. A size of one's own stays; the speed always follows the rate.
  StoreOption("MovieWid", "720");
  StoreOption("MovieHgt", "486");
  MakeMovieFile(Path("ntsc.avi"));
  ASSERT_EQ(Shown(), "Movie file successfully made");
  EXPECT_EQ(Setting("MovieRate"), "2997");
  const struct {
    uint32_t command;
    const char* height;
    const char* fps;
    const char* stored;
  } rates[] = {{kCmdPAL, "576", "25/1", "25"},
               {kCmdFilm, "486", "1199/50", "23.976"},
               {kCmdNTSC, "486", "2997/100", "29.97"}};
  for (const auto& c : rates) {
    SCOPED_TRACE(c.fps);
    PostEvent(host->Handle(), WM_COMMAND, c.command, 0);
    Pump();
    const std::string movie = Path("rate.avi");
    std::filesystem::remove(movie);
    MakeMovieFile(movie);
    ASSERT_EQ(Shown(), "Movie file successfully made");
    auto probe = Probe(movie);
    EXPECT_EQ(probe["width"], "720");
    EXPECT_EQ(probe["height"], c.height);
    EXPECT_EQ(probe["r_frame_rate"], c.fps);
    EXPECT_EQ(Setting("MovieFPS"), c.stored);
  }
  // A size of one's own is kept at the new rate.
  StoreOption("MovieWid", "64");
  StoreOption("MovieHgt", "48");
  PostEvent(host->Handle(), WM_COMMAND, kCmdPAL, 0);
  Pump();
  MakeMovieFile(Path("small.avi"));
  auto probe = Probe(Path("small.avi"));
  EXPECT_EQ(probe["height"], "48");
  EXPECT_EQ(probe["r_frame_rate"], "25/1");
}

TEST_F(MakeMovieTest, ClosingTheWindowDuringTheFramesAsksToStopOrToQuitAfter) {
  KeyAt(30);
  StoreOption("MovieReverse", "1");
  const struct {
    const char* what;
    std::deque<int> answers; // to the movie's question, then to the save question on the way out
    const char* frames;
    bool quits;
  } cases[] = {
      {"stop now and quit", {1, 0}, "3", true},
      {"quit when finished", {0, 0}, "60", true},
      {"keep going, stay open", {-1}, "60", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script.answers = c.answers;
    script.asked.clear();
    quitPosted = false;
    const std::string movie = Path("closing.avi");
    std::filesystem::remove(movie);
    MakeMovieFile(movie, "", [this] {
      for (int i = 0; i < 3; ++i)
        Post(scene, WM_MOUSEMOVE, 10 + i, 10);
      PostEvent(host->Handle(), WM_CLOSE, 0, 0);
    });
    Drain();
    EXPECT_EQ(Probe(movie)["nb_read_frames"], c.frames) << "the movie plays";
    EXPECT_EQ(quitPosted, c.quits);
    ASSERT_FALSE(script.asked.empty());
    EXPECT_EQ(script.asked[0], "Exit Application");
    EXPECT_EQ(script.shown.empty(), c.quits) << "no success message on the way out";
    EXPECT_TRUE(script.answers.empty()) << "the save question comes once, after the movie";
  }
}

TEST_F(MakeMovieTest, MissingPicturesAreNamedOnOpeningAndBeforeAMovie) {
  // A show saved with a background picture and textures that are gone since.
  gShow->settings.background.SetPath(Path("gone.bmp").c_str());
  gShow->settings.seeVideo = 1;
  gShow->settings.wallTexture.SetPath(Path("wall.tga").c_str());
  gShow->settings.setTexture[1].SetPath(Path("brick.tga").c_str());
  gShow->settings.setTexture[3].SetPath(Path("wall.tga").c_str()); // named twice, said once
  FileSpec file;
  file.SetPath(Path("old.pvn").c_str());
  ASSERT_TRUE(gShow->SaveShowFile(file));
  gShow->modified = false;
  script.shown.clear();
  script.files.push_back(Path("old.pvn"));
  PostEvent(host->Handle(), WM_COMMAND, kCmdLoadShow, 0);
  Pump();
  const std::string named = Path("gone.bmp") + ", " + Path("wall.tga") + ", " + Path("brick.tga");
  ASSERT_EQ(script.shown.size(), 1u) << "one message for all of them, none from the picture reader";
  EXPECT_EQ(script.shown[0], "The show opens without these missing files: " + named + ".");
  EXPECT_STREQ(gShow->settings.background.name, Path("gone.bmp").c_str()) << "the show keeps the names";

  // Make Movie says so first; No stops it before the form, Yes makes the movie without them.
  script.answers = {0};
  script.asked.clear();
  MakeMovieFile(Path("without.avi"));
  ClearEventQueue(); // the Enter meant for the form
  EXPECT_EQ(script.asked, std::vector<std::string>{"Make Movie File"});
  EXPECT_TRUE(script.dialogs.empty() || script.dialogs.back() != "save:") << "no file asked for";
  EXPECT_FALSE(FileExists(Path("without.avi")));
  script.answers = {1};
  MakeMovieFile(Path("without.avi"));
  EXPECT_EQ(Shown(), "Movie file successfully made");
  EXPECT_TRUE(FileExists(Path("without.avi")));
  // Without "See Video?" the background plays no part in the frames.
  gShow->settings.seeVideo = 0;
  EXPECT_EQ(gShow->MissingFiles(true), (std::vector<std::string>{Path("wall.tga"), Path("brick.tga")}));
}

TEST_F(MakeMovieTest, APictureSequenceAsksItsColoursAndKeepsThem) {
  // The last movie was a fill with its key; the pictures ask instead of following it.
  WritePrefInt("MovieAlpha", 1);
  WritePrefInt("MovieKey", 1);
  const struct {
    int depth;
    const char* pixels;
    bool key;
    const char* alphaKept;
  } cases[] = {{0, "rgb24", false, "0"}, {2, "rgba", true, "1"}, {1, "rgba", false, "1"}};
  bool offered = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    std::filesystem::remove_all(folder_ / "pictures");
    std::filesystem::create_directories(folder_ / "pictures");
    script.dialogs.clear();
    script.depths = {c.depth};
    MakeMovieFile(Path("pictures/shot.png"));
    ASSERT_EQ(Shown(), "Movie file successfully made");
    EXPECT_NE(std::find(script.dialogs.begin(), script.dialogs.end(), "compression"), script.dialogs.end());
    EXPECT_EQ(script.offered, std::vector<std::string>{"Pictures, one a frame (PNG, Targa, TIFF)"});
    EXPECT_EQ(script.offeredAlpha, offered) << "the last choice is offered";
    EXPECT_EQ(StreamEntry(Path("pictures/shot_00000.png"), "pix_fmt"), c.pixels);
    EXPECT_EQ(FileExists(Path("pictures/shot_key_00000.png")), c.key);
    EXPECT_EQ(Setting("MovieAlpha"), c.alphaKept);
    offered = c.depth >= 1;
  }
}
