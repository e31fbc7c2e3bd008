// Making movies of the sample show: 300 frames at 720 by 486 rendered to nowhere (rendering
// alone), to an uncompressed AVI and to an H.264 QuickTime movie. Writing full frames should add
// at most 15 % to rendering (MovieOverhead reports it; AviWriting times the writer alone), and
// the peak memory of the process should not grow with the number of frames (PeakMemory at 300
// and 3,000 frames).
#include "BatchSampleShow.h"
#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Batch/BatchSupport.h"
#include "Chart/Batch/RenderCommand.h"
#include "Chart/Doc/Show.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Movie/AviWriter.h"
#include "Common/MovieReader/BackgroundMovie.h"
#include "Common/Movie/QuickTimeWriter.h"
#include "Common/Utilities/Globals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFolder = std::string(PV_SOURCE_DIR) + "/build/bench-movie";

// The sample show with its renderer, made once for the run.
CShow& SampleShow() {
  static BatchShow* show = LoadBatchSampleShow(kFolder);
  return **show;
}

enum Target : int { kNowhere = 0, kAvi = 1, kH264Mov = 2 };

// Seconds to render frames frames of the sample show into target.
double MakeMovie(Target target, int frames) {
  RenderJob job;
  job.end = frames;
  job.jobs = 1; // the frame loop of one renderer; bench_jobs measures several
  if (target == kAvi)
    job.path = kFolder + "/movie.avi";
  if (target == kH264Mov) {
    job.path = kFolder + "/movie.mov";
    std::snprintf(job.compressor.code, sizeof job.compressor.code, "avc1");
  }
  std::ostringstream err;
  const auto started = std::chrono::steady_clock::now();
  const int status = RenderMovieFile(SampleShow(), job, err);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (status != 0) {
    std::cerr << err.str();
    std::exit(1);
  }
  if (!job.path.empty())
    std::remove(job.path.c_str());
  return seconds;
}

void Movie(benchmark::State& state) {
  const auto target = static_cast<Target>(state.range(0));
  double total = 0;
  for (auto _ : state)
    total += MakeMovie(target, 300);
  state.counters["ms_per_frame"] = total * 1000.0 / (300.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(Movie)->ArgName("nowhere0_avi1_h264mov2")->Arg(kNowhere)->Arg(kAvi)->Arg(kH264Mov)
  ->Unit(benchmark::kMillisecond)->Iterations(3);

// Rendering alone and rendering into a full-frame AVI, alternated so both see the same machine.
// On a shared machine one pair can land in a burst of someone else's work: overhead_pct is over
// the totals, median_overhead_pct the middle one of the pairs.
void MovieOverhead(benchmark::State& state) {
  double rendering = 0;
  double writing = 0;
  std::vector<double> pairs;
  MakeMovie(kAvi, 30); // warm the file system and the renderer
  for (auto _ : state) {
    const double alone = MakeMovie(kNowhere, 300);
    const double written = MakeMovie(kAvi, 300);
    rendering += alone;
    writing += written;
    pairs.push_back((written / alone - 1.0) * 100.0);
  }
  std::sort(pairs.begin(), pairs.end());
  state.counters["render_ms"] = rendering * 1000.0 / static_cast<double>(state.iterations());
  state.counters["avi_ms"] = writing * 1000.0 / static_cast<double>(state.iterations());
  state.counters["overhead_pct"] = (writing / rendering - 1.0) * 100.0;
  state.counters["median_overhead_pct"] = pairs.empty() ? 0.0 : pairs[pairs.size() / 2];
}
BENCHMARK(MovieOverhead)->Unit(benchmark::kMillisecond)->Iterations(7);

// The AVI writer alone: 300 full frames of 720 by 486 from one image, so the cost of writing a
// frame shows without the rendering around it.
void AviWriting(benchmark::State& state) {
  CDib image(720, 486, 24);
  for (int y = 0; y < image.Height(); ++y)
    std::memset(image.Row(y), y & 0xFF, static_cast<size_t>(image.RowLength()));
  const std::string path = kFolder + "/frames.avi";
  std::filesystem::create_directories(kFolder);
  double total = 0;
  for (auto _ : state) {
    CAviWriter writer;
    const auto started = std::chrono::steady_clock::now();
    bool ok = writer.Open(path.c_str(), image, MovieWriterOptions{}) == MovieFault::None;
    for (int frame = 0; frame < 300 && ok; ++frame)
      ok = writer.AddFrame(image) == MovieFault::None;
    ok = writer.Close() == MovieFault::None && ok;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::remove(path.c_str());
    if (!ok) {
      state.SkipWithError("the AVI could not be written");
      return;
    }
  }
  state.counters["ms_per_frame"] = total * 1000.0 / (300.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(AviWriting)->Unit(benchmark::kMillisecond)->Iterations(10);

// A background movie read the way rendering reads it, frame after frame: an H.264 QuickTime
// movie of 300 frames at 720 by 486 with a key frame every 250. Each read should decode one
// picture, not seek back to a key frame and decode up to it again.
void BackgroundReading(benchmark::State& state) {
  const std::string path = kFolder + "/background.mov";
  std::filesystem::create_directories(kFolder);
  CDib image(720, 486, 24);
  CQuickTimeWriter writer;
  MovieWriterOptions options;
  options.quality = 80;
  std::snprintf(options.compressor.code, sizeof options.compressor.code, "avc1");
  bool made = writer.Open(path.c_str(), image, options) == MovieFault::None;
  for (int frame = 0; frame < 300 && made; ++frame) {
    for (int y = 0; y < image.Height(); ++y)
      std::memset(image.Row(y), (y + 3 * frame) & 0xFF, static_cast<size_t>(image.RowLength()));
    made = writer.AddFrame(image) == MovieFault::None;
  }
  made = writer.Close() == MovieFault::None && made;
  FileSpec spec;
  spec.SetPath(path.c_str());
  CDib background;
  if (!made || OpenBackgroundMovie(spec, background) == 0) {
    state.SkipWithError("no background movie to read");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 300; ++frame)
      if (!ReadBackgroundFrame(frame, background)) {
        state.SkipWithError("a background frame could not be read");
        break;
      }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  CloseBackgroundMovie();
  std::remove(path.c_str());
  state.counters["ms_per_frame"] = total * 1000.0 / (300.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BackgroundReading)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak resident memory while making a movie: the high-water mark is reset first.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atol(line.c_str() + 6);
  return -1;
}

void PeakMemory(benchmark::State& state) {
  const auto target = static_cast<Target>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  SampleShow();
  long peak = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    MakeMovie(target, frames);
    peak = PeakKilobytes();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(PeakMemory)->ArgNames({"avi1_h264mov2", "frames"})->Args({kAvi, 300})->Args({kAvi, 3000})
  ->Args({kH264Mov, 300})->Args({kH264Mov, 3000})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
