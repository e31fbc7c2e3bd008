// Movies made on several renderers at once against one renderer: for each kind of movie the
// frames per second of rendering alone (no file), of the writer alone (frames rendered before,
// fed to it as fast as it takes them) and of the whole movie, with --jobs 1 and with the
// default number of renderers; speedup is default over one. A movie should take about as long
// as the slower of rendering and writing, not their sum: RenderEncodeOverlap checks that for a
// 1080-line anti-aliased H.264 movie (at most 1.15 times the slower). PeakMemory runs plotvane-cli and
// reports the peak memory of its process tree (the tool and its renderer processes).
#include "BatchSampleShow.h"
#include "BenchMachine.h"
#include "BenchSpawn.h"
#include "RenderWorkerMain.h"
#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Batch/BatchSupport.h"
#include "Chart/Batch/RenderCommand.h"
#include "Chart/Movie/MovieRenderers.h"
#include "Chart/Movie/RenderProcess.h"
#include "Chart/Doc/Show.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Movie/MovieWriter.h"
#include "Common/OpenGL/GLRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kFolder = std::string(PV_SOURCE_DIR) + "/build/bench-jobs";

struct MovieKindCase {
  const char* name;
  int width;
  int height;
  int antiAliasing;
  const char* file;  // in kFolder
  const char* codec; // "" full frames
  int frames;
};

const MovieKindCase kCases[] = {
    {"avi_1080_aa100", 1920, 1080, 100, "movie.avi", "", 100},
    {"prores_hq_1080_aa100", 1920, 1080, 100, "movie.mov", "apch", 100},
    {"h264_486_aa0", 720, 486, 0, "movie.mov", "avc1", 300},
};

// The sample show, turning and moving over 300 frames, with its renderer.
BatchShow& MovingShow() {
  static BatchShow* show = LoadMovingSampleShow(kFolder);
  return *show;
}

// Waits until the movies written before are on disk, so that their write-back does not slow
// the next one down: each movie starts from the same state of the system's page cache.
void SettleDisk() { ::sync(); }

// Seconds for the case's movie (into nowhere when toFile is false) with jobs renderers, from
// pool's renderers when one is given.
double MakeMovie(const MovieKindCase& c, bool toFile, int jobs, CMovieRendererPool* pool = nullptr) {
  CShow& show = *MovingShow();
  show.settings.antiAliasing = c.antiAliasing;
  RenderJob job;
  job.width = c.width;
  job.height = c.height;
  job.end = c.frames;
  job.jobs = jobs;
  std::snprintf(job.compressor.code, sizeof job.compressor.code, "%s", c.codec);
  if (toFile)
    job.path = kFolder + "/" + c.file;
  std::ostringstream err;
  SettleDisk();
  const auto started = std::chrono::steady_clock::now();
  const int status = RenderMovieFile(show, job, err, nullptr, pool);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (status != 0) {
    std::cerr << err.str();
    std::exit(1);
  }
  if (toFile)
    std::remove(job.path.c_str());
  return seconds;
}

// The case's frames 0, step, 2 step, ... (count of them) rendered at its size.
std::vector<std::unique_ptr<CDib>> RenderedFrames(const MovieKindCase& c, int count, int step) {
  CShow& show = *MovingShow();
  show.settings.antiAliasing = c.antiAliasing;
  show.renderer->SetViewAndProjection(c.width, c.height, 0, 0);
  std::vector<std::unique_ptr<CDib>> frames;
  for (int i = 0; i < count; ++i) {
    frames.push_back(std::make_unique<CDib>(c.width, c.height, 24));
    show.RenderFrame(i * step, frames.back().get());
  }
  return frames;
}

// Seconds for the writer alone to take the case's frames, spread in order over frames.
double WriteOnly(const MovieKindCase& c, const std::vector<std::unique_ptr<CDib>>& frames) {
  const std::string path = kFolder + "/" + c.file;
  MovieWriterOptions options;
  options.frameCount = c.frames;
  std::snprintf(options.compressor.code, sizeof options.compressor.code, "%s", c.codec);
  const size_t count = frames.size();
  SettleDisk();
  const auto started = std::chrono::steady_clock::now();
  auto writer = MakeMovieWriter(path.c_str(), options);
  bool ok = writer->Open(path.c_str(), *frames[0], options) == MovieFault::None;
  for (int i = 0; i < c.frames && ok; ++i)
    ok = writer->AddFrame(*frames[static_cast<size_t>(i) * count / static_cast<size_t>(c.frames)]) ==
         MovieFault::None;
  ok = writer->Close() == MovieFault::None && ok;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::remove(path.c_str());
  if (!ok) {
    std::cerr << "the writer failed\n";
    std::exit(1);
  }
  return seconds;
}

// Ten rendered frames, in turn.
double WriteOnly(const MovieKindCase& c) { return WriteOnly(c, RenderedFrames(c, 10, c.frames / 10)); }

void Throughput(benchmark::State& state) {
  const MovieKindCase& c = kCases[state.range(0)];
  const int jobs = DefaultMovieJobs();
  state.SetLabel(std::string(c.name) + ", default jobs " + std::to_string(jobs));
  MakeMovie(c, false, jobs); // start the renderers' shaders and typefaces once
  double render1 = 0, renderN = 0, write = 0, movie1 = 0, movieN = 0;
  for (auto _ : state) {
    render1 += MakeMovie(c, false, 1);
    renderN += MakeMovie(c, false, jobs);
    write += WriteOnly(c);
    movie1 += MakeMovie(c, true, 1);
    movieN += MakeMovie(c, true, jobs);
  }
  const double n = static_cast<double>(c.frames) * static_cast<double>(state.iterations());
  state.counters["render_fps_1"] = n / render1;
  state.counters["render_fps_N"] = n / renderN;
  state.counters["write_fps"] = n / write;
  state.counters["movie_fps_1"] = n / movie1;
  state.counters["movie_fps_N"] = n / movieN;
  state.counters["speedup"] = movie1 / movieN;
}
BENCHMARK(Throughput)->ArgName("avi1080_prores1080_h264_486")->DenseRange(0, 2)->Unit(benchmark::kSecond)
  ->Iterations(1);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Processor seconds this process and its renderer processes have used, on all their threads.
double CpuSeconds() {
  double seconds = 0;
  for (pid_t pid : ProcessTree(getpid())) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis; user and system time are 14 and 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i == 14)
        user = std::atof(field.c_str());
      else if (i == 15)
        system = std::atof(field.c_str());
    seconds += (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return seconds;
}

// A 1920 by 1080 anti-aliased H.264 movie should take little longer than the slower of its two
// halves: rendering its frames alone (into nowhere) and encoding them alone (the same frames,
// rendered before and fed to the writer as fast as it takes them). Each round runs the three
// back to back on renderers kept between movies (so none pays for starting them), and
// movie_over_slower is the middle round's movie time over its slower half. processor_floor is
// the least that ratio can be on this machine: both halves' processor time over all its
// processors, over the slower half. The argument is the movie's length in frames: at 100 the
// encoder's own buffering weighs most (x264 takes its 40 frames of look-ahead, and a frame for
// each frame thread, before it finishes the first), at 300 the processors the two halves share.
void RenderEncodeOverlap(benchmark::State& state) {
  const MovieKindCase c{"h264_1080_aa100", 1920, 1080, 100, "movie.mov", "avc1", static_cast<int>(state.range(0))};
  const int jobs = DefaultMovieJobs();
  const std::vector<std::unique_ptr<CDib>> frames = RenderedFrames(c, c.frames, 1);
  CMovieRendererPool pool;
  MakeMovie(c, false, jobs, &pool); // start the renderers once
  std::vector<double> render, encode, movie, ratio, floor, renderCores, encodeCores, movieCores;
  const double processors = static_cast<double>(ProcessorsToRunOn());
  double load = 0;
  for (auto _ : state) {
    load += LoadAverage();
    double cpu = CpuSeconds();
    render.push_back(MakeMovie(c, false, jobs, &pool));
    renderCores.push_back((CpuSeconds() - cpu) / render.back());
    cpu = CpuSeconds();
    encode.push_back(WriteOnly(c, frames));
    encodeCores.push_back((CpuSeconds() - cpu) / encode.back());
    cpu = CpuSeconds();
    movie.push_back(MakeMovie(c, true, jobs, &pool));
    movieCores.push_back((CpuSeconds() - cpu) / movie.back());
    const double slower = std::max(render.back(), encode.back());
    ratio.push_back(movie.back() / slower);
    // The least the movie can take over the slower half when the two halves only share the
    // processors: all the processor time both halves took, spread over every processor.
    floor.push_back(std::max(1.0, (render.back() * renderCores.back() + encode.back() * encodeCores.back()) /
                                      processors / slower));
  }
  state.SetLabel("default jobs " + std::to_string(jobs));
  state.counters["render_s"] = Median(render);
  state.counters["encode_s"] = Median(encode);
  state.counters["movie_s"] = Median(movie);
  state.counters["render_cores"] = Median(renderCores);
  state.counters["encode_cores"] = Median(encodeCores);
  state.counters["movie_cores"] = Median(movieCores);
  state.counters["movie_over_slower"] = Median(ratio);
  state.counters["processor_floor"] = Median(floor);
  state.counters["load"] = load / static_cast<double>(state.iterations());
}
BENCHMARK(RenderEncodeOverlap)->ArgName("frames")->Arg(100)->Arg(300)->Unit(benchmark::kSecond)->Iterations(5);

void PeakMemory(benchmark::State& state) {
  const std::string show = kFolder + "/moving.pvn";
  FileSpec spec;
  spec.SetPath(show.c_str());
  MovingShow()->settings.antiAliasing = 100;
  MovingShow()->SaveShowFile(spec);
  const std::string movie = kFolder + "/memory.avi";
  const std::string h264 = kFolder + "/memory.mov";
  TreePeak hd, large, uhd;
  for (auto _ : state) {
    // Should stay under 1.5 GB: past HD fewer renderers run and x264 holds fewer frames.
    uhd = ToolTreePeak({"render", show, h264, "--size", "3840x2160", "--end", "00:04:00", "--codec", "avc1",
                        "--force"});
    hd = ToolTreePeak({"render", show, movie, "--size", "1920x1080", "--end", "00:00:40", "--jobs", "8",
                             "--force"});
    large = ToolTreePeak({"render", show, movie, "--size", "4096x4096", "--end", "00:00:01", "--jobs", "1",
                                "--force"});
  }
  std::remove(movie.c_str());
  std::remove(h264.c_str());
  state.counters["h264_2160_aa100_rss_MB"] = uhd.rssMegabytes;
  state.counters["jobs8_1080_aa100_pss_MB"] = hd.pssMegabytes;
  state.counters["jobs8_1080_aa100_rss_MB"] = hd.rssMegabytes;
  state.counters["jobs1_4096_frame_pss_MB"] = large.pssMegabytes;
  state.counters["jobs1_4096_frame_rss_MB"] = large.rssMegabytes;
}
BENCHMARK(PeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRenderWorkers(argc, argv); }
