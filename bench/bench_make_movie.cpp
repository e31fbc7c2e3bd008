// What the Make Movie command's frame loop costs over the batch tool's: the same movie job on
// the same show and renderer, once with the batch tool's silent progress and once with the
// program's progress box, frame display, timeline and one event polled a frame. 720 x 486, the
// frames rendered and written nowhere, so only rendering and the progress are measured; the
// figure is processor time, which the machine's other work disturbs less than the clock; run it
// with LP_NUM_THREADS=0 so Mesa's software renderer draws on the calling thread and its worker
// threads' waiting does not count. Runs on Qt's offscreen platform unless a display is given.
#include "Chart/Movie/MakeMovie.h"
#include "Chart/Doc/Show.h"
#include "Chart/Main/MainWindow.h"
#include "Chart/Producer/MakeMovieCommand.h"
#include "Chart/Producer/Startup.h"
#include "Chart/Scene/SceneView.h"
#include "Common/CrossPlatform/Events.h"
#include "Common/OpenGL/GLRenderer.h"
#include "Common/Utilities/Globals.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr int kFrames = 60;

bool StartOnce() {
  static const bool started = [] {
    const std::string folder = (std::filesystem::temp_directory_path() / "pv-bench-make-movie").string();
    std::filesystem::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    if (!std::getenv("DISPLAY"))
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!StartProgram())
      return false;
    FileSpec sample;
    sample.SetPath(PV_SOURCE_DIR "/examples/sample.pvn");
    if (gShow->LoadShow(sample, true) != CShow::LoadResult::kLoaded)
      return false;
    // A second keyframe that turns and moves the chart, so every frame differs.
    KeyFrame key = gShow->keyFrames[0];
    key.frame = kFrames;
    key.spin += 90;
    key.x += 0.2f;
    gShow->keyFrames[1] = key;
    gShow->keyFrameCount = 2;
    Event event;
    while (PollEvent(event))
      DispatchEvent(event);
    return gShow->renderer != nullptr;
  }();
  return started;
}

MovieOptions Movie(int jobs) {
  MovieOptions options;
  options.jobs = jobs;
  options.width = 720;
  options.height = 486;
  options.end = kFrames;
  return options;
}

// Seconds of processor time of the whole process (the renderer's threads included) that making
// the movie with progress takes.
double MovieSeconds(CMovieProgress& progress, int jobs, bool& made) {
  timespec before{};
  timespec after{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
  const MovieResult result = MakeMovieFile(*gShow, Movie(jobs), progress);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
  made = result.Made() && result.framesWritten == kFrames;
  return static_cast<double>(after.tv_sec - before.tv_sec) + static_cast<double>(after.tv_nsec - before.tv_nsec) * 1e-9;
}

// Each iteration makes the movie both ways, one right after the other, so a machine whose load
// changes weighs on both alike; the counters give the processor time of each and what the
// command's progress adds, in percent.
void BM_CommandLoopOverBatchLoop(benchmark::State& state) {
  if (!StartOnce()) {
    state.SkipWithError("the program did not start");
    return;
  }
  // The argument is the show's anti-aliasing setting: 0 one pass (the sample show's), 100 four.
  gShow->settings.antiAliasing = static_cast<int32_t>(state.range(0));
  // The second is the renderers: 1 draws every frame on this thread, as the figure of record
  // does; more spread the drawing over threads and hide the progress's cost behind it.
  const int jobs = state.range(1) > 0 ? static_cast<int>(state.range(1)) : DefaultMovieJobs();
  CMovieProgress silent;
  CMovieProgressBox box(MovieProgressRect());
  double batch = 0;
  double command = 0;
  for (auto _ : state) {
    bool madeBatch = false;
    bool madeCommand = false;
    batch += MovieSeconds(silent, jobs, madeBatch);
    command += MovieSeconds(box, jobs, madeCommand);
    if (!madeBatch || !madeCommand) {
      state.SkipWithError("the movie was not made");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["batch_ms_per_frame"] = 1000.0 * batch / runs / kFrames;
  state.counters["command_ms_per_frame"] = 1000.0 * command / runs / kFrames;
  state.counters["added_percent"] = 100.0 * (command - batch) / batch;
}

} // namespace

BENCHMARK(BM_CommandLoopOverBatchLoop)->Args({0, 1})->Args({100, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

BENCHMARK_MAIN();
