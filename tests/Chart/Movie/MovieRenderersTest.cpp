// Movie frames drawn on renderers of their own, in renderer processes or on threads of their
// own, are the frames the show's own renderer draws.
#include "Chart/Movie/MovieRenderers.h"
#include "Chart/Movie/RenderProcess.h"
#include "Chart/Doc/Show.h"
#include "Common/Workers/WorkerProcess.h"
#include "tests/Chart/Movie/ChildProcesses.h"
#include "Common/OpenGL/GLRenderer.h"
#include "Common/Utilities/Globals.h"
#include "tests/Chart/Doc/FrameWireCraft.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A moving show: the chart turns, tilts and slides, its data grows into the second set, with a
// title (glyphs from fontconfig and FreeType) and anti-aliasing passes.
std::unique_ptr<CShow> MovingShow() {
  auto show = std::make_unique<CShow>();
  show->aspectRatio = 0.75f;
  show->keyFrameCount = 2;
  show->keyFrames[1] = show->keyFrames[0];
  show->keyFrames[1].frame = 24;
  show->keyFrames[1].spin = 80;
  show->keyFrames[1].tilt = 25;
  show->keyFrames[1].x = 0.2f;
  show->keyFrames[1].dataSet = 2;
  show->settings.animateData = 1;
  show->settings.antiAliasing = 30;
  std::snprintf(show->settings.title, kTextSize, "Quarterly");
  return show;
}

bool SameImages(const CDib& a, const CDib& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.BitsPerPixel() == b.BitsPerPixel() &&
         std::memcmp(a.Pixels(), b.Pixels(), static_cast<size_t>(a.RowLength()) * a.Height()) == 0;
}


// What each open descriptor of process pid names, by number.
std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> fds;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.')
        continue;
      char target[512] = {};
      const ssize_t length = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      fds[std::stoi(entry->d_name)] = length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
    }
    closedir(dir);
  }
  return fds;
}

// Renderer processes are this binary's to start; each test says which renderers it wants.
class MovieRenderersTest : public ::testing::Test {
protected:
  void TearDown() override {
    SetWorkerProcessesEnabled(true);
    SetWorkerProgramForTests("");
  }
};

// The renderers make frame, alone, when asked.
void ExpectOneFrame(CFramePipeline& renderers, int wanted) {
  renderers.Begin(wanted, 1, 1);
  CDib image(kWidth, kHeight, 24);
  int frame = -1;
  EXPECT_EQ(renderers.Next(image, frame), CFramePipeline::Take::kFrame);
  EXPECT_EQ(frame, wanted);
}

const char* KindName(MovieRendererKind kind) {
  return kind == MovieRendererKind::kProcesses ? "processes" : kind == MovieRendererKind::kThreads ? "threads" : "serial";
}

} // namespace

TEST_F(MovieRenderersTest, FramesFromSeveralRenderersAreTheShowsOwnByteForByte) {
  auto show = MovingShow();
  // A still picture behind the chart, which goes over to each renderer process once.
  show->settings.seeVideo = 1;
  ASSERT_TRUE(show->backgroundImage.Create(40, 30, 24));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = show->backgroundImage.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 6);
      p[1] = static_cast<uint8_t>(y * 8);
      p[2] = 90;
    }
  show->MakeRenderer(nullptr);
  ASSERT_TRUE(show->renderer->IsReady()) << "no OpenGL context (install libegl-mesa0 libgl1-mesa-dri)";
  show->renderer->SetViewAndProjection(kWidth, kHeight, 0, 0);
  // Whole frames, a fill with straight alpha, and fields of either order.
  const MovieFrameStep steps[] = {
      {24, FieldOrder::kProgressive}, {32, FieldOrder::kProgressive}, {32, FieldOrder::kUpperFirst},
      {24, FieldOrder::kLowerFirst}};
  for (const MovieFrameStep& step : steps) {
    // By direction: a reversed pass's fields run backwards, so its frames are its own.
    std::vector<std::unique_ptr<CDib>> serial[2];
    CDib scratch(16, 16, 24);
    for (int dir : {1, -1})
      for (int frame = 0; frame < 24; ++frame) {
        serial[dir < 0].push_back(std::make_unique<CDib>(kWidth, kHeight, step.bits));
        ASSERT_TRUE(RenderMovieFrame(*show, frame, dir, *serial[dir < 0].back(), scratch, step));
      }
    // Neighbouring frames differ, so a frame out of place would show.
    ASSERT_FALSE(SameImages(*serial[0][3], *serial[0][4]));
    EXPECT_EQ(SameImages(*serial[0][5], *serial[1][5]), step.fields == FieldOrder::kProgressive);
    for (MovieRendererKind wanted : {MovieRendererKind::kProcesses, MovieRendererKind::kThreads}) {
      SCOPED_TRACE(std::string(KindName(wanted)) + ", " + std::to_string(step.bits) + " bits, fields " +
                   std::to_string(static_cast<int>(step.fields)));
      SetWorkerProcessesEnabled(wanted == MovieRendererKind::kProcesses);
      gCurrentFrame = 7;
      std::string why;
      MovieRendererKind kind = MovieRendererKind::kSerial;
      const int failedBefore = RenderProcessesFailed();
      auto renderers = StartMovieRenderers(*show, 4, kWidth, kHeight, step, why, &kind);
      ASSERT_TRUE(renderers) << why;
      EXPECT_EQ(kind, wanted);
      EXPECT_EQ(renderers->Workers(), 4);
      // Forward, then the reversed pass on the same renderers.
      for (int dir : {1, -1}) {
        const int first = dir > 0 ? 0 : 23;
        renderers->Begin(first, 24, dir);
        CDib image(kWidth, kHeight, 24);
        for (int i = 0; i < 24; ++i) {
          int frame = -1;
          ASSERT_EQ(renderers->Next(image, frame), CFramePipeline::Take::kFrame);
          ASSERT_EQ(frame, first + i * dir);
          EXPECT_TRUE(SameImages(image, *serial[dir < 0][static_cast<size_t>(frame)])) << "frame " << frame;
        }
      }
      renderers.reset();
      // Every process ended by itself and cleanly (a sanitizer's report would fail it), and
      // none is left behind.
      EXPECT_EQ(RenderProcessesFailed(), failedBefore);
      EXPECT_TRUE(ChildProcesses().empty());
      // The copies kept to themselves: the program's current frame and its renderer are untouched.
      EXPECT_EQ(gCurrentFrame, 7);
    }
  }
  CDib again(kWidth, kHeight, 24);
  CDib first(kWidth, kHeight, 24);
  ASSERT_TRUE(show->RenderFrame(5, &again));
  ASSERT_TRUE(show->RenderFrame(5, &first));
  EXPECT_TRUE(SameImages(again, first));
}

TEST_F(MovieRenderersTest, RendererProcessesGetTheChannelAndTheirFrameOnly) {
  // A descriptor left open without close-on-exec (as the movie file or a library's may be).
  const std::string strayPath = std::string(PV_BINARY_DIR) + "/test-tmp/stray-descriptor";
  std::filesystem::create_directories(std::string(PV_BINARY_DIR) + "/test-tmp");
  const int stray = open(strayPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(stray, 0);
  auto show = MovingShow();
  std::string why;
  MovieRendererKind kind = MovieRendererKind::kSerial;
  auto renderers = StartMovieRenderers(*show, 2, kWidth, kHeight, MovieFrameStep{}, why, &kind);
  ASSERT_TRUE(renderers) << why;
  ASSERT_EQ(kind, MovieRendererKind::kProcesses);
  const std::set<pid_t> children = ChildProcesses();
  ASSERT_EQ(children.size(), 2u);
  for (pid_t child : children) {
    SCOPED_TRACE("process " + std::to_string(child));
    const std::map<int, std::string> fds = OpenDescriptors(child);
    ASSERT_TRUE(fds.count(3) && fds.count(4));
    EXPECT_EQ(fds.at(3).rfind("socket:", 0), 0u) << fds.at(3);
    EXPECT_NE(fds.at(4).find("memfd:plotvane-frame"), std::string::npos) << fds.at(4);
    // Nothing of ours past the channel and the frame: no stray file, no other process's frame
    // or channel (the renderer may open its own).
    for (const auto& [fd, target] : fds) {
      EXPECT_NE(target, strayPath) << fd;
      if (fd > 4) {
        EXPECT_TRUE(target.rfind("socket:", 0) != 0 && target.find("memfd:plotvane") == std::string::npos)
            << fd << " " << target;
      }
    }
  }
  close(stray);
  unlink(strayPath.c_str());
}

TEST_F(MovieRenderersTest, RendererProcessesThatCannotStartLeaveTheFramesToThreads) {
  auto show = MovingShow();
  const int started = RenderProcessesStarted();
  SetWorkerProgramForTests("/bin/false");
  std::string why;
  MovieRendererKind kind = MovieRendererKind::kSerial;
  auto renderers = StartMovieRenderers(*show, 3, kWidth, kHeight, MovieFrameStep{}, why, &kind);
  ASSERT_TRUE(renderers) << why;
  EXPECT_EQ(kind, MovieRendererKind::kThreads);
  EXPECT_EQ(renderers->Workers(), 3);
  EXPECT_EQ(RenderProcessesStarted(), started);
  EXPECT_TRUE(ChildProcesses().empty()) << "the failed processes were reaped";
  ExpectOneFrame(*renderers, 2);
}

TEST_F(MovieRenderersTest, ARendererProcessThatDiesIsReapedAndTheOtherMakesItsFrames) {
  auto show = MovingShow();
  std::string why;
  MovieRendererKind kind = MovieRendererKind::kSerial;
  auto renderers = StartMovieRenderers(*show, 2, kWidth, kHeight, MovieFrameStep{}, why, &kind);
  ASSERT_TRUE(renderers) << why;
  ASSERT_EQ(kind, MovieRendererKind::kProcesses);
  CDib image(kWidth, kHeight, 24);
  int frame = -1;
  renderers->Begin(0, 2, 1);
  ASSERT_EQ(renderers->Next(image, frame), CFramePipeline::Take::kFrame);
  ASSERT_EQ(renderers->Next(image, frame), CFramePipeline::Take::kFrame);
  // Both are idle now; one is killed, as a crash would end it.
  const std::set<pid_t> children = ChildProcesses();
  ASSERT_EQ(children.size(), 2u);
  const int failedBefore = RenderProcessesFailed();
  kill(*children.begin(), SIGKILL);
  renderers->Begin(0, 24, 1);
  for (int i = 0; i < 24; ++i) {
    ASSERT_EQ(renderers->Next(image, frame), CFramePipeline::Take::kFrame) << "frame " << i;
    EXPECT_EQ(frame, i);
  }
  EXPECT_EQ(renderers->Workers(), 1);
  const std::vector<std::string> endings = renderers->Endings();
  ASSERT_EQ(endings.size(), 1u);
  EXPECT_NE(endings[0].find("ended (killed by signal 9)"), std::string::npos) << endings[0];
  EXPECT_EQ(RenderProcessesFailed(), failedBefore + 1);
  EXPECT_EQ(ChildProcesses().size(), 1u) << "the dead one was reaped at once";
  renderers.reset();
  EXPECT_TRUE(ChildProcesses().empty()) << "both processes were reaped";
}

TEST_F(MovieRenderersTest, OneRendererOrABackgroundMovieMeansTheSerialPath) {
  auto show = MovingShow();
  std::string why = "stale";
  EXPECT_FALSE(StartMovieRenderers(*show, 1, kWidth, kHeight, MovieFrameStep{}, why));
  EXPECT_EQ(why, "");

  std::snprintf(show->settings.background.name, sizeof show->settings.background.name, "/clips/sky.avi");
  show->settings.seeVideo = 1;
  EXPECT_FALSE(StartMovieRenderers(*show, 4, kWidth, kHeight, MovieFrameStep{}, why));
  EXPECT_NE(why.find("background movie"), std::string::npos) << why;
  // A background movie that is not shown does not hold the renderers back.
  show->settings.seeVideo = 0;
  auto renderers = StartMovieRenderers(*show, 2, kWidth, kHeight, MovieFrameStep{}, why);
  ASSERT_TRUE(renderers) << why;
  ExpectOneFrame(*renderers, 3);
}

TEST(MovieRenderers, ARenderCopyCarriesTheStillBackground) {
  auto show = MovingShow();
  ASSERT_TRUE(show->backgroundImage.Create(4, 2, 24));
  show->backgroundImage.Row(1)[5] = 77;
  show->evaluatedFrame = 9;
  show->maxFrame = 300;
  std::unique_ptr<CShow> copy = show->RenderCopy();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->IsRenderCopy());
  EXPECT_EQ(copy->renderer, nullptr);
  EXPECT_TRUE(SameImages(copy->backgroundImage, show->backgroundImage));
  EXPECT_EQ(copy->keyFrameCount, 2);
  EXPECT_EQ(copy->keyFrames[1].spin, 80);
  EXPECT_EQ(copy->evaluatedFrame, 9);
  EXPECT_EQ(copy->maxFrame, 300);
  EXPECT_EQ(std::memcmp(&copy->settings, &show->settings, sizeof show->settings), 0);
  EXPECT_EQ(std::memcmp(copy->values, show->values, sizeof show->values), 0);
  EXPECT_FALSE(show->IsRenderCopy());
}

TEST_F(MovieRenderersTest, ARendererProcessRefusesAFrameThatDoesNotAddUpAndDrawsTheNext) {
  auto show = MovingShow();
  show->MakeRenderer(nullptr);
  ASSERT_TRUE(show->renderer->IsReady()) << "no OpenGL context (install libegl-mesa0 libgl1-mesa-dri)";
  show->renderer->SetViewAndProjection(kWidth, kHeight, 0, 0);
  const MovieFrameStep step;
  CDib expected(kWidth, kHeight, 24);
  CDib scratch(16, 16, 24);
  ASSERT_TRUE(RenderMovieFrame(*show, 5, 1, expected, scratch, step));

  RenderProcessSetup setup;
  setup.source = CMovieFrameSource::Make(*show, step);
  setup.width = kWidth;
  setup.height = kHeight;
  const int failedBefore = RenderProcessesFailed();
  std::unique_ptr<CRenderProcess> process = StartRenderProcess(setup);
  ASSERT_TRUE(process);

  // A picture whose fields claim more than its 8 x 6 pixels, or another depth than theirs.
  CDib picture;
  FrameDescription d = wire_craft::WithPicture(*show, picture, 3);
  const std::vector<unsigned char> good = wire_craft::Message(&d, 1);
  const wire_craft::PictureFields at = wire_craft::LastPicture(good, 0, 8 * 3 * 6);
  struct Patch {
    size_t field;
    uint64_t value;
    int bytes;
  };
  const struct {
    const char* name;
    std::vector<Patch> patches;
    const char* reason;
  } cases[] = {
      {"4096 x 4096 claimed", {{at.width, 4096, 4}, {at.height, 4096, 4}},
       "a picture of 4096 x 4096 at 24 bits needs 50331648 bytes of pixels, not 144"},
      {"and its pixel count", {{at.width, 4096, 4}, {at.height, 4096, 4}, {at.pixelBytes, 50331648, 8}},
       "the message has 144 left"},
      {"8 bits a pixel", {{at.bits, 8, 4}}, "comes with 0 palette entries, not 256"},
  };
  CDib image(kWidth, kHeight, 24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> crafted = good;
    for (const Patch& patch : c.patches)
      wire_craft::Put(crafted, patch.field, patch.value, patch.bytes);
    EXPECT_FALSE(process->RenderRequest(3, crafted, image));
    EXPECT_NE(process->FailureReason().find(c.reason), std::string::npos) << process->FailureReason();
  }
  // A request cut short, and the two descriptions of a field frame where one whole frame was set up.
  std::vector<unsigned char> cut(good.begin(), good.end() - 1);
  EXPECT_FALSE(process->RenderRequest(3, cut, image));
  EXPECT_NE(process->FailureReason().find("the message has 143 left"), std::string::npos)
      << process->FailureReason();
  const FrameDescription two[2] = {d, d};
  EXPECT_FALSE(process->RenderRequest(3, wire_craft::Message(two, 2), image));
  EXPECT_NE(process->FailureReason().find("2 descriptions came for a frame of 1"), std::string::npos)
      << process->FailureReason();

  // The process went on: the next frame is the show's own.
  ASSERT_TRUE(process->Render(5, 1, image)) << process->FailureReason();
  EXPECT_TRUE(SameImages(image, expected));
  process.reset();
  EXPECT_EQ(RenderProcessesFailed(), failedBefore) << "it ended cleanly when its channel closed";
}

TEST_F(MovieRenderersTest, APoolHandsItsRenderersTheNextMovieAndItsFramesAreThatShowsOwn) {
  // Two different shows at two sizes, one after the other on the same kept renderers.
  auto first = MovingShow();
  auto second = MovingShow();
  second->keyFrames[1].spin = -60;
  second->settings.antiAliasing = 10;
  std::snprintf(second->settings.title, kTextSize, "Annual");
  for (CShow* show : {first.get(), second.get()}) {
    show->MakeRenderer(nullptr);
    ASSERT_TRUE(show->renderer->IsReady()) << "no OpenGL context (install libegl-mesa0 libgl1-mesa-dri)";
  }
  for (MovieRendererKind wanted : {MovieRendererKind::kProcesses, MovieRendererKind::kThreads}) {
    SCOPED_TRACE(KindName(wanted));
    SetWorkerProcessesEnabled(wanted == MovieRendererKind::kProcesses);
    CMovieRendererPool pool;
    CFramePipeline* kept = nullptr;
    int startedAfterFirst = 0;
    const struct {
      CShow* show;
      int width, height;
    } movies[] = {{first.get(), kWidth, kHeight}, {second.get(), 200, 150}, {first.get(), kWidth, kHeight}};
    for (const auto& movie : movies) {
      std::string why;
      MovieRendererKind kind = MovieRendererKind::kSerial;
      CFramePipeline* renderers = pool.Renderers(*movie.show, 3, movie.width, movie.height, MovieFrameStep{}, why, kind);
      ASSERT_TRUE(renderers) << why;
      EXPECT_EQ(kind, wanted);
      EXPECT_EQ(renderers->Workers(), 3);
      if (!kept) {
        kept = renderers;
        startedAfterFirst = RenderProcessesStarted();
      }
      EXPECT_EQ(renderers, kept) << "the kept renderers make the next movie";
      EXPECT_EQ(RenderProcessesStarted(), startedAfterFirst) << "no process is started again";
      movie.show->renderer->SetViewAndProjection(movie.width, movie.height, 0, 0);
      renderers->Begin(0, 6, 4);
      for (int i = 0; i < 6; ++i) {
        CDib image(16, 16, 24);
        CDib own(movie.width, movie.height, 24);
        int frame = -1;
        ASSERT_EQ(renderers->Next(image, frame), CFramePipeline::Take::kFrame);
        ASSERT_TRUE(movie.show->RenderFrame(frame, &own));
        EXPECT_TRUE(SameImages(image, own)) << "frame " << frame << " at " << movie.width;
      }
    }
    // A movie that wants another number of renderers gets new ones, which the pool keeps.
    std::string why;
    MovieRendererKind kind = MovieRendererKind::kSerial;
    CFramePipeline* other = pool.Renderers(*first, 2, kWidth, kHeight, MovieFrameStep{}, why, kind);
    ASSERT_TRUE(other) << why;
    EXPECT_EQ(other->Workers(), 2);
    EXPECT_EQ(pool.Kept(), 2);
    pool.Release();
    EXPECT_EQ(pool.Kept(), 0);
    EXPECT_TRUE(ChildProcesses().empty()) << "the processes are reaped";
  }
}
