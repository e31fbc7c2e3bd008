/*
 * Runs the batch tool's commands on small shows and judges them by exit status, printed text, the
 * files left behind and the movies as decoded again. Most tests call the commands inside this
 * process; those that need a real process, pipe, signal or resource limit start plotvane-cli
 * instead. MakeShow writes the input, and RenderedTimes draws the reference pixels straight from
 * the show, past the movie writers. The tests share the temporary folder, the settings folder, the
 * global frame rate and some process-wide test switches, so the fixture resets the first three and
 * a test that sets a switch puts it back.
 */
#include "../../Common/CrossPlatform/SpecialFiles.h"
#include "../../Common/Movie/MovieProbe.h"
#include "BatchFixture.h"
#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Batch/BatchSupport.h"
#include "Chart/Batch/Commands.h"
#include "Chart/Batch/RenderProgress.h"
#include "Chart/Movie/RenderProcess.h"
#include "Chart/Doc/Show.h"
#include "Common/Workers/WorkerProcess.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/OpenGL/GLContext.h"
#include "Common/Movie/AviWriter.h"
#include "Common/Movie/PictureSequence.h"
#include "Common/MovieReader/BackgroundMovie.h"
#include "Common/Utilities/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace movietest;

namespace {

using Result = BatchResult;

// Each test gets a fresh object and an emptied folder. The frame counts in the tests follow one
// rule: the end of the range is not rendered, so a show whose last keyframe is 6 gives frames 0 to
// 5 going forward.
class Render : public ::testing::Test {
protected:
  // The folder is emptied first and the config folder made in it afterwards; the other way round
  // the config folder would be deleted again. Tests that list the whole folder rely on this clean
  // start.
  void SetUp() override {
    fs::remove_all(fs::path(TempPath("x")).parent_path()); // what an earlier run left
    config_ = TempPath("config");
    fs::create_directories(config_);
    // Points the program's settings at the empty folder, so the settings of whoever runs the tests
    // cannot change the defaults under test. One test writes its own Plotvane.ini here.
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    // Frames per second in hundredths, so 29.97. It is a global that outlives a test, and
    // timecodes and default sizes depend on the rate, so each test starts from the same value.
    gFrameRate = 2997;
  }
  // Undoes what lives on in the process after a test: the environment variable, the preferences,
  // an open background movie and the frame rate.
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    ClearPrefs();
    CloseBackgroundMovie();
    gFrameRate = 2997;
  }
  // Runs a command in this process, so the frame rate, environment and test switches set by a test
  // apply to it. The name hides movietest::Run, which runs a shell command; tests that want that
  // one must write the namespace.
  static Result Run(std::vector<std::string> args) { return RunBatchCommand(std::move(args)); }
  // A show whose chart turns and moves from keyframe 0 to keyframe `last`.
  static std::string MakeShow(int last, const std::string& background = "", int antiAliasing = 0) {
    // The path is the same on each call, so a second show in one test overwrites the first, and a
    // path kept from an earlier call then names the new show. Copy the file when two shows are
    // needed at once.
    const std::string path = TempPath("show.pvn");
    CShow show;
    show.settings.antiAliasing = antiAliasing;
    // The second keyframe starts as a copy of the first, so the chart differs between them just by
    // the turn and shift added below. As these change from frame to frame, swapped, repeated or
    // dropped frames show up in a pixel comparison.
    KeyFrame key = show.keyFrames[0];
    key.frame = last;
    key.spin += 60;
    key.x += 0.2f;
    show.keyFrames[1] = key;
    show.keyFrameCount = 2;
    if (!background.empty()) {
      // A background needs both the path and the switch that shows it.
      show.settings.background.SetPath(background.c_str());
      show.settings.seeVideo = 1;
    }
    FileSpec spec;
    spec.SetPath(path.c_str());
    // EXPECT, not ASSERT: the ASSERT macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_TRUE(show.SaveShowFile(spec));
    return path;
  }
  // The frames the show renders, in the order given, as ffmpeg's top-down rows.
  static std::string RenderedFrames(const std::string& showPath, const std::vector<int>& frames, int w, int h) {
    return RenderedTimes(showPath, std::vector<double>(frames.begin(), frames.end()), w, h);
  }
  // The same at times between frames too.
  static std::string RenderedTimes(const std::string& showPath, const std::vector<double>& times, int w, int h) {
    // Loads the show and attaches a renderer of the wanted size itself, without the render
    // command. The result is one string of times.size() * w * h * 3 bytes, frame after frame with
    // no padding, the layout the tests compare with DecodeBgr.
    BatchShow show;
    std::ostringstream err;
    int status = 0;
    EXPECT_TRUE(show.Load(showPath, err, status));
    std::string error;
    EXPECT_TRUE(AttachBatchRenderer(*show, w, h, error)) << error;
    std::string all;
    // One image serves all times, so its pixels must be appended to the result before the next
    // RenderTime draws over them.
    CDib image(w, h, 24);
    for (double time : times) {
      show->RenderTime(time, &image, 24);
      all += TopDownBgr(image);
    }
    return all;
  }

  std::string config_;
};

// Expands runs into a list of frames. Both ends are included and a run may go down: {0, 2} gives 0
// 1 2, {6, 4} gives 6 5 4, and {5, 5} gives a single 5, which is how a held frame is written.
std::vector<int> Order(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> frames;
  for (auto [first, last] : runs)
    for (int f = first; first <= last ? f <= last : f >= last; f += first <= last ? 1 : -1)
      frames.push_back(f);
  return frames;
}

} // namespace

TEST_F(Render, TheMovieHoldsTheFramesOfBothPassesInOrder) {
  // The last keyframe is 6, so each pass has 6 frames, and --hold 2 adds two copies before and two
  // after: 2 + 6 + 2 = 10 a pass, 20 with the reversed one. The reversed pass starts at 6, a frame
  // the forward pass leaves out.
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
  // The comparison is byte for byte, which works because an AVI made without --codec keeps the
  // pixels unchanged.
  EXPECT_EQ(DecodeBgr(movie), RenderedFrames(show, order, 64, 48));
}

TEST_F(Render, DefaultsFollowTheFrameRate) {
  const std::string show = MakeShow(3);
  // The frame rate also picks the default height: 576 lines at 25, 486 at the other two. Code 2397
  // comes out as 1199/50, which is 23.98, while 2997 stays 2997/100.
  const struct {
    const char* rate;
    const char* height;
    const char* fps;
  } cases[] = {{"2500", "576", "25/1"}, {"2997", "486", "2997/100"}, {"2397", "486", "1199/50"}};
  for (const auto& c : cases) {
    const std::string movie = TempPath(std::string("defaults-") + c.rate + ".avi");
    const Result r = Run({"render", show, movie, "--rate", c.rate, "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto probe = Probe(movie);
    EXPECT_EQ(probe["width"], "720") << c.rate;
    EXPECT_EQ(probe["height"], c.height) << c.rate;
    EXPECT_EQ(probe["r_frame_rate"], c.fps) << c.rate;
    // The last keyframe is 3 and the end is left out, so frames 0, 1 and 2 remain.
    EXPECT_EQ(probe["nb_read_frames"], "3") << "the end defaults to the last keyframe";
  }
}

TEST_F(Render, TimecodesChooseTheRange) {
  // The last keyframe, 40, is the default end and the point that a negative --end counts back
  // from, so -10 means frame 30. A timecode of three fields is minutes, seconds, frames.
  const std::string show = MakeShow(40);
  const struct {
    std::vector<std::string> options;
    const char* frames;
  } cases[] = {
    {{"--start", "00:00:10", "--end", "00:00:20"}, "10"},
    {{"--end", "-10"}, "30"},                      // ten before the last keyframe
    {{"--start", "7", "--end", "7", "--hold", "3"}, "3"}, // the tail hold alone
    {{"--end", "00:01:00"}, "30"},                 // one second at 29.97 counts 30 frames
  };
  for (const auto& c : cases) {
    const std::string movie = TempPath("range.avi");
    // All cases write the same range.avi, hence --force from the second one on. The case's options
    // follow the common ones.
    std::vector<std::string> args = {"render", show, movie, "--size", "32x24", "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The second option value labels a failure, so each case needs at least two entries in its
    // options.
    EXPECT_EQ(Probe(movie)["nb_read_frames"], c.frames) << c.options[1];
  }
  // A keyframe far past the timeline (a file can say 2^31 - 1) ends the movie at the timeline's
  // end, not when the disk is full.
  const std::string far = MakeShow(2147483647);
  const std::string movie = TempPath("far.avi");
  // At 25 frames a second the timeline ends at frame 15000 (00:10:00:00).
  const Result r = Run({"render", far, movie, "--size", "32x24", "--rate", "2500", "--start", "00:09:59:20"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Probe(movie)["nb_read_frames"], "5");
}

TEST_F(Render, AStartAfterTheEndIsRefusedAndMakesNothing) {
  const std::string show = MakeShow(40);
  const std::string movie = TempPath("backwards.avi");
  // Plain numbers are taken as frames, and the message repeats them as timecodes: 20 becomes
  // 00:00:20. The whole error line is compared, so a change of wording has to be made here too.
  const Result r = Run({"render", show, movie, "--size", "32x24", "--start", "20", "--end", "5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "plotvane-cli: --start: the start 00:00:20 lies after the end 00:00:05; a movie that plays "
                   "backwards is made with the reversed pass (--reverse)\n");
  EXPECT_FALSE(FileExists(movie));
}

TEST_F(Render, CompressorsByCode) {
  const std::string show = MakeShow(4);
  // The code given on the command line and the decoder ffprobe names are different things, so both
  // are listed. Codes shorter than four letters work with or without the trailing space: rle here,
  // "rle " in the alpha test.
  const struct {
    const char* name;
    const char* codec;
    const char* decoder;
  } cases[] = {{"h264.mov", "avc1", "h264"}, {"rle.mov", "rle", "qtrle"}, {"ffv1.avi", "FFV1", "ffv1"},
               {"mjpg.avi", "MJPG", "mjpeg"}, {"png.mov", "png ", "png"}};
  for (const auto& c : cases) {
    const std::string movie = TempPath(c.name);
    // Quality 60 goes to the lossless compressors as well. FFV1 must still return the exact pixels
    // below, so the option may not cost it anything. Each movie has its own name, which keeps
    // ffv1.avi for that last check.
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
  // Every request in the table must fail with its own status and reason. Status 1 goes with
  // options and names refused as given, 2 with files that cannot be read or made.
  const std::string show = MakeShow(4);
  const std::string existing = TempPath("existing.avi");
  // An empty file is enough, since it is the taken name that counts. It stands for a movie the
  // user already has, and without --force the render must refuse it.
  std::fclose(std::fopen(existing.c_str(), "wb"));
  const struct {
    std::vector<std::string> args;
    int status;
    // A piece of the expected message, long enough to tell one reason from another. In the case of
    // +5 and 00:05 both ends name frame 5, so the range is empty and there is no hold to fill the
    // movie.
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
    // A file with no video in it is no movie.
    {{"render", show, TempPath("a.avi"), "--end", "00:00:00"}, 1, "--start: the range from 00:00:00 to 00:00:00 holds no frames: the end must differ from the start (--end)"},
    {{"render", show, TempPath("a.mov"), "--start", "+5", "--end", "00:05"}, 1, "holds no frames"},
    {{"render", show, TempPath("a.avi"), "--codec", "avc1"}, 1, "not a compressor of this kind"},
    {{"render", show, TempPath("a.mov"), "--codec", "MJPG"}, 1, "not a compressor of this kind"},
    {{"render", show, TempPath("a.dps"), "--codec", "MJPG"}, 1, "only AVI, QuickTime, MP4 and Matroska"},
    // A name the program does not know is never written as an AVI file under it.
    {{"render", show, TempPath("a.xyz")}, 1, "a.xyz: the movie's name must end in .avi, .mov, .mp4, .mkv,"},
    {{"render", show, TempPath("a.mp4"), "--codec", "apch"}, 1, "cannot go into MP4, which takes H.264 (avc1) only"},
    {{"render", show, TempPath("a.mkv"), "--nut"}, 1, "--nut: NUT goes to standard output (-) only"},
    {{"render", show, TempPath("a.avi"), "--rate", "3000"}, 1, "--rate"},
    {{"render", show, TempPath("a.avi"), "--jobs", "0"}, 1, "--jobs: '0' is not a whole number from 1 to 8"},
    {{"render", show, TempPath("a.avi"), "--jobs", "9"}, 1, "--jobs"},
    {{"render", show, TempPath("a.avi"), "--jobs", "two"}, 1, "--jobs"},
    {{"render", show, existing}, 2, "already exists"},
    // The reasons a failed show save gives.
    {{"render", show, TempPath("no-folder/a.avi")}, 2, "cannot write: the folder does not exist"},
    {{"render", show, TempPath("no-folder/a.mov")}, 2, "cannot write: the folder does not exist"},
    {{"render", show, TempPath("no-folder/a.png")}, 2, "cannot write: the folder does not exist"},
    {{"render", show, TempPath("a.avi"), "--size", "63x48", "--codec", "H264"}, 2, "cannot take this frame size"},
    {{"render", show, TempPath("a.dps"), "--size", "640x480"}, 2, "DPS files take 720 x 576"},
    {{"render", show, TempPath("a.dps")}, 2, "(error 7)"},
    {{"render", show, TempPath("a.rtv")}, 2, "a.rtv: cannot write: KelvoRTV.so is not installed"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // All names are checked after each case, not just the one the case asked for, so a file made
    // under another ending is caught at the request that made it.
    for (const char* name : {"a.avi", "a.mov", "a.dps", "a.rtv", "a.xyz", "a.mp4", "a.mkv"})
      EXPECT_FALSE(FileExists(TempPath(name))) << c.says;
  }
}

TEST_F(Render, AFrameThatCannotBeWrittenFailsTheRenderAndNamesTheFrame) {
  // A file size limit makes the disk refuse the movie part-way, as a full disk would. With
  // several renderers the frames rendered ahead of the failed one are thrown away; with a key
  // movie beside the fill, the half-written key goes with the fill.
  const std::string show = MakeShow(20);
  const std::string key = TempPath("full-key.avi");
  const struct {
    std::vector<std::string> extra;
    // Five frames take 46,080 bytes, and a sixth would leave 4,704 of the 60,000 for the headers,
    // which need more. Frames count from 0, so the sixth is frame 5. With alpha the frames are
    // larger and the failure comes at another place, so that case gives just the start of the
    // timecode, which fits frames 0 to 9.
    const char* frame; // the first frame that does not fit
  } cases[] = {
      {{"--jobs", "1"}, "frame 5 (00:00:00:05, movie frame 5)"},
      {{"--jobs", "4"}, "frame 5 (00:00:00:05, movie frame 5)"},
      {{"--jobs", "1", "--alpha", "--key", key}, "(00:00:00:0"},
  };
  for (const auto& c : cases) {
    // The key case is the one with more than two extra arguments; for the others the second
    // argument is the number of renderers.
    SCOPED_TRACE(c.extra.size() > 2 ? "with a key" : "--jobs " + c.extra[1]);
    const std::string movie = TempPath("full.avi");
    std::vector<std::string> args = {"render", show, movie, "--size", "64x48"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Result r;
    {
      // The limit holds for the whole process, so the object lives in a block of its own and is
      // gone before the checks and the next case run.
      const FileSizeLimit limit(60000); // room for the header and a few 9,216-byte frames
      r = Run(args);
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("could not be written: writing the file failed"), std::string::npos) << r.err;
    // The headers (with the video properties) and five frames fit; the sixth does not.
    EXPECT_NE(r.err.find(c.frame), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no success line";
    EXPECT_FALSE(FileExists(movie)) << "the broken movie is removed";
    EXPECT_FALSE(FileExists(key)) << "and so is its key movie";
  }
}

TEST_F(Render, AMovieTakesItsNameOnlyWhenWhole) {
  const std::string show = MakeShow(20);
  const std::string movie = TempPath("whole.avi");
  // A small movie of four frames, kept in memory as well, so that the failed replacement below can
  // be shown to leave every byte of it alone.
  ASSERT_EQ(Run({"render", show, movie, "--size", "32x24", "--end", "4"}).status, 0);
  const std::string old = ReadFile(movie);
  // --force on a disk that fills up: the old movie stays whole, and nothing else is left.
  Result r;
  {
    const FileSizeLimit limit(60000);
    // The larger size makes this render outgrow the limit, and --force lets it past the check for
    // an existing file, so the failure comes while the frames are being written.
    r = Run({"render", show, movie, "--size", "64x48", "--force"});
  }
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(ReadFile(movie), old) << "the old movie is replaced only by a whole one";
  const fs::path folder = fs::path(movie).parent_path();
  // Lists the complete folder rather than looking for one name, so a temporary file left under any
  // name fails the comparison. The config entry is the folder made by SetUp.
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(entries(), (std::vector<std::string>{"config", "show.pvn", "whole.avi"}));

  // Two renders into one name at once: one whole movie from one of them, never a mix.
  const std::string tool = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  const std::string both = TempPath("both.avi");
  // Both renders run in the background, and a plain wait returns 0 whatever they returned. The
  // status checked below therefore says just that the shell ran; the outcome is read from the
  // movie and the two error files.
  const std::string command = "cd '" + folder.string() + "' && ('" + tool + "' render show.pvn both.avi --size 64x48 " +
                              "> /dev/null 2> a.err & '" + tool + "' render show.pvn both.avi --size 64x48 " +
                              "> /dev/null 2> b.err & wait)";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Twenty frames is a whole movie, whichever of the two renders won.
  EXPECT_EQ(Probe(both)["nb_read_frames"], "20");
  const std::string said = ReadFile((folder / "a.err").string()) + ReadFile((folder / "b.err").string());
  // The one that finished second, if it did not start after the first was done, says why.
  if (!said.empty()) {
    // Two messages are allowed because the timing is open: the name may be taken when the second
    // render looks at the start, or be taken by the other one while its own frames are being made.
    EXPECT_TRUE(said.find("already exists") != std::string::npos ||
                said.find("another file took the name while the movie was made") != std::string::npos)
        << said;
  }
  // The error files go first, so the listing below can be compared as a whole again.
  fs::remove(folder / "a.err");
  fs::remove(folder / "b.err");
  EXPECT_EQ(entries(), (std::vector<std::string>{"both.avi", "config", "show.pvn", "whole.avi"}));

  // A FIFO as the movie is refused before it is opened (opening it would wait for a reader).
  const std::string fifo = TempPath("fifo.avi");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  r = Run({"render", show, fifo, "--size", "32x24", "--force"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("fifo.avi: cannot write: not a regular file"), std::string::npos) << r.err;
  // --force replaces regular files, but the FIFO must still be there afterwards, neither deleted
  // nor swapped for a movie.
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

namespace {

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

// Makes OpenGL fail on demand through a test switch, first for the renderer that every command
// needs, then for the additional ones that --jobs asks for.
TEST_F(Render, WithoutMemoryForOpenGLFrameAndRenderSaySoAndLeaveNothing) {
  const std::string show = MakeShow(9);
  const fs::path folder = fs::path(show).parent_path();
  // Taken after MakeShow, so the show belongs to the expected contents and anything a failed
  // command adds stands out.
  const std::vector<std::string> before = FolderNames(folder);
  const std::string noMemory = "not enough memory to render a 96x72 frame: eglCreateContext failed with EGL_BAD_ALLOC";
  const std::string noOpenGL = "no OpenGL: install the Debian packages libegl-mesa0 libgl1-mesa-dri";
  const struct {
    OpenGLFailure failure;
    std::vector<std::string> args;
    // A reference to one of the two strings above, which must therefore outlive the table.
    const std::string& says;
  } cases[] = {
      {OpenGLFailure::kNoMemory, {"frame", show, "--frame", "3", "--size", "96x72", "-o", TempPath("f.png")}, noMemory},
      {OpenGLFailure::kNoMemory, {"render", show, TempPath("m.avi"), "--size", "96x72", "--force"}, noMemory},
      {OpenGLFailure::kNoMemory, {"render", show, TempPath("p.png"), "--size", "96x72", "--jobs", "3"}, noMemory},
      {OpenGLFailure::kNoOpenGL, {"frame", show, "--frame", "3", "--size", "96x72", "-o", TempPath("f.png")}, noOpenGL},
      {OpenGLFailure::kNoOpenGL, {"render", show, TempPath("m.avi"), "--size", "96x72"}, noOpenGL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2] + ": " + c.says);
    SetOpenGLFailuresForTests(c.failure, 1);
    const Result r = Run(c.args);
    // The switch is process-wide, so it is cleared straight after the run, ahead of the checks;
    // otherwise a leftover failure could hit the next case.
    SetOpenGLFailuresForTests(OpenGLFailure::kNone, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The first line break must be the last character, so there is exactly one line. Empty text
    // would pass as well, with npos on both sides, but the search above has ruled that out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(FolderNames(folder), before) << "no picture, movie or temporary file is left";
  }

  // The show's own renderer starts but the renderers on threads cannot: the movie is made by
  // fewer of them, or by the show's one, which says why.
  const std::string one = DecodeBgr([&] {
    const std::string movie = TempPath("one.avi");
    EXPECT_EQ(Run({"render", show, movie, "--size", "96x72", "--codec", "FFV1"}).status, 0);
    return movie;
  }());
  // With one of three failing, two renderers go on and nothing is said. With all three failing,
  // the show's own renderer makes the whole movie and the tool explains why.
  const struct {
    int failing;
    bool serial;
  } starts[] = {{1, false}, {3, true}};
  for (const auto& [failing, serial] : starts) {
    SCOPED_TRACE(std::to_string(failing) + " of 3 renderers cannot start");
    const std::string movie = TempPath("fewer" + std::to_string(failing) + ".avi");
    // The last argument lets one start succeed first, the show's own renderer, so the failures
    // fall on the renderers for the threads. Without it the whole command would fail, as in the
    // cases above.
    SetOpenGLFailuresForTests(OpenGLFailure::kNoMemory, failing, 1);
    const Result r = Run({"render", show, movie, "--size", "96x72", "--codec", "FFV1", "--jobs", "3"});
    SetOpenGLFailuresForTests(OpenGLFailure::kNone, 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, movie + ": 9 frames of 96x72\n");
    // Compares two truth values: the note must appear when all three fail and must be absent when
    // others carry on.
    EXPECT_EQ(r.err.find("not enough memory to start renderers on threads of their own") != std::string::npos, serial)
        << r.err;
    EXPECT_TRUE(DecodeBgr(movie) == one) << "the frames differ from those of one renderer";
  }
}

TEST_F(Render, UnderAnAddressSpaceLimitTheToolSaysWhatDoesNotFitAndNeverCrashes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
#else
  // ulimit -v as a user sets it: the tool run as a child with RLIMIT_AS. Short of room, OpenGL's
  // driver crashed or aborted inside itself; the tool now refuses what would not fit, and with a
  // little more room it starts the rasteriser's threads that fit.
  const std::string tool = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  const std::string show = MakeShow(9);
  const fs::path folder = fs::path(show).parent_path();
  const std::vector<std::string> before = FolderNames(folder);
  // Runs the tool in a child under the given limit and puts its error text in said. Returns the
  // raw status from waitpid, so callers must ask WIFEXITED before reading an exit code; a crash
  // shows up as a signal there.
  auto runLimited = [&](long long megabytes, const std::vector<std::string>& args, std::string& said) {
    const std::string errPath = TempPath("limited.err");
    const pid_t child = fork();
    if (child == 0) {
      // Megabytes to bytes by shifting: 350 becomes 367,001,600. The soft and hard limits are
      // equal, so the program cannot raise its own limit again.
      const rlimit limit{static_cast<rlim_t>(megabytes << 20), static_cast<rlim_t>(megabytes << 20)};
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = open("/dev/null", O_WRONLY);
      // The limit comes last, after the files are opened and redirected, and stays in force across
      // execv. Setting it in the child leaves the test process itself unlimited.
      if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(120);
      // execv takes pointers to non-const characters, hence the casts. The strings stay alive
      // until the call, and the list has to end with a null pointer.
      std::vector<char*> argv{const_cast<char*>(tool.c_str())};
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(tool.c_str(), argv.data());
      // Reached just when execv fails. The codes 120 and 121 tell a failed setup from a failed
      // start, and _exit leaves without running the exit handlers and buffers copied from the test
      // process.
      _exit(121);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    said = ReadFile(errPath);
    // Removed on each call, since the listing of the folder is compared with the one taken before
    // the runs.
    fs::remove(errPath);
    return status;
  };
  const struct {
    std::vector<std::string> args;
    const char* made; // the file made, or null
  } runs[] = {
      {{"frame", show, "--frame", "3", "--size", "96x72", "-o", TempPath("f.png")}, "f.png"},
      {{"render", show, TempPath("m.avi"), "--size", "96x72", "--force"}, "m.avi"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.args[0]);
    std::string said;
    // Enough for the program, not for the driver.
    int status = runLimited(350, run.args, said);
    // This is the point of the test: the tool has to end by itself with a message, and if it did
    // not, the signal that ended it is printed.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": " << said;
    EXPECT_EQ(WEXITSTATUS(status), 2) << said;
    EXPECT_NE(said.find("not enough memory to render a 96x72 frame: ulimit -v limits the address space to 350 MB"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(FolderNames(folder), before) << "no picture, movie or temporary file is left";
    // Where the driver and every rasteriser thread do not fit, but fewer threads do.
    status = runLimited(1000, run.args, said);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": " << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_TRUE(fs::exists(folder / run.made));
    // The result is removed so that the folder is back to its first state when the next command is
    // checked.
    fs::remove(folder / run.made);
  }
#endif
}

TEST_F(Render, SeveralRenderersMakeTheMovieOneRendererMakes) {
  // Lossless frames, holds and the reversed pass, whole frames and fields with alpha: the
  // decoded movies are the same bytes whatever the number of renderers. Anti-aliased, so that
  // several renderers are processes.
  const std::string show = MakeShow(9, "", 30);
  const struct {
    const char* what;
    std::vector<std::string> options;
  } kinds[] = {{"whole frames", {}}, {"fields with alpha", {"--fields", "--alpha"}}};
  // Several renderers are renderer processes (this binary started again), or threads where
  // the processes cannot be had.
  const struct {
    const char* jobs;
    bool processes;
  } runs[] = {{"1", false}, {"3", true}, {"8", true}, {"3", false}};
  for (const auto& kind : kinds) {
    std::string one;
    std::string oneAlpha;
    for (const auto& [jobs, processes] : runs) {
      SCOPED_TRACE(std::string(kind.what) + ", --jobs " + jobs + (processes ? " in processes" : " on threads"));
      // Turns renderer processes off for the last entry, which repeats --jobs 3 on threads and
      // must give the same bytes.
      SetWorkerProcessesEnabled(processes);
      // The counters run on over the whole test process, so differences are compared, not totals.
      const int started = RenderProcessesStarted();
      const int failed = RenderProcessesFailed();
      const std::string movie = TempPath(std::string("jobs-") + jobs + ".avi");
      std::vector<std::string> args = {"render", show,     movie,  "--size", "96x72", "--hold", "2",
                                       "--reverse", "--codec", "FFV1", "--jobs", jobs, "--force"};
      args.insert(args.end(), kind.options.begin(), kind.options.end());
      const Result r = Run(args);
      // Put back before the first ASSERT, which would leave the test at once and keep the
      // processes switched off for the tests after it.
      SetWorkerProcessesEnabled(true);
      ASSERT_EQ(r.status, 0) << r.err;
      // The last keyframe is 9, so a pass is 2 + 9 + 2 = 13 frames and both passes make 26.
      EXPECT_EQ(r.out, movie + ": 26 frames of 96x72\n");
      // With processes on, as many start as --jobs asks for. One job starts none, as the show's
      // own renderer does the work.
      EXPECT_EQ(RenderProcessesStarted() - started, processes ? std::stoi(jobs) : 0);
      EXPECT_EQ(RenderProcessesFailed(), failed) << "a renderer process ended badly";
      const std::string frames = DecodeBgr(movie);
      const std::string alpha = kind.options.empty() ? std::string() : DecodeAlpha(movie);
      ASSERT_EQ(frames.size(), 26u * 96 * 72 * 3);
      // The first run of a kind, with --jobs 1, becomes the reference for the others, so that
      // entry must stay first in the table.
      if (one.empty()) {
        one = frames;
        oneAlpha = alpha;
      } else {
        EXPECT_TRUE(frames == one) << "the frames differ from those of one renderer";
        EXPECT_TRUE(alpha == oneAlpha) << "the alpha differs from that of one renderer";
      }
    }
    // Just whole frames can be checked against RenderedFrames, since with --fields a frame mixes
    // lines from two different times.
    if (kind.options.empty()) {
      const std::vector<int> order =
          Order({{0, 0}, {0, 0}, {0, 8}, {8, 8}, {8, 8}, {9, 9}, {9, 9}, {9, 1}, {1, 1}, {1, 1}});
      EXPECT_TRUE(one == RenderedFrames(show, order, 96, 72));
    }
  }
  // A one-pass show keeps its renderers on threads: they start sooner and keep up.
  const int started = RenderProcessesStarted();
  const Result flat = Run({"render", MakeShow(9), TempPath("flat.avi"), "--size", "96x72", "--jobs", "3", "--force"});
  ASSERT_EQ(flat.status, 0) << flat.err;
  EXPECT_EQ(RenderProcessesStarted(), started);
}

TEST_F(Render, ABackgroundMovieShowsBehindTheChart) {
  // Frame 0 red, frame 1 green, then blue.
  const std::string background = TempPath("background.avi");
  CDib colour(32, 24, 24);
  CAviWriter writer;
  ASSERT_EQ(writer.Open(background.c_str(), colour, WriterOptions(2997)), MovieFault::None);
  // Bytes in the order blue, green, red, so {0, 0, 255} is red.
  const uint8_t bgr[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (const auto& c : bgr) {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        std::memcpy(colour.Row(y) + 3 * x, c, 3);
    // The image is filled anew and added three times, which makes a movie of three plain colours.
    // They differ enough that a background frame shown at the wrong time cannot pass the check.
    writer.AddFrame(colour);
  }
  ASSERT_EQ(writer.Close(), MovieFault::None);

  // Three frames, one for each frame of the background.
  const std::string show = MakeShow(3, background);
  const std::string movie = TempPath("over.avi");
  // The background movie is read in frame order: one renderer makes the frames, and asked for
  // several the tool says so.
  const Result r = Run({"render", show, movie, "--size", "64x48", "--jobs", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(movie + ": the background movie is read frame by frame in order"), std::string::npos)
      << r.err;
  const std::string frames = DecodeBgr(movie);
  const size_t frameBytes = 64 * 48 * 3;
  ASSERT_EQ(frames.size(), 3 * frameBytes);
  for (int f = 0; f < 3; ++f) {
    // The first pixel of frame f. Decoded rows run from the top, so this is the top left corner,
    // which the chart leaves clear.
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
  // The reference picture has no background. MakeShow overwrites the show in the loop below, so
  // this has to be rendered first.
  ASSERT_EQ(Run({"frame", MakeShow(3), "--frame", "0", "--size", "64x48", "-o", plain}).status, 0);
  // One name ends like a movie and the other like a picture, to cover both kinds of background
  // file.
  specialfiles::WatchedFifo movieFifo(TempPath("pipe.avi"));
  specialfiles::WatchedFifo pictureFifo(TempPath("pipe.bmp"));
  for (const std::string& background : {movieFifo.Path(), pictureFifo.Path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(background);
    const std::string picture = TempPath("over.png");
    const std::string show = MakeShow(3, background);
    // Without --allow-missing the command has to refuse the background and name it; with the
    // option the same show must give the very bytes of the plain picture.
    const Result strict = Run({"frame", show, "--frame", "0", "--size", "64x48", "-o", picture});
    EXPECT_EQ(strict.status, 2) << strict.err;
    EXPECT_NE(strict.err.find(background + ": cannot read: not a regular file"), std::string::npos) << strict.err;
    const Result r = Run({"frame", show, "--frame", "0", "--size", "64x48", "--allow-missing", "-o", picture});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(picture), ReadFile(plain));
  }
  // Asked after the loop, so it covers the strict and the allowed runs together: neither FIFO may
  // have been opened for reading at any time.
  EXPECT_FALSE(movieFifo.ReaderOpened());
  EXPECT_FALSE(pictureFifo.ReaderOpened());
}

TEST_F(Render, AFileTheShowDrawsWithThatCannotBeReadStopsFrameAndRenderUnlessAllowed) {
  const std::string text = TempPath("notes.png");
  // A file that exists and can be read but holds text, so the failure comes from its contents, not
  // from the file system.
  std::ofstream(text) << "not a picture\n";
  const std::string plain = TempPath("plain.png");
  ASSERT_EQ(Run({"frame", MakeShow(3), "--frame", "0", "--size", "64x48", "-o", plain}).status, 0);
  struct Case {
    const char* what;
    std::string background;
    std::string texture;
    std::string named; // the file the error line names
    const char* reason;
  };
  const Case cases[] = {
      {"missing background", TempPath("gone.png"), "", TempPath("gone.png"), "cannot read: No such file or directory"},
      {"background movie missing", TempPath("gone.mov"), "", TempPath("gone.mov"),
       "cannot read: No such file or directory"},
      {"background that is no picture", text, "", text, "cannot be used as a background: Can't read image file  [ 3 ]"},
      {"missing wall texture", "", TempPath("wall.bmp"), TempPath("wall.bmp"), "cannot read: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string show = MakeShow(3, c.background);
    // MakeShow can set a background but no texture, so the saved show is loaded, given the texture
    // and saved again under the same path.
    if (!c.texture.empty()) {
      CShow edited;
      FileSpec spec;
      spec.SetPath(show.c_str());
      ASSERT_TRUE(edited.LoadShowFile(spec, false));
      edited.settings.wallTexture.SetPath(c.texture.c_str());
      ASSERT_TRUE(edited.SaveShowFile(spec));
    }
    const std::string picture = TempPath("frame.png");
    const std::string movie = TempPath("movie.avi");
    const Result frame = Run({"frame", show, "--frame", "0", "--size", "64x48", "-o", picture});
    const Result render = Run({"render", show, movie, "--size", "64x48", "--force"});
    // The frame and render commands must say the same thing, and the complete text is compared, so
    // no second message may follow.
    for (const Result* r : {&frame, &render}) {
      EXPECT_EQ(r->status, 2) << r->err;
      EXPECT_EQ(r->err, "plotvane-cli: " + c.named + ": " + c.reason + " (named by " + show +
                          "; --allow-missing renders without it)\n");
    }
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_FALSE(fs::exists(movie));
    // As before strict reading: the chart without the file.
    const Result allowed = Run({"frame", show, "--frame", "0", "--size", "64x48", "--allow-missing", "-o", picture});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(ReadFile(picture), ReadFile(plain));
    // Both results are removed, because the next case starts by checking that a refused command
    // has made neither.
    fs::remove(picture);
    EXPECT_EQ(Run({"render", show, movie, "--size", "64x48", "--allow-missing", "--force"}).status, 0);
    EXPECT_TRUE(fs::exists(movie));
    fs::remove(movie);
  }
}

TEST_F(Render, AnInterruptedRenderClosesAPlayableMovieAndSaysSo) {
  const std::string tool = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  ASSERT_TRUE(FileExists(tool));
  const std::string show = MakeShow(4);
  // The names come round again with four renderers, so the loop removes the finished movie first;
  // otherwise the second round would be refused as already existing.
  const struct {
    const char* name;
    const char* jobs;
  } cases[] = {{"stopped.avi", "1"}, {"stopped.mov", "1"}, {"stopped.avi", "4"}, {"stopped.mov", "4"}};
  for (const auto& [name, jobs] : cases) {
    SCOPED_TRACE(std::string(name) + " --jobs " + jobs);
    const std::string movie = TempPath(name);
    fs::remove(movie);
    const std::string errPath = TempPath("stopped-err.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A job of its own, as a shell starts it, so Ctrl+C reaches the tool and its renderer
      // processes alike.
      setpgid(0, 0);
      // An ignored signal stays ignored across exec, so the default is restored in case the tests
      // themselves were started with Ctrl+C ignored.
      std::signal(SIGINT, SIG_DFL);
      if (!std::freopen(errPath.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
        _exit(99);
      // The end, nine minutes in, lies far past the last keyframe at 4 and asks for some 16,200
      // frames, so the render is still busy when the signal comes.
      execl(tool.c_str(), tool.c_str(), "render", show.c_str(), movie.c_str(), "--size", "64x48", "--end",
            "09:00:00", "--jobs", jobs, static_cast<char*>(nullptr));
      _exit(98);
    }
    // Once a few frames are on disk (in the temporary the movie is made under, beside its
    // name) the user presses Ctrl+C (the deadline only keeps a broken tool from stalling the suite).
    auto writtenSoFar = [&] {
      const std::string temp = "." + fs::path(movie).filename().string() + ".pvtmp-";
      for (const auto& entry : fs::directory_iterator(fs::path(movie).parent_path()))
        if (entry.path().filename().string().rfind(temp, 0) == 0)
          return static_cast<long>(entry.file_size());
      return 0L;
    };
    // Up to 6000 waits of 10 ms, a minute in all. For the uncompressed AVI 100,000 bytes means
    // more than ten frames of 9,216 bytes, so there is something to play.
    for (int wait = 0; wait < 6000 && writtenSoFar() < 100000; ++wait)
      usleep(10000);
    kill(-child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The renderer processes ended with the tool.
    for (int wait = 0; wait < 500 && kill(-child, 0) == 0; ++wait)
      usleep(10000);
    EXPECT_NE(kill(-child, 0), 0) << "a renderer process outlived the tool";
    std::ifstream in(errPath);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal, leaving an unfinished movie";
    // 128 + 2, the shell's way of reporting SIGINT. The tool must return this number itself after
    // closing the movie, which is why WIFEXITED is checked first.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const size_t said = err.find("; the movie holds the ");
    ASSERT_NE(said, std::string::npos) << err;
    EXPECT_NE(err.find(": interrupted at frame "), std::string::npos) << err;
    // The 22 is the length of the phrase searched for above, so the number starts right behind it
    // and runs to the next space. Change the two together.
    const std::string frames = err.substr(said + 22, err.find(' ', said + 22) - said - 22);
    EXPECT_GT(std::stol(frames), 0);
    EXPECT_EQ(Probe(movie)["nb_read_frames"], frames) << "the movie is closed and plays its frames";
  }
}

TEST_F(Render, CodecsListsEveryContainersCompressors) {
  // The list gives codes padded to four letters and in quotes, so 'rle ' with its space is what
  // has to be found.
  const Result r = Run({"codecs"});
  ASSERT_EQ(r.status, 0);
  for (const char* code : {"'MJPG'", "'FFV1'", "'H264'", "'rle '", "'png '", "'jpeg'", "'apcn'", "'ap4h'", "'avc1'",
                           "MsMjpgEnc.so", "KelvoRTV.so"})
    EXPECT_NE(r.out.find(code), std::string::npos) << code;
  EXPECT_EQ(Run({"codecs", "extra"}).status, 1);
}

// Checks the progress line alone, with a bar of ten places and no show. The time to go is the
// elapsed time scaled by the work left: 30 of 300 frames in 400 seconds gives 400 * 270 / 30 =
// 3600, or 1:00:00. With no frames written there is nothing to scale, and with all written nothing
// is left, so both lines leave the time out.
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

TEST_F(Render, AlphaMoviesCarryTheCoverageInEveryFileThatCan) {
  // Alpha 0 in the empty corner, 255 on the chart's opaque back wall in the middle.
  const std::string show = MakeShow(3);
  const struct {
    const char* name;
    const char* codec;
    const char* pixelFormat; // what ffprobe reports, up to its depth
    const char* firstPicture;
  } cases[] = {
    {"rle.mov", "rle ", "argb", nullptr},     {"png.mov", "png ", "rgba", nullptr},
    {"prores.mov", "ap4h", "yuva444p", nullptr}, {"full.avi", "", "bgra", nullptr},
    {"ffv1.avi", "FFV1", "bgra", nullptr},    {"seq.png", nullptr, "rgba", "seq_00000.png"},
    {"seq.tga", nullptr, "bgra", "seq_00000.tga"}, {"seq.tif", nullptr, "rgba", "seq_00000.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string movie = TempPath(c.name);
    std::vector<std::string> args = {"render", show, movie, "--size", "64x48", "--alpha"};
    // The picture sequences have no code in the table, so the option is left out for them.
    if (c.codec) {
      args.push_back("--codec");
      args.push_back(c.codec);
    }
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // A sequence makes numbered files and none under the name given, so its first picture is
    // examined instead.
    const std::string file = c.firstPicture ? TempPath(c.firstPicture) : movie;
    // Just the start of the format has to match: yuva444p accepts yuva444p12le too.
    EXPECT_EQ(StreamEntry(file, "pix_fmt").rfind(c.pixelFormat, 0), 0u) << StreamEntry(file, "pix_fmt");
    const std::string alpha = DecodeAlpha(file);
    ASSERT_GE(alpha.size(), 64u * 48);
    // One byte a pixel in rows of 64: index 65 is row 1, column 1, and below, 64 * 24 + 32 is row
    // 24, column 32, the centre of the picture.
    EXPECT_EQ(static_cast<uint8_t>(alpha[64 * 1 + 1]), 0) << "top left corner";
    EXPECT_EQ(static_cast<uint8_t>(alpha[64 * 24 + 32]), 255) << "the middle of the chart";
  }
}

TEST_F(Render, TheKeyMovieIsTheFillsAlphaFrameForFrame) {
  const std::string show = MakeShow(6);
  for (const char* ending : {".mov", ".avi", ".png"}) {
    SCOPED_TRACE(ending);
    const std::string fill = TempPath(std::string("fill") + ending);
    const std::string key = TempPath(std::string("key") + ending);
    // --alpha is not given: asking for a key is enough for the fill to carry alpha too, as the
    // checks below read it from there. Each pass is 1 + 6 + 1 = 8 frames, so both files hold 16.
    const Result r = Run({"render", show, fill, "--size", "64x48", "--key", key, "--hold", "1", "--reverse"});
    ASSERT_EQ(r.status, 0) << r.err;
    const bool pictures = std::string(ending) == ".png";
    EXPECT_NE(r.out.find(key + ": 16 key"), std::string::npos) << r.out;
    std::string fillAlpha;
    std::string keyGrey;
    if (pictures) {
      // ffmpeg reads the numbered pictures as one movie.
      fillAlpha = DecodeAlpha(TempPath("fill_%05d.png"));
      keyGrey = DecodeGrey(TempPath("key_%05d.png"));
      EXPECT_EQ(StreamEntry(TempPath("key_00000.png"), "pix_fmt"), "rgb24") << "the key is opaque";
    } else {
      EXPECT_EQ(Probe(key)["nb_read_frames"], "16");
      fillAlpha = DecodeAlpha(fill);
      keyGrey = DecodeGrey(key);
    }
    ASSERT_EQ(fillAlpha.size(), 16u * 64 * 48);
    EXPECT_TRUE(keyGrey == fillAlpha);
    // Full and empty coverage must both occur, or two blank movies would count as equal.
    EXPECT_NE(fillAlpha.find('\xff'), std::string::npos);
    EXPECT_NE(fillAlpha.find('\0'), std::string::npos);
  }
}

TEST_F(Render, AlphaOrAKeyWhereTheFileCannotCarryItIsAUsageError) {
  const std::string show = MakeShow(3);
  const struct {
    const char* name;
    std::vector<std::string> extra;
    const char* says;
  } cases[] = {
    {"a.mov", {"--codec", "jpeg"}, "'jpeg' (Photo - JPEG) cannot carry alpha"},
    {"a.mov", {"--codec", "apcn"}, "'apcn' (Apple ProRes 422) cannot carry alpha"},
    {"a.mov", {"--codec", "avc1"}, "'avc1' (H.264) cannot carry alpha"},
    {"a.avi", {"--codec", "MJPG"}, "'MJPG' (Motion JPEG) cannot carry alpha"},
    {"a.avi", {"--codec", "H264"}, "'H264' (H.264) cannot carry alpha"},
    {"a.dps", {}, "DPS files cannot carry alpha"},
    {"a.rtv", {}, "VideoToaster files cannot carry alpha"},
    {"a.mov", {"--key", TempPath("k.avi")}, "the same kind of file as the fill"},
  };
  for (const auto& c : cases) {
    // --alpha is added to each case, so a case lists just what makes alpha impossible. In the last
    // one the .mov fill could carry it, but the key has another ending.
    std::vector<std::string> args = {"render", show, TempPath(c.name), "--size", "64x48", "--alpha"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(TempPath(c.name)));
    EXPECT_FALSE(FileExists(TempPath("k.avi")));
  }
}

TEST_F(Render, Mp4AndMatroskaAreWrittenAsTheirNamesSayAndMatroskaOrNutStreamToStandardOutput) {
  const std::string show = MakeShow(3);
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* format; // ffprobe's format_name
    const char* codec;
    const char* pixels;
  } cases[] = {
      {"m.mp4", {}, "mov,mp4,m4a,3gp,3g2,mj2", "h264", "yuv420p"},
      {"m.mkv", {}, "matroska,webm", "ffv1", "bgr0"},
      {"m.mkv", {"--codec", "png", "--alpha"}, "matroska,webm", "png", "rgba"},
      {"m.mkv", {"--codec", "ap4h", "--alpha"}, "matroska,webm", "prores", "yuva444p12le"},
      {"m.mkv", {"--codec", "avc1", "--fields"}, "matroska,webm", "h264", "yuv422p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.options.empty() ? "" : c.options[1]));
    const std::string movie = TempPath(c.name);
    // No size is given, so the movies are 720x486, and the checks below expect 3 frames of 720 *
    // 486 * 3 bytes.
    std::vector<std::string> args = {"render", show, movie, "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(movietest::Run("ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 '" + movie +
                             "' | tr -d '\\n'"),
              c.format);
    EXPECT_EQ(StreamEntry(movie, "codec_name"), c.codec);
    EXPECT_EQ(StreamEntry(movie, "pix_fmt"), c.pixels);
    // Pixels nine wide to ten high: 720 * 9 / 10 = 648, and 648 to 486 is 4:3.
    EXPECT_EQ(StreamEntry(movie, "sample_aspect_ratio"), "9:10");
    EXPECT_EQ(DecodeBgr(movie).size(), static_cast<size_t>(3 * 720 * 486 * 3));
  }
  // "-": Matroska on standard output, the closing note on standard error, nothing named "-".
  const std::string piped = TempPath("piped.mkv");
  const std::string cli = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  // This needs the real program and a shell, because the movie itself goes to standard output.
  const std::string command = "'" + cli + "' render '" + show + "' - --codec avc1 > '" + piped + "' 2> '" +
                              TempPath("note.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(StreamEntry(piped, "codec_name"), "h264");
  EXPECT_EQ(DecodeBgr(piped).size(), static_cast<size_t>(3 * 720 * 486 * 3));
  // Standard output carries the movie, so the closing note moves to standard error; --quiet below
  // drops it.
  EXPECT_EQ(ReadFile(TempPath("note.txt")), "-: 3 frames of 720x486\n");
  const std::string quiet = "'" + cli + "' render '" + show + "' - --quiet > /dev/null 2> '" + TempPath("note.txt") + "'";
  ASSERT_EQ(std::system(quiet.c_str()), 0);
  EXPECT_EQ(ReadFile(TempPath("note.txt")), "");
  // --nut: NUT instead, with the alpha where the compressor keeps it, read by ffmpeg from the pipe.
  const std::string nut = "'" + cli + "' render '" + show + "' - --nut --alpha --quiet | ";
  EXPECT_EQ(movietest::Run(nut + "ffprobe -v error -show_entries format=format_name:stream=codec_name,pix_fmt "
                                 "-of default=nw=1:nk=1 -"),
            "ffv1\nbgra\nnut\n");
  const std::string alpha = movietest::Run(nut + "ffmpeg -v error -i - -vf alphaextract -f rawvideo -pix_fmt gray -");
  ASSERT_EQ(alpha.size(), static_cast<size_t>(3 * 720 * 486));
  EXPECT_NE(alpha.find('\0'), std::string::npos) << "the background is clear";
  EXPECT_NE(alpha.find('\xff'), std::string::npos) << "the chart is opaque";
}

TEST_F(Render, FieldsFollowTheProgramsMakeMovieSettingsUnlessTheOptionsSay) {
  // The program's "Render Fields?" (off unless ticked) and "Flop Field Order", as it stores them.
  const std::string show = MakeShow(2);
  const struct {
    const char* settings;
    std::vector<std::string> options;
    // As ffprobe names it: tt has the upper field first, bb the lower.
    const char* fieldOrder;
  } cases[] = {
      {"", {}, "progressive"},
      {"MovieFields=1\r\n", {}, "bb"},
      {"MovieFields=1\r\nFieldSwap=1\r\n", {}, "tt"},
      {"MovieFields=1\r\n", {"--progressive"}, "progressive"},
      {"", {"--fields"}, "bb"},
      {"FieldSwap=1\r\n", {"--fields"}, "tt"},
      {"FieldSwap=1\r\n", {"--field-order", "lower"}, "bb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " " + (c.options.empty() ? "" : c.options[0]));
    // Opening the file empties it, so a case sees just its own settings, and the unnamed stream
    // closes at the end of this statement, before the command reads the file. A swapped field
    // order alone does not turn fields on, but --field-order does, and it outranks the stored
    // swap.
    std::ofstream(config_ + "/Plotvane.ini", std::ios::binary) << "[Plotvane]\r\n" << c.settings;
    const std::string movie = TempPath("fields.mov");
    std::vector<std::string> args = {"render", show, movie, "--end", "2", "--codec", "avc1", "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(StreamEntry(movie, "field_order"), c.fieldOrder);
  }
  // The two options contradict each other, so neither wins and the request is refused.
  EXPECT_EQ(Run({"render", show, TempPath("x.mov"), "--fields", "--progressive"}).status, 1);
}

TEST_F(Render, InterlacedMoviesSayTheirFieldOrderAndEveryMovieItsShape) {
  const std::string show = MakeShow(2);
  const struct {
    std::vector<std::string> options;
    const char* fieldOrder;  // as ffprobe reports it for QuickTime
    uint32_t fields;         // in the AVI video properties
    const char* aspect;
  } cases[] = {
    {{"--fields"}, "bb", 2, "4:3"}, // NTSC: the lower field first
    {{"--fields", "--size", "720x576"}, "tt", 2, "4:3"},
    {{"--fields", "--field-order", "upper"}, "tt", 2, "4:3"},
    {{"--field-order", "lower", "--size", "720x576", "--aspect", "16:9"}, "bb", 2, "16:9"},
    {{"--aspect", "16:9"}, "", 1, "16:9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.back());
    for (const char* name : {"shape.mov", "shape.avi"}) {
      const std::string movie = TempPath(name);
      std::vector<std::string> args = {"render", show, movie, "--end", "1", "--force"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const Result r = Run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(StreamEntry(movie, "display_aspect_ratio"), c.aspect) << name;
      if (std::string(name) == "shape.mov") {
        const std::string order = StreamEntry(movie, "field_order");
        // The last case has no field order of its own; its single field a frame makes it
        // progressive.
        EXPECT_EQ(order, c.fields == 2 ? c.fieldOrder : "progressive");
        continue;
      }
      // The OpenDML video properties: aspect across and up, then the fields a frame.
      const std::string bytes = ReadFile(movie);
      const size_t at = bytes.find("vprp");
      ASSERT_NE(at, std::string::npos);
      uint32_t properties[9];
      // The chunk's name and its size take 4 bytes each, so the values start 8 bytes after the
      // match. Number 5 packs the aspect in two halves, 4:3 being 4 * 65536 + 3, and number 8
      // counts the fields. The bytes are copied because they need not be aligned, and read in this
      // machine's order, which must be little-endian like the file.
      std::memcpy(properties, bytes.data() + at + 8, sizeof properties);
      EXPECT_EQ(properties[8], c.fields);
      EXPECT_EQ(std::to_string(properties[5] >> 16) + ":" + std::to_string(properties[5] & 0xffff), c.aspect);
    }
  }
  EXPECT_NE(Run({"render", show, TempPath("x.avi"), "--aspect", "3:2"}).err.find("not 4:3 or 16:9"), std::string::npos);
  EXPECT_NE(Run({"render", show, TempPath("x.avi"), "--field-order", "odd"}).err.find("not upper or lower"),
            std::string::npos);
}

TEST_F(Render, RateExactWritesBroadcastRatesOver1001InEveryContainerAndStream) {
  const std::string show = MakeShow(3);
  const struct {
    const char* name;
    std::vector<std::string> options;
    // The exact form of 2997 is 30000/1001, about 29.97003. Matroska keeps a time base of a
    // thousandth of a second either way, so there just the two rates change.
    const char* rates; // ffprobe's r_frame_rate, avg_frame_rate, time_base
  } cases[] = {
      // Without the option, as the program always wrote them: hundredths over 100.
      {"a.avi", {}, "2997/100,2997/100,100/2997"},
      {"a.mov", {}, "2997/100,2997/100,1/2997"},
      {"a.mkv", {}, "2997/100,2997/100,1/1000"},
      {"a.avi", {"--rate-exact"}, "30000/1001,30000/1001,1001/30000"},
      {"a.avi", {"--rate-exact", "--codec", "MJPG"}, "30000/1001,30000/1001,1001/30000"},
      {"a.mov", {"--rate-exact"}, "30000/1001,30000/1001,1/30000"},
      {"a.mov", {"--rate-exact", "--codec", "apch"}, "30000/1001,30000/1001,1/30000"},
      {"a.mp4", {"--rate-exact", "--fps", "59.94"}, "60000/1001,60000/1001,1/60000"},
      {"a.mkv", {"--rate-exact", "--fps", "23.976"}, "24000/1001,24000/1001,1/1000"},
      {"a.mkv", {"--rate-exact", "--rate", "2397"}, "24000/1001,24000/1001,1/1000"},
      // A rate with no such form is written as it is.
      {"a.mov", {"--rate-exact", "--fps", "25"}, "25/1,25/1,1/2500"},
  };
  for (const auto& c : cases) {
    std::string what = c.name;
    for (const std::string& option : c.options)
      what += " " + option;
    SCOPED_TRACE(what);
    const std::string movie = TempPath(c.name);
    std::vector<std::string> args = {"render", show, movie, "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(movietest::Run("ffprobe -v error -select_streams v:0 -show_entries "
                             "stream=r_frame_rate,avg_frame_rate,time_base -of csv=p=0 '" + movie + "'"),
              std::string(c.rates) + "\n");
  }
  // The H.264 stream's own timing (its VUI) says the same, in fields: 1001 ticks of 1/60000.
  const auto timing = [](const std::string& path) {
    return movietest::Run("ffmpeg -v trace -i '" + path + "' -c copy -bsf:v trace_headers -f null - 2>&1 | "
                          "grep -m2 -oE '(num_units_in_tick|time_scale) +[01]+ = [0-9]+' | sed 's/ .* = / /'");
  };
  for (const bool exact : {false, true}) {
    const std::string movie = TempPath(exact ? "exact.avi" : "plain.avi");
    std::vector<std::string> args = {"render", show, movie, "--force", "--codec", "H264"};
    if (exact)
      args.push_back("--rate-exact");
    ASSERT_EQ(Run(args).status, 0);
    // The ticks count fields, two to a frame: 60000 / 1001 / 2 is the exact rate and 5994 / 100 /
    // 2 is 29.97.
    EXPECT_EQ(timing(movie), exact ? "num_units_in_tick 1001\ntime_scale 60000\n" : "num_units_in_tick 100\ntime_scale 5994\n");
  }
  // NUT on a pipe.
  const std::string cli = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  EXPECT_EQ(movietest::Run("'" + cli + "' render '" + show + "' - --nut --rate-exact --quiet | ffprobe -v error "
                           "-show_entries stream=r_frame_rate,avg_frame_rate -of csv=p=0 -"),
            "30000/1001,30000/1001\n");
}

TEST_F(Render, InterlacedH264CarriesItsFieldOrderInTheStream) {
  // Decoders take an H.264 movie's field order from the stream, not the container: the frames
  // are coded as fields, in 4:2:2 where a height that is no multiple of 4 leaves 4:2:0 no whole
  // chroma lines a field.
  const std::string show = MakeShow(2);
  const struct {
    const char* size;
    const char* order;
    const char* reported;
    // A field of 4:2:0 needs a quarter of the height in chroma lines: 480 gives 120 and 1080 gives
    // 270, but 486 gives 121.5, so that size is kept as 4:2:2.
    const char* layout;
  } cases[] = {
      {"720x480", "lower", "bb", "yuv420p"},
      {"720x480", "upper", "tt", "yuv420p"},
      {"1920x1080", "lower", "bb", "yuv420p"},
      {"720x486", "lower", "bb", "yuv422p"},
  };
  for (const auto& c : cases) {
    for (const auto& [name, codec] : {std::pair{"h264.mov", "avc1"}, std::pair{"h264.avi", "H264"}}) {
      SCOPED_TRACE(std::string(c.size) + " " + c.order + " " + name);
      const std::string movie = TempPath(name);
      // The end lies past the last keyframe at 2, so the movie has four frames all the same.
      const Result r = Run({"render", show, movie, "--end", "4", "--size", c.size, "--codec", codec,
                            "--field-order", c.order, "--force"});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(StreamEntry(movie, "field_order"), c.reported);
      EXPECT_EQ(StreamEntry(movie, "pix_fmt"), c.layout);
      // atoi stops at the x, so this reads the width, and the line below starts after the x for
      // the height.
      const int width = std::atoi(c.size);
      const int height = std::atoi(std::strchr(c.size, 'x') + 1);
      EXPECT_EQ(DecodeBgr(movie).size(), static_cast<size_t>(4 * width * height * 3));
    }
  }
}

TEST_F(Render, TheFieldsOfAFastMoveAreTheChartAtTheirTwoTimes) {
  // 48 lines: the upper field first, from the frame; the lower one from half a frame later.
  const std::string show = MakeShow(4);
  const std::string movie = TempPath("fields.avi");
  const Result r = Run({"render", show, movie, "--size", "64x48", "--fields"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string decoded = DecodeBgr(movie);
  const std::string at = RenderedTimes(show, {0, 1, 2, 3}, 64, 48);
  const std::string later = RenderedTimes(show, {0.5, 1.5, 2.5, 3.5}, 64, 48);
  ASSERT_EQ(decoded.size(), at.size());
  // If the chart stood still, both fields would look alike and the comparison below would prove
  // nothing.
  ASSERT_FALSE(at == later) << "the chart moves within half a frame";
  const size_t line = 64 * 3;
  // Rows are counted through the whole movie. A frame has 48 of them, an even number, so even rows
  // are upper lines in each frame.
  for (size_t row = 0; row < decoded.size() / line; ++row) {
    const std::string& expected = row % 2 == 0 ? at : later;
    ASSERT_EQ(decoded.compare(row * line, line, expected, row * line, line), 0) << "line " << row % 48;
  }
}

TEST_F(Render, AReversedPassPlaysItsFieldsBackwards) {
  // Forward frames 0..3, then the reversed pass 4, 3, 2, 1. A reversed frame f shows f in its
  // first field and f - 0.5 in its second: the second field of forward frame f - 1, and the
  // first field of forward frame f where the forward pass has one.
  const std::string show = MakeShow(4);
  const size_t line = 64 * 3;
  const size_t frameBytes = line * 48;
  // The forward pass ends at frame 3, so the first field of reversed frame 4 has no twin in the
  // movie and is rendered here instead.
  const std::string lastAlone = RenderedTimes(show, {4}, 64, 48);
  for (const char* order : {"upper", "lower"}) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(order) + " field first, --jobs " + jobs);
      const std::string movie = TempPath(std::string("back-") + order + jobs + ".avi");
      const Result r = Run({"render", show, movie, "--size", "64x48", "--reverse", "--field-order", order,
                            "--jobs", jobs});
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string decoded = DecodeBgr(movie);
      ASSERT_EQ(decoded.size(), 8 * frameBytes);
      const size_t firstParity = std::strcmp(order, "upper") == 0 ? 0 : 1; // lines from the top
      // Collects every second line of one frame, 24 lines or 4,608 bytes. Which lines come first
      // depends on the field order, so the checks below can speak of first and second fields for
      // both orders.
      auto field = [&](const std::string& frames, size_t index, bool first) {
        std::string lines;
        for (size_t row = first ? firstParity : 1 - firstParity; row < 48; row += 2)
          lines += frames.substr(index * frameBytes + row * line, line);
        return lines;
      };
      ASSERT_NE(field(decoded, 1, true), field(decoded, 0, false)) << "the chart moves within half a frame";
      for (size_t k = 0; k < 4; ++k) {
        // For k = 0 this is frame 4 at place 4, whose second field shows time 3.5, as in forward
        // frame 3. For k = 3 it is frame 1 at place 7, whose second field shows 0.5, as in forward
        // frame 0.
        const size_t f = 4 - k; // the reversed frame at movie place 4 + k
        EXPECT_EQ(field(decoded, 4 + k, false), field(decoded, f - 1, false)) << "second field of frame " << f;
        const std::string firstField = f < 4 ? field(decoded, f, true) : field(lastAlone, 0, true);
        EXPECT_EQ(field(decoded, 4 + k, true), firstField) << "first field of frame " << f;
      }
    }
  }
}

TEST_F(Render, PictureSequencesHoldTheMoviesFramesAndReplaceOnlyWithForce) {
  const std::string show = MakeShow(3);
  // A pass is 1 + 3 + 1 = 5 frames, so both make ten pictures, numbered 0 to 9.
  const std::vector<std::string> options = {"--size", "32x24", "--hold", "1", "--reverse"};
  auto render = [&](const std::string& out, std::vector<std::string> more) {
    std::vector<std::string> args = {"render", show, out};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  };
  ASSERT_EQ(render(TempPath("order.avi"), {}).status, 0);
  const std::string movie = DecodeBgr(TempPath("order.avi"));
  // A plain name gets an underscore and five digits before its ending, while a name with a pattern
  // of its own keeps that pattern.
  const struct {
    const char* name;
    const char* asFfmpegReadsIt;
  } cases[] = {{"pic.png", "pic_%05d.png"}, {"pic_%03d.tga", "pic_%03d.tga"}, {"pic.tiff", "pic_%05d.tiff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    const Result r = render(path, {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path + ": 10 pictures of 32x24\n");
    EXPECT_TRUE(FileExists(SequencePictureName(path, 9)));
    EXPECT_TRUE(DecodeBgr(TempPath(c.asFfmpegReadsIt)) == movie) << "the movie's frames, holds and reverse included";
    EXPECT_FALSE(FileExists(SequencePictureName(path, 10)));
    EXPECT_FALSE(FileExists(path)) << "the name itself is no picture";
  }
  // An existing picture of the sequence is replaced only when asked.
  const std::string first = SequencePictureName(TempPath("pic.png"), 0);
  // Opening for writing empties the first picture, so a refused run is recognised by the file
  // still being empty and a forced one by its being filled again.
  std::fclose(std::fopen(first.c_str(), "wb"));
  const Result refused = render(TempPath("pic.png"), {});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find(first + ": already exists (use --force"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile(first), "");
  EXPECT_EQ(render(TempPath("pic.png"), {"--force"}).status, 0);
  EXPECT_NE(ReadFile(first), "");
}

TEST_F(Render, SeveralShowsInOneRunMakeTheMoviesSeparateRunsMake) {
  // An anti-aliased show (renderer processes) and a plain one (renderer threads), one run.
  const std::string a = TempPath("a.pvn");
  const std::string b = TempPath("b.pvn");
  // MakeShow writes to one fixed path, so each show is copied away before the next call replaces
  // it.
  fs::copy_file(MakeShow(6, "", 20), a, fs::copy_options::overwrite_existing);
  fs::copy_file(MakeShow(4), b, fs::copy_options::overwrite_existing);
  const std::vector<std::string> size = {"--size", "64x48", "--jobs", "3"};
  auto render = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "render");
    args.insert(args.end(), size.begin(), size.end());
    return Run(args);
  };
  ASSERT_EQ(render({a, TempPath("a-alone.avi")}).status, kExitOk);
  ASSERT_EQ(render({b, TempPath("b-alone.avi")}).status, kExitOk);
  // The references are whole files, not decoded frames, so headers and indexes must agree as well.
  const std::string aAlone = ReadFile(TempPath("a-alone.avi"));
  const std::string bAlone = ReadFile(TempPath("b-alone.avi"));

  // The first show comes again after the second, so anything the second leaves behind in the
  // process would change the third movie.
  Result r = render({a, TempPath("a.avi"), b, TempPath("b.avi"), a, TempPath("a-again.avi")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, TempPath("a.avi") + ": 6 frames of 64x48\n" + TempPath("b.avi") + ": 4 frames of 64x48\n" +
                     TempPath("a-again.avi") + ": 6 frames of 64x48\n");
  EXPECT_EQ(ReadFile(TempPath("a.avi")), aAlone);
  EXPECT_EQ(ReadFile(TempPath("b.avi")), bAlone);
  EXPECT_EQ(ReadFile(TempPath("a-again.avi")), aAlone);

  // A list file: comments and empty lines skipped, a tab or spaces between the names. A show
  // that cannot be read fails alone; the others are made and the run says it failed.
  const std::string list = TempPath("tonight.txt");
  // The unnamed stream closes at the end of the statement, so the list is complete on disk before
  // the run reads it. The show that does not exist stands in the middle, with work before and
  // after it.
  std::ofstream(list) << "# tonight's charts\n\n" << a << "\t" << TempPath("x.avi") << "\n"
                      << TempPath("missing.pvn") << "\t" << TempPath("y.avi") << "\n"
                      << b << " " << TempPath("z.avi") << "\n";
  r = render({"--list", list});
  EXPECT_EQ(r.status, kExitBadInput);
  EXPECT_NE(r.err.find("missing.pvn"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(TempPath("x.avi")), aAlone);
  EXPECT_FALSE(FileExists(TempPath("y.avi")));
  EXPECT_EQ(ReadFile(TempPath("z.avi")), bAlone);

  // What cannot be a run is refused before anything is made.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{a, TempPath("r1.avi"), b}, "needs a show and a movie"},
      {{a, TempPath("r1.avi"), b, TempPath("r2.avi"), "--key", TempPath("k.avi")}, "--key"},
      {{"--list", TempPath("no-such-list.txt")}, "cannot be read"},
  };
  // The first two cases start with a show that could be rendered, so r1.avi would appear if the
  // tool began work before checking the whole request.
  for (const auto& c : refused) {
    r = render(c.args);
    EXPECT_NE(r.status, kExitOk) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(TempPath("r1.avi"))) << c.says;
  }
  std::ofstream(list) << a << "\n";
  r = render({"--list", list});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find(list + ":1"), std::string::npos) << r.err;
}
