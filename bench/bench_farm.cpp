// A movie on a farm: 4 segments rendered at once and joined against one render of the whole on
// 8 renderers (the target: within 1.2 times), join's speed against copying the same bytes
// (the target: disk speed, no decoding), in this process and as commands, and the memory and
// time of one segment's task at each frame size (the README's sizing table). The movie is
// 1920x1080 at anti-aliasing 100 in ProRes 422 HQ, made by plotvane-cli children as a farm's
// tasks would run it.
#include "BenchSpawn.h"
#include "Common/Movie/MovieJoin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kFolder = fs::path(PV_SOURCE_DIR) / "build/bench-farm";
constexpr int kSegments = 4;

std::vector<std::string> Movie(const std::string& out, const char* size = "1920x1080") {
  return {"render", (kFolder / "show.pvn").string(), (kFolder / out).string(), "--size", size,
          "--codec", "apch", "--end", "00:04:00", "--force"};
}

bool MakeShow() {
  fs::create_directories(kFolder);
  const std::string show = (kFolder / "show.pvn").string();
  const std::string sample = std::string(PV_SOURCE_DIR) + "/examples/sample.pvn";
  const std::string changes = (kFolder / "aa.json").string();
  FILE* file = std::fopen(changes.c_str(), "w");
  if (!file)
    return false;
  std::fputs("{\"antiAliasing\": 100, \"keyFrames\": [{\"frame\": 0}, {\"frame\": 120, \"spin\": 90}]}", file);
  std::fclose(file);
  return WaitTool(StartTool({"apply", sample, changes, "-o", show}));
}

std::vector<std::string> SegmentPaths() {
  std::vector<std::string> parts;
  for (int k = 1; k <= kSegments; ++k)
    parts.push_back((kFolder / ("part" + std::to_string(k) + ".mov")).string());
  return parts;
}

// Wall-clock seconds of the one-piece render on 8 renderers and of 4 segments of 2 renderers
// each rendered at once, then joined; the ratio is what the target bounds.
void SegmentsAgainstOneRender(benchmark::State& state) {
  if (!MakeShow()) {
    state.SkipWithError("cannot make the show");
    return;
  }
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    std::vector<std::string> one = Movie("one.mov");
    one.insert(one.end(), {"--jobs", "8"});
    if (!WaitTool(StartTool(one))) {
      state.SkipWithError("the one-piece render failed");
      return;
    }
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    started = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int k = 1; k <= kSegments; ++k) {
      std::vector<std::string> args = Movie("part" + std::to_string(k) + ".mov");
      args.insert(args.end(), {"--jobs", "2", "--segments", std::to_string(kSegments), "--segment",
                               std::to_string(k)});
      children.push_back(StartTool(args));
    }
    bool ok = true;
    for (pid_t child : children)
      ok = WaitTool(child) && ok;
    const JoinResult joined = ok ? JoinMovieSegments((kFolder / "joined.mov").string(), SegmentPaths(), true) : JoinResult{};
    const double farm = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!joined.joined) {
      state.SkipWithError("the segments or their join failed");
      return;
    }
    fs::remove(kFolder / "joined.mov");
    state.counters["one_s"] = whole;
    state.counters["segments_joined_s"] = farm;
    state.counters["ratio"] = farm / whole;
  }
}
BENCHMARK(SegmentsAgainstOneRender)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The segments SegmentsAgainstOneRender left and their bytes; none when it has not run.
std::vector<std::string> MadeSegments(int64_t& bytes) {
  std::vector<std::string> parts = SegmentPaths();
  bytes = 0;
  for (const std::string& part : parts) {
    if (!fs::exists(part))
      return {};
    bytes += static_cast<int64_t>(fs::file_size(part));
  }
  return parts;
}

// What cat does: the files' bytes one after another into a new file, in blocks of 128 KiB.
bool Concatenate(const std::vector<std::string>& parts, const std::string& out) {
  const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (to < 0)
    return false;
  std::vector<char> block(128 * 1024);
  bool ok = true;
  for (const std::string& part : parts) {
    const int from = open(part.c_str(), O_RDONLY | O_CLOEXEC);
    ok = from >= 0 && ok;
    for (ssize_t n = 1; ok && n > 0;) {
      n = read(from, block.data(), block.size());
      ok = n >= 0 && write(to, block.data(), static_cast<size_t>(n)) == n;
    }
    if (from >= 0)
      close(from);
  }
  return close(to) == 0 && ok;
}

// Rounds of steps, each step once a round in turn (so a change in the machine's load falls on
// all of them alike), the movie they write removed after each. Counters: each step's median in
// milliseconds, and the first's over the second's.
using Step = std::pair<std::string, std::function<bool()>>;
void RunInTurn(benchmark::State& state, const std::string& out, const std::vector<Step>& steps) {
  std::vector<std::vector<double>> times(steps.size());
  for (auto _ : state) {
    double round = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      const auto started = std::chrono::steady_clock::now();
      if (!steps[i].second()) {
        state.SkipWithError((steps[i].first + " failed").c_str());
        return;
      }
      times[i].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
      round += times[i].back();
      fs::remove(out);
    }
    state.SetIterationTime(round / 1000);
  }
  std::vector<double> medians;
  for (size_t i = 0; i < steps.size(); ++i) {
    std::sort(times[i].begin(), times[i].end());
    medians.push_back(times[i][times[i].size() / 2]);
    state.counters[steps[i].first + "_ms"] = medians.back();
  }
  state.counters["ratio"] = medians[0] / medians[1];
}

// Join of the 4 segments in this process against copying the same bytes into one new file as
// cat does (page cache warm: the segments were just written or read).
void JoinSegments(benchmark::State& state) {
  int64_t bytes = 0;
  const std::vector<std::string> parts = MadeSegments(bytes);
  if (parts.empty()) {
    state.SkipWithError("no segments (SegmentsAgainstOneRender makes them)");
    return;
  }
  const std::string out = (kFolder / "joined.mov").string();
  RunInTurn(state, out,
            {{"join", [&] { return JoinMovieSegments(out, parts, true).joined; }},
             {"copy", [&] { return Concatenate(parts, out); }}});
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(JoinSegments)->Iterations(21)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same as commands: plotvane-cli join against cat of the segments into one file, and
// plotvane-cli --version, the start-up every plotvane-cli command pays (loading its libraries).
void JoinCommand(benchmark::State& state) {
  int64_t bytes = 0;
  const std::vector<std::string> parts = MadeSegments(bytes);
  if (parts.empty()) {
    state.SkipWithError("no segments (SegmentsAgainstOneRender makes them)");
    return;
  }
  const std::string out = (kFolder / "joined.mov").string();
  std::vector<std::string> join = {"join", "--force", out};
  join.insert(join.end(), parts.begin(), parts.end());
  RunInTurn(state, out,
            {{"join", [&] { return RunTool(join) >= 0; }},
             {"cat", [&] { return RunProgram("cat", parts, out) >= 0; }},
             {"version", [] { return RunTool({"--version"}) >= 0; }}});
}
BENCHMARK(JoinCommand)->Iterations(21)->Unit(benchmark::kMillisecond)->UseManualTime();

// What a farm's task needs, by frame size and renderers: the peak memory of plotvane-cli
// rendering one segment (a quarter of the movie), its renderer processes included, and the
// seconds it takes, rendered alone.
void SegmentTask(benchmark::State& state) {
  const struct {
    const char* size;
    const char* jobs;
  } tasks[] = {{"720x486", "2"}, {"1920x1080", "2"}, {"1920x1080", "4"}, {"3840x2160", "2"}};
  const auto& task = tasks[state.range(0)];
  if (!MakeShow()) {
    state.SkipWithError("cannot make the show");
    return;
  }
  std::vector<std::string> args = Movie("task.mov", task.size);
  args.insert(args.end(), {"--jobs", task.jobs, "--segments", std::to_string(kSegments), "--segment", "1"});
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const TreePeak peak = ToolTreePeak(args);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (peak.pssMegabytes < 0) {
      state.SkipWithError("the render failed");
      return;
    }
    state.counters["pss_MB"] = peak.pssMegabytes;
    state.counters["rss_MB"] = peak.rssMegabytes;
    state.counters["seconds"] = seconds;
  }
  fs::remove(kFolder / "task.mov");
  state.SetLabel(std::string(task.size) + " --jobs " + task.jobs);
}
BENCHMARK(SegmentTask)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
