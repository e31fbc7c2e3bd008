// A movie made by several renderers finishes, frame for frame as one renderer makes it, when one
// of them is killed or stopped halfway or cannot be started at all; a cancel ends it soon
// whatever its renderers are doing.
#include "Chart/Movie/MakeMovie.h"
#include "Chart/Doc/Show.h"
#include "Common/OpenGL/GLRenderer.h"
#include "Common/Workers/ThreadStart.h"
#include "Common/Workers/WorkerProcess.h"
#include "tests/Chart/Movie/ChildProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 40;


// The real writer of the path, keeping a copy of every frame it is given.
class CapturingWriter : public CMovieWriter {
public:
  CapturingWriter(std::unique_ptr<CMovieWriter> real, std::vector<std::vector<uint8_t>>& frames)
    : real_(std::move(real)), frames_(frames) {}
  MovieKind Kind() const override { return real_->Kind(); }
  MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options) override {
    return real_->Open(path, image, options);
  }
  MovieFault AddFrame(const CDib& image) override {
    const auto* pixels = static_cast<const uint8_t*>(image.Pixels());
    frames_.emplace_back(pixels, pixels + static_cast<size_t>(image.RowLength()) * image.Height());
    return real_->AddFrame(image);
  }
  MovieFault Close() override { return real_->Close(); }
  bool IsOpen() const override { return real_->IsOpen(); }
  void Discard() override { real_->Discard(); }

private:
  std::unique_ptr<CMovieWriter> real_;
  std::vector<std::vector<uint8_t>>& frames_;
};

// Does something to the renderers once six frames are in, and from then on may ask to stop.
class FaultProgress : public CMovieProgress {
public:
  std::function<void()> atSix;
  bool cancelAfterSix = false;
  std::chrono::steady_clock::time_point sixAt;
  void Written(long written) override {
    if (written == 6 && atSix) {
      sixAt = std::chrono::steady_clock::now();
      atSix();
      acted_ = true;
    }
  }
  bool CancelRequested(bool) override { return cancelAfterSix && acted_; }

private:
  bool acted_ = false;
};

// Sends signal to one renderer process of this movie.
void SignalOneRenderer(int signal) {
  const std::set<pid_t> children = ChildProcesses();
  ASSERT_FALSE(children.empty()) << "no renderer process to signal";
  kill(*children.begin(), signal);
}

class RendererFaults : public ::testing::Test {
protected:
  void SetUp() override {
    // A turning, growing chart with a title and anti-aliasing: renderer processes make it.
    show_.aspectRatio = 0.75f;
    show_.keyFrameCount = 2;
    show_.keyFrames[1] = show_.keyFrames[0];
    show_.keyFrames[1].frame = kFrames;
    show_.keyFrames[1].spin = 80;
    show_.keyFrames[1].tilt = 25;
    show_.keyFrames[1].dataSet = 2;
    show_.settings.animateData = 1;
    show_.settings.antiAliasing = 10;
    std::snprintf(show_.settings.title, kTextSize, "Quarterly");
    show_.MakeRenderer(nullptr);
    ASSERT_TRUE(show_.renderer->IsReady()) << "no OpenGL context (install libegl-mesa0 libgl1-mesa-dri)";
    // A folder a test: ctest runs them at once.
    folder_ = std::filesystem::path(PV_BINARY_DIR) / "test-tmp" / "renderer-faults" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    clean_ = Make(1, progress_);
    ASSERT_TRUE(clean_.result.Made()) << clean_.result.reason;
    ASSERT_EQ(clean_.frames.size(), static_cast<size_t>(kFrames));
  }
  void TearDown() override {
    SetWorkerProcessesEnabled(true);
    SetThreadStartsLeftForTests(-1);
    SetWorkerStartsLeftForTests(-1);
  }

  struct Made {
    MovieResult result;
    std::vector<std::vector<uint8_t>> frames;
  };
  Made Make(int jobs, CMovieProgress& progress, const StallLimit& limit = {}) {
    MovieOptions options;
    options.path = (folder_ / "movie.avi").string();
    options.width = 160;
    options.height = 120;
    options.end = kFrames;
    options.jobs = jobs;
    options.stallLimit = limit;
    Made made;
    const MovieWriterMaker make = [&](const char* path, const MovieWriterOptions& writerOptions) {
      return std::make_unique<CapturingWriter>(MakeMovieWriter(path, writerOptions), made.frames);
    };
    made.result = MakeMovieFile(show_, options, progress, nullptr, make);
    return made;
  }
  // What the movie's folder holds: the movie and nothing else.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  CShow show_;
  CMovieProgress progress_;
  std::filesystem::path folder_;
  Made clean_;
};

} // namespace

TEST_F(RendererFaults, AMovieWhoseRendererIsKilledOrStoppedFinishesWithTheSameFrames) {
  const struct {
    const char* name;
    int signal;
    const char* ended; // how the renderer's end is told
  } cases[] = {
      {"kill -9", SIGKILL, "ended (killed by signal 9)"},
      {"stopped", SIGSTOP, "was ended after "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultProgress progress;
    progress.atSix = [&] { SignalOneRenderer(c.signal); };
    // A stopped renderer is given up after a second here instead of half a minute.
    const Made made = Make(3, progress, StallLimit{20, std::chrono::milliseconds(1000)});
    ASSERT_TRUE(made.result.Made()) << made.result.reason;
    EXPECT_EQ(made.result.renderers, MovieRendererKind::kProcesses);
    EXPECT_EQ(made.result.framesWritten, kFrames);
    ASSERT_EQ(made.frames.size(), clean_.frames.size());
    for (size_t i = 0; i < made.frames.size(); ++i)
      EXPECT_TRUE(made.frames[i] == clean_.frames[i]) << "frame " << i << " differs from one renderer's";
    ASSERT_EQ(made.result.renderersEnded.size(), 1u);
    EXPECT_NE(made.result.renderersEnded[0].find(c.ended), std::string::npos) << made.result.renderersEnded[0];
    EXPECT_TRUE(ChildProcesses().empty()) << "every renderer process was reaped";
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"movie.avi"});
  }
}

TEST_F(RendererFaults, ACancelEndsTheMovieSoonWhileARendererIsStopped) {
  FaultProgress progress;
  progress.atSix = [] { SignalOneRenderer(SIGSTOP); };
  progress.cancelAfterSix = true;
  // The stall limit stays at its half minute: only the cancel ends this early.
  const Made made = Make(3, progress);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.sixAt).count();
  ASSERT_TRUE(made.result.Made()) << made.result.reason;
  EXPECT_TRUE(made.result.cancelled);
  EXPECT_GE(made.result.framesWritten, 6);
  EXPECT_LT(seconds, 15.0) << "the movie ended " << seconds << " s after the cancel";
  EXPECT_TRUE(ChildProcesses().empty()) << "the stopped renderer was ended and reaped";
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"movie.avi"});
}

TEST_F(RendererFaults, RenderersTheSystemCannotStartMeanFewerThenOne) {
  const struct {
    const char* name;
    bool processes;
    int processesLeft, threadsLeft;
    MovieRendererKind kind;
    const char* serialReason;
  } cases[] = {
      {"one process of three", true, 1, -1, MovieRendererKind::kProcesses, ""},
      {"no process", true, 0, -1, MovieRendererKind::kThreads, ""},
      {"one thread of three", false, -1, 1, MovieRendererKind::kThreads, ""},
      {"no thread", true, -1, 0, MovieRendererKind::kSerial, "not enough memory to start renderers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWorkerProcessesEnabled(c.processes);
    SetWorkerStartsLeftForTests(c.processesLeft);
    SetThreadStartsLeftForTests(c.threadsLeft);
    CMovieProgress progress;
    const Made made = Make(3, progress);
    SetWorkerStartsLeftForTests(-1);
    SetThreadStartsLeftForTests(-1);
    ASSERT_TRUE(made.result.Made()) << made.result.reason;
    EXPECT_EQ(made.result.renderers, c.kind);
    EXPECT_NE(made.result.serialReason.find(c.serialReason), std::string::npos) << made.result.serialReason;
    EXPECT_TRUE(made.frames == clean_.frames);
    EXPECT_TRUE(ChildProcesses().empty());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"movie.avi"});
  }
}
