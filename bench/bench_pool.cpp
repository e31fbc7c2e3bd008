// Renderers kept between movies. SecondMovie: how long after the movie job starts its first
// frame is written, for the first movie on a fresh pool (the renderer processes start) and a
// second on the same pool (they are handed the show); the second should be at least 0.2 s
// sooner. ManyShows: 100 shows of 30 frames rendered by one plotvane-cli run (--list) against
// 100 runs of one show each; the one run should take at most 0.6 of the time.
#include "BatchSampleShow.h"
#include "BenchSpawn.h"
#include "RenderWorkerMain.h"
#include "Chart/Batch/RenderCommand.h"
#include "Chart/Doc/Show.h"
#include "Chart/Movie/MakeMovie.h"
#include "Chart/Movie/MovieRenderers.h"
#include "Chart/Movie/RenderProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kFolder = std::string(PV_SOURCE_DIR) + "/build/bench-pool";
using Clock = std::chrono::steady_clock;

// When the first frame went into the movie.
class FirstFrameClock : public CMovieProgress {
public:
  void Written(long written) override {
    if (written == 1)
      first_ = Clock::now();
  }
  Clock::time_point first_ = Clock::now();
};

// Seconds from the job's start to its first written frame: an anti-aliased show at 720x486,
// 30 frames into nowhere, on the default renderers from pool.
double FirstFrameSeconds(CShow& show, CMovieRendererPool& pool) {
  MovieOptions options;
  options.end = 30;
  FirstFrameClock clock;
  const Clock::time_point started = Clock::now();
  const MovieResult made = MakeMovieFile(show, options, clock, &pool);
  if (!made.Made() || made.renderers != MovieRendererKind::kProcesses)
    return -1;
  return std::chrono::duration<double>(clock.first_ - started).count();
}

void SecondMovie(benchmark::State& state) {
  CShow& show = **LoadBatchSampleShow(kFolder);
  show.settings.antiAliasing = 30;
  std::vector<double> first;
  std::vector<double> second;
  for (auto _ : state) {
    CMovieRendererPool pool;
    first.push_back(FirstFrameSeconds(show, pool));
    second.push_back(FirstFrameSeconds(show, pool));
    if (first.back() < 0 || second.back() < 0) {
      state.SkipWithError("the movie was not made on renderer processes");
      return;
    }
  }
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  state.counters["first_movie_first_frame_s"] = first[first.size() / 2];
  state.counters["second_movie_first_frame_s"] = second[second.size() / 2];
  state.counters["sooner_s"] = first[first.size() / 2] - second[second.size() / 2];
}
BENCHMARK(SecondMovie)->Unit(benchmark::kSecond)->Iterations(5);

void ManyShows(benchmark::State& state) {
  constexpr int kShows = 100;
  std::filesystem::create_directories(kFolder);
  CShow& sample = **LoadBatchSampleShow(kFolder);
  sample.settings.antiAliasing = static_cast<int32_t>(state.range(0));
  const std::string show = kFolder + "/show.pvn";
  FileSpec spec;
  spec.SetPath(show.c_str());
  sample.SaveShowFile(spec);
  const std::string list = kFolder + "/shows.txt";
  {
    std::ofstream out(list);
    for (int i = 0; i < kShows; ++i)
      out << show << "\t" << kFolder << "/movie" << i << ".avi\n";
  }
  const std::vector<std::string> options = {"--end", "00:00:01", "--force"};
  double separate = 0;
  double together = 0;
  for (auto _ : state) {
    for (int i = 0; i < kShows; ++i) {
      std::vector<std::string> args = {"render", show, kFolder + "/movie" + std::to_string(i) + ".avi"};
      args.insert(args.end(), options.begin(), options.end());
      const double seconds = RunTool(args);
      if (seconds < 0) {
        state.SkipWithError("a separate run failed");
        return;
      }
      separate += seconds;
    }
    std::vector<std::string> args = {"render", "--list", list};
    args.insert(args.end(), options.begin(), options.end());
    const double seconds = RunTool(args);
    if (seconds < 0) {
      state.SkipWithError("the run of every show failed");
      return;
    }
    together += seconds;
  }
  std::filesystem::remove_all(kFolder);
  const double n = static_cast<double>(state.iterations());
  state.counters["separate_runs_s"] = separate / n;
  state.counters["one_run_s"] = together / n;
  state.counters["ratio"] = together / separate;
}
BENCHMARK(ManyShows)->ArgName("antialiasing")->Arg(0)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRenderWorkers(argc, argv); }
