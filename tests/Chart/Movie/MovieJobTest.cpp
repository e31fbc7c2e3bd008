// The movie job owns the writers of the fill and the key; whichever of them fails, at whatever
// step, neither file is left behind.
#include "Chart/Movie/MakeMovie.h"
#include "Chart/Doc/Show.h"
#include "Common/OpenGL/GLRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

enum class Step { kOpen, kFrame, kClose };

// The real writer of a path, failing at one step when its path is the one named: the open
// before anything is made, frame 3 without writing it, or the close after the file is whole.
class FailingWriter : public CMovieWriter {
public:
  FailingWriter(std::unique_ptr<CMovieWriter> real, bool fails, Step step)
    : real_(std::move(real)), fails_(fails), step_(step) {}
  MovieKind Kind() const override { return real_->Kind(); }
  MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options) override {
    path_ = path;
    if (fails_ && step_ == Step::kOpen)
      return MovieFault::DiskFull;
    return real_->Open(path, image, options);
  }
  MovieFault AddFrame(const CDib& image) override {
    if (fails_ && step_ == Step::kFrame && frames_ == 3)
      return MovieFault::DiskFull;
    ++frames_;
    return real_->AddFrame(image);
  }
  MovieFault Close() override {
    const MovieFault closed = real_->Close();
    return fails_ && step_ == Step::kClose ? MovieFault::DiskFull : closed;
  }
  bool IsOpen() const override { return real_->IsOpen(); }
  void Discard() override { real_->Discard(); }

private:
  std::unique_ptr<CMovieWriter> real_;
  bool fails_;
  Step step_;
  int frames_ = 0;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

class MovieJob : public ::testing::Test {
protected:
  void SetUp() override {
    show_.keyFrameCount = 2;
    show_.keyFrames[1] = show_.keyFrames[0];
    show_.keyFrames[1].frame = 8;
    show_.keyFrames[1].spin = 40;
    show_.MakeRenderer(nullptr);
    ASSERT_TRUE(show_.renderer->IsReady()) << "no OpenGL context (install libegl-mesa0 libgl1-mesa-dri)";
    folder_ = std::filesystem::path(PV_BINARY_DIR) / "test-tmp" / "movie-job";
    std::filesystem::create_directories(folder_);
  }
  MovieOptions Options(const std::string& name) const {
    MovieOptions options;
    options.path = (folder_ / name).string();
    options.keyPath = KeyMoviePath(options.path);
    options.alpha = true;
    options.width = 64;
    options.height = 48;
    options.end = 8;
    options.jobs = 1;
    return options;
  }

  CShow show_;
  std::filesystem::path folder_;
};

} // namespace

TEST_F(MovieJob, AFailureInTheFillOrTheKeyLeavesNeither) {
  const struct {
    const char* name;
    bool key; // the key's writer fails, else the fill's
    Step step;
    MovieFailure failure;
  } cases[] = {
      {"fill-open.mov", false, Step::kOpen, MovieFailure::CannotOpen},
      {"key-open.mov", true, Step::kOpen, MovieFailure::CannotOpen},
      {"fill-frame.mov", false, Step::kFrame, MovieFailure::FrameNotWritten},
      {"key-frame.mov", true, Step::kFrame, MovieFailure::FrameNotWritten},
      {"fill-close.avi", false, Step::kClose, MovieFailure::CannotFinish},
      {"key-close.avi", true, Step::kClose, MovieFailure::CannotFinish},
      {"key-frame.avi", true, Step::kFrame, MovieFailure::FrameNotWritten},
  };
  for (const auto& c : cases) {
    const MovieOptions options = Options(c.name);
    const std::string failing = c.key ? options.keyPath : options.path;
    const MovieWriterMaker make = [&](const char* path, const MovieWriterOptions& writerOptions) {
      return std::make_unique<FailingWriter>(MakeMovieWriter(path, writerOptions), failing == path, c.step);
    };
    CMovieProgress progress;
    const MovieResult made = MakeMovieFile(show_, options, progress, nullptr, make);
    EXPECT_EQ(made.failure, c.failure) << c.name;
    EXPECT_EQ(made.framesWritten, 0) << c.name;
    EXPECT_FALSE(Exists(options.path)) << c.name << ": the fill is left";
    EXPECT_FALSE(Exists(options.keyPath)) << c.name << ": the key is left";
    // The reason is the failing writer's, and a key's names the key.
    EXPECT_NE(made.reason.find("the disk is full"), std::string::npos) << c.name << ": " << made.reason;
    EXPECT_EQ(made.reason.find(options.keyPath) == 0, c.key) << c.name << ": " << made.reason;
  }
}

TEST_F(MovieJob, ASucceedingFillAndKeyAreBothKept) {
  for (const char* name : {"whole.mov", "whole.avi"}) {
    const MovieOptions options = Options(name);
    CMovieProgress progress;
    const MovieResult made = MakeMovieFile(show_, options, progress);
    ASSERT_TRUE(made.Made()) << name << ": " << made.reason;
    EXPECT_EQ(made.framesWritten, 8);
    EXPECT_TRUE(Exists(options.path)) << name;
    EXPECT_TRUE(Exists(options.keyPath)) << name;
  }
}

namespace {

TEST(MovieJobs, LargeFramesAreMadeOnFewerRenderers) {
  struct Case {
    int jobs, width, height, used;
  };
  const Case cases[] = {
      {8, 720, 486, 8},   {8, 1920, 1080, 8}, {3, 1920, 1080, 3}, {8, 3840, 2160, 2},
      {1, 3840, 2160, 1}, {8, 4096, 4096, 1}, {0, 720, 486, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jobs) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(MovieJobsForFrameSize(c.jobs, c.width, c.height), c.used);
  }
}

} // namespace
