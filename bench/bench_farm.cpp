// A movie on a farm: 4 segments rendered at once and joined against one render of the whole on
// 8 renderers (the target: within 1.2 times), and join's speed against copying the same bytes
// (the target: disk speed, no decoding). The movie is 1920x1080 at anti-aliasing 100 in ProRes
// 422 HQ, made by plotvane-cli children as a farm's tasks would run it.
#include "BenchSpawn.h"
#include "Common/CrossPlatform/FileSpec.h"
#include "Common/Movie/MovieJoin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kFolder = fs::path(PV_SOURCE_DIR) / "build/bench-farm";
constexpr int kSegments = 4;

std::vector<std::string> Movie(const std::string& out) {
  return {"render", (kFolder / "show.pvn").string(), (kFolder / out).string(), "--size", "1920x1080",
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

// Join of the 4 segments, and copying the same bytes into one file, in bytes a second.
void JoinSegments(benchmark::State& state) {
  const std::vector<std::string> parts = SegmentPaths();
  int64_t bytes = 0;
  for (const std::string& part : parts)
    bytes += fs::exists(part) ? static_cast<int64_t>(fs::file_size(part)) : 0;
  if (bytes == 0) {
    state.SkipWithError("no segments (SegmentsAgainstOneRender makes them)");
    return;
  }
  const bool copy = state.range(0) == 1;
  for (auto _ : state) {
    const std::string out = (kFolder / "joined.mov").string();
    if (copy) {
      for (size_t i = 0; i < parts.size(); ++i) {
        FileSpec to;
        to.SetPath((out + std::to_string(i)).c_str());
        CopyFileSafely(parts[i].c_str(), to);
      }
    } else if (!JoinMovieSegments(out, parts, true).joined) {
      state.SkipWithError("join failed");
      return;
    }
    state.PauseTiming();
    for (size_t i = 0; i < parts.size(); ++i)
      fs::remove(out + std::to_string(i));
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(copy ? "copying the bytes" : "join");
}
BENCHMARK(JoinSegments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
