#include "../../Common/CrossPlatform/SpecialFiles.h"
#include "../../Common/MakeMovieAVI/MovieProbe.h"
#include "BatchFixture.h"
#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Batch/BatchSupport.h"
#include "Chart/Batch/Commands.h"
#include "Chart/Batch/RenderProgress.h"
#include "Chart/Doc/Show.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/MakeMovieAVI/AviWriter.h"
#include "Common/MakeMovieQT/BackgroundMovie.h"
#include "Common/Utilities/Globals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace movietest;

namespace {

using Result = BatchResult;

class Render : public ::testing::Test {
protected:
  void SetUp() override {
    fs::remove_all(fs::path(TempPath("x")).parent_path()); // what an earlier run left
    config_ = TempPath("config");
    fs::create_directories(config_);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    gFrameRate = 2997;
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    ClearPrefs();
    CloseBackgroundMovie();
    gFrameRate = 2997;
  }
  static Result Run(std::vector<std::string> args) { return RunBatchCommand(std::move(args)); }
  // A show whose chart turns and moves from keyframe 0 to keyframe `last`.
  static std::string MakeShow(int last, const std::string& background = "") {
    const std::string path = TempPath("show.pvn");
    CShow show;
    KeyFrame key = show.keyFrames[0];
    key.frame = last;
    key.spin += 60;
    key.x += 0.2f;
    show.keyFrames[1] = key;
    show.keyFrameCount = 2;
    if (!background.empty()) {
      show.settings.background.SetPath(background.c_str());
      show.settings.seeVideo = 1;
    }
    FileSpec spec;
    spec.SetPath(path.c_str());
    EXPECT_TRUE(show.SaveShowFile(spec));
    return path;
  }
  // The frames the show renders, in the order given, as ffmpeg's top-down rows.
  static std::string RenderedFrames(const std::string& showPath, const std::vector<int>& frames, int w, int h) {
    BatchShow show;
    std::ostringstream err;
    int status = 0;
    EXPECT_TRUE(show.Load(showPath, err, status));
    std::string error;
    EXPECT_TRUE(AttachBatchRenderer(*show, w, h, error)) << error;
    std::string all;
    CDib image(w, h, 24);
    for (int frame : frames) {
      show->RenderFrame(frame, &image);
      all += TopDownBgr(image);
    }
    return all;
  }

  std::string config_;
};

std::vector<int> Order(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> frames;
  for (auto [first, last] : runs)
    for (int f = first; first <= last ? f <= last : f >= last; f += first <= last ? 1 : -1)
      frames.push_back(f);
  return frames;
}

} // namespace

TEST_F(Render, TheMovieHoldsTheFramesOfBothPassesInOrder) {
  const std::string show = MakeShow(6);
  const std::string movie = TempPath("passes.avi");
  const Result r = Run({"render", show, movie, "--size", "64x48", "--hold", "2", "--reverse"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, movie + ": 20 frames of 64x48\n");
  auto probe = Probe(movie);
  EXPECT_EQ(probe["nb_read_frames"], "20");
  EXPECT_EQ(probe["width"], "64");
  EXPECT_EQ(probe["r_frame_rate"], "2997/100");
  // Holds of 0, frames 0..5, holds of 5; then holds of 6, frames 6..1, holds of 1.
  const std::vector<int> order = Order({{0, 0}, {0, 0}, {0, 5}, {5, 5}, {5, 5}, {6, 6}, {6, 6}, {6, 1}, {1, 1}, {1, 1}});
  EXPECT_EQ(DecodeBgr(movie), RenderedFrames(show, order, 64, 48));
}

TEST_F(Render, DefaultsFollowTheFrameRate) {
  const std::string show = MakeShow(3);
  const struct {
    const char* rate;
    const char* height;
    const char* fps;
  } cases[] = {{"2500", "576", "25/1"}, {"2997", "486", "2997/100"}, {"2397", "486", "2997/100"}};
  for (const auto& c : cases) {
    const std::string movie = TempPath(std::string("defaults-") + c.rate + ".avi");
    const Result r = Run({"render", show, movie, "--rate", c.rate, "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto probe = Probe(movie);
    EXPECT_EQ(probe["width"], "720") << c.rate;
    EXPECT_EQ(probe["height"], c.height) << c.rate;
    EXPECT_EQ(probe["r_frame_rate"], c.fps) << c.rate;
    EXPECT_EQ(probe["nb_read_frames"], "3") << "the end defaults to the last keyframe";
  }
}

TEST_F(Render, TimecodesChooseTheRange) {
  const std::string show = MakeShow(40);
  const struct {
    std::vector<std::string> options;
    const char* frames;
  } cases[] = {
    {{"--start", "00:00:10", "--end", "00:00:20"}, "10"},
    {{"--start", "20", "--end", "5"}, "15"},        // backwards
    {{"--end", "-10"}, "30"},                      // ten before the last keyframe
    {{"--start", "7", "--end", "7", "--hold", "3"}, "3"}, // the tail hold alone
    {{"--end", "00:01:00"}, "30"},                 // one second at 29.97 counts 30 frames
  };
  for (const auto& c : cases) {
    const std::string movie = TempPath("range.avi");
    std::vector<std::string> args = {"render", show, movie, "--size", "32x24", "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Probe(movie)["nb_read_frames"], c.frames) << c.options[1];
  }
}

TEST_F(Render, CompressorsByCode) {
  const std::string show = MakeShow(4);
  const struct {
    const char* name;
    const char* codec;
    const char* decoder;
  } cases[] = {{"h264.mov", "avc1", "h264"}, {"rle.mov", "rle", "qtrle"}, {"ffv1.avi", "FFV1", "ffv1"},
               {"mjpg.avi", "MJPG", "mjpeg"}, {"png.mov", "png ", "png"}};
  for (const auto& c : cases) {
    const std::string movie = TempPath(c.name);
    const Result r = Run({"render", show, movie, "--size", "64x48", "--codec", c.codec, "--quality", "60"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto probe = Probe(movie);
    EXPECT_EQ(probe["codec_name"], c.decoder);
    EXPECT_EQ(probe["nb_read_frames"], "4") << c.name;
  }
  // Lossless ones give back the rendered pixels.
  EXPECT_EQ(DecodeBgr(TempPath("ffv1.avi")), RenderedFrames(show, {0, 1, 2, 3}, 64, 48));
}

TEST_F(Render, BadRequestsSayWhyAndWriteNothing) {
  const std::string show = MakeShow(4);
  const std::string existing = TempPath("existing.avi");
  std::fclose(std::fopen(existing.c_str(), "wb"));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
    {{"render", TempPath("none.pvn"), TempPath("a.avi")}, 2, "cannot read"},
    {{"render", show}, 1, "needs a show and a movie"},
    {{"render", show, TempPath("a.avi"), "--size", "0x10"}, 1, "--size"},
    {{"render", show, TempPath("a.avi"), "--size", "5000x10"}, 1, "--size"},
    {{"render", show, TempPath("a.avi"), "--fps", "0"}, 1, "--fps"},
    {{"render", show, TempPath("a.avi"), "--fps", "75"}, 1, "--fps"},
    {{"render", show, TempPath("a.avi"), "--quality", "101"}, 1, "--quality"},
    {{"render", show, TempPath("a.avi"), "--start", "ten"}, 1, "--start"},
    {{"render", show, TempPath("a.avi"), "--start", "-5"}, 1, "before frame 0"},
    // A slip of the keyboard would fill the disk with copies of the timeline's last frame.
    {{"render", show, TempPath("a.avi"), "--end", "99:99:99:99"}, 1, "past the end of the timeline (00:10:00:00)"},
    {{"render", show, TempPath("a.avi"), "--hold", "+99999999"}, 1, "--hold: '+99999999' is past the end"},
    {{"render", show, TempPath("a.avi"), "--codec", "avc1"}, 1, "not a compressor of this kind"},
    {{"render", show, TempPath("a.mov"), "--codec", "MJPG"}, 1, "not a compressor of this kind"},
    {{"render", show, TempPath("a.dps"), "--codec", "MJPG"}, 1, "only AVI and QuickTime"},
    {{"render", show, TempPath("a.avi"), "--rate", "3000"}, 1, "--rate"},
    {{"render", show, existing}, 2, "already exists"},
    {{"render", show, TempPath("no-folder/a.avi")}, 2, "cannot write: the file cannot be created"},
    {{"render", show, TempPath("a.avi"), "--size", "63x48", "--codec", "H264"}, 2, "cannot take this frame size"},
    {{"render", show, TempPath("a.dps"), "--size", "640x480"}, 2, "DPS files take 720 x 576"},
    {{"render", show, TempPath("a.dps")}, 2, "(error 7)"},
    {{"render", show, TempPath("a.rtv")}, 2, "KelvoRTV.so is not installed!"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* name : {"a.avi", "a.mov", "a.dps", "a.rtv"})
      EXPECT_FALSE(FileExists(TempPath(name))) << c.says;
  }
}

TEST_F(Render, AFrameThatCannotBeWrittenFailsTheRenderAndNamesTheFrame) {
  // A file size limit makes the disk refuse the movie part-way, as a full disk would.
  const std::string show = MakeShow(20);
  const std::string movie = TempPath("full.avi");
  Result r;
  {
    const FileSizeLimit limit(60000); // room for the header and a few 9,216-byte frames
    r = Run({"render", show, movie, "--size", "64x48"});
  }
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("could not be written: writing the file failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("frame 6 (00:00:00:06, movie frame 6)"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "no success line";
  EXPECT_FALSE(FileExists(movie)) << "the broken movie is removed";
}

TEST_F(Render, ABackgroundMovieShowsBehindTheChart) {
  // Frame 0 red, frame 1 green, then blue.
  const std::string background = TempPath("background.avi");
  CDib colour(32, 24, 24);
  CAviWriter writer;
  ASSERT_EQ(writer.Open(background.c_str(), colour, 29.97f, nullptr, 100), MovieFault::None);
  const uint8_t bgr[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (const auto& c : bgr) {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        std::memcpy(colour.Row(y) + 3 * x, c, 3);
    writer.AddFrame(colour);
  }
  ASSERT_EQ(writer.Close(), MovieFault::None);

  const std::string show = MakeShow(3, background);
  const std::string movie = TempPath("over.avi");
  const Result r = Run({"render", show, movie, "--size", "64x48"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string frames = DecodeBgr(movie);
  const size_t frameBytes = 64 * 48 * 3;
  ASSERT_EQ(frames.size(), 3 * frameBytes);
  for (int f = 0; f < 3; ++f) {
    const auto* corner = reinterpret_cast<const uint8_t*>(frames.data() + f * frameBytes);
    // The renderer may dim the picture; the frame's own colour must lead in the corner.
    for (int k = 0; k < 3; ++k) {
      if (bgr[f][k])
        EXPECT_GT(corner[k], 150) << "frame " << f << " byte " << k;
      else
        EXPECT_LT(corner[k], 40) << "frame " << f << " byte " << k;
    }
  }
}

TEST_F(Render, ABackgroundThatIsNoRegularFileIsNeverOpenedAndLeavesTheFrameBlack) {
  // A FIFO would hold the tool forever waiting for a writer; /dev/zero never ends.
  const std::string plain = TempPath("plain.png");
  ASSERT_EQ(Run({"frame", MakeShow(3), "--frame", "0", "--size", "64x48", "-o", plain}).status, 0);
  specialfiles::WatchedFifo movieFifo(TempPath("pipe.avi"));
  specialfiles::WatchedFifo pictureFifo(TempPath("pipe.bmp"));
  for (const std::string& background : {movieFifo.Path(), pictureFifo.Path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(background);
    const std::string picture = TempPath("over.png");
    const Result r = Run({"frame", MakeShow(3, background), "--frame", "0", "--size", "64x48", "-o", picture});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(picture), ReadFile(plain));
  }
  EXPECT_FALSE(movieFifo.ReaderOpened());
  EXPECT_FALSE(pictureFifo.ReaderOpened());
}

TEST_F(Render, AnInterruptedRenderClosesAPlayableMovieAndSaysSo) {
  const std::string tool = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  ASSERT_TRUE(FileExists(tool));
  const std::string show = MakeShow(4);
  for (const char* name : {"stopped.avi", "stopped.mov"}) {
    SCOPED_TRACE(name);
    const std::string movie = TempPath(name);
    const std::string errPath = TempPath("stopped-err.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGINT, SIG_DFL); // as a terminal's Ctrl+C reaches it
      if (!std::freopen(errPath.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
        _exit(99);
      execl(tool.c_str(), tool.c_str(), "render", show.c_str(), movie.c_str(), "--size", "64x48", "--end",
            "09:00:00", static_cast<char*>(nullptr));
      _exit(98);
    }
    // Once a few frames are on disk the user presses Ctrl+C (the deadline only keeps a broken
    // tool from stalling the suite).
    struct stat info {};
    for (int wait = 0; wait < 6000 && (stat(movie.c_str(), &info) != 0 || info.st_size < 100000); ++wait)
      usleep(10000);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream in(errPath);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal, leaving an unfinished movie";
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const size_t said = err.find("; the movie holds the ");
    ASSERT_NE(said, std::string::npos) << err;
    EXPECT_NE(err.find(": interrupted at frame "), std::string::npos) << err;
    const std::string frames = err.substr(said + 22, err.find(' ', said + 22) - said - 22);
    EXPECT_GT(std::stol(frames), 0);
    EXPECT_EQ(Probe(movie)["nb_read_frames"], frames) << "the movie is closed and plays its frames";
  }
}

TEST_F(Render, CodecsListsEveryContainersCompressors) {
  const Result r = Run({"codecs"});
  ASSERT_EQ(r.status, 0);
  for (const char* code : {"'MJPG'", "'FFV1'", "'H264'", "'rle '", "'png '", "'jpeg'", "'apcn'", "'avc1'",
                           "MsMjpgEnc.so", "KelvoRTV.so"})
    EXPECT_NE(r.out.find(code), std::string::npos) << code;
  EXPECT_EQ(Run({"codecs", "extra"}).status, 1);
}

TEST(RenderProgress, BarPercentAndTimeToGo) {
  const struct {
    long written, total;
    double elapsed;
    const char* line;
  } cases[] = {
    {0, 300, 0, "[..........]   0%  0/300 frames"},
    {150, 300, 30, "[#####.....]  50%  150/300 frames  0:30 to go"},
    {30, 300, 400, "[#.........]  10%  30/300 frames  1:00:00 to go"},
    {300, 300, 60, "[##########] 100%  300/300 frames"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatRenderProgress(c.written, c.total, c.elapsed, 10), c.line);
}
