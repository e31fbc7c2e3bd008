// A live play-out at 1920 by 1080 with anti-aliasing 100 at 29.97, sent as H.264 in MPEG-TS to a
// loopback port: frames sent, repeated and late, and how evenly the frames leave (the share of
// intervals within 2 ms of a frame period). PV_PLAYOUT_SECONDS sets the length (default 10; the
// target is measured over 60).
#include "BatchSampleShow.h"

#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Live/Playout.h"
#include "Common/Utilities/Globals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace {

void BM_PlayoutAt1080(benchmark::State& state) {
  static BatchShow* show = LoadBatchSampleShow("/tmp/plotvane-bench-playout");
  const char* seconds = std::getenv("PV_PLAYOUT_SECONDS");
  const int length = seconds ? std::max(1, std::atoi(seconds)) : 10;
  std::string why;
  for (auto _ : state) {
    (*show)->settings.antiAliasing = 100;
    if (!AttachBatchRenderer(**show, 1920, 1080, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    PlayoutOptions options;
    options.fill.address = "udp://127.0.0.1:49999";
    options.fill.codec = FindLiveCodec(LiveContainer::kTransportStream, "avc1");
    options.fill.width = 1920;
    options.fill.height = 1080;
    options.fill.rate = MovieRate{2997};
    options.loop = true;
    options.end = (*show)->keyFrames[(*show)->keyFrameCount - 1].frame;
    options.stopAfter = static_cast<int64_t>(length * 29.97);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(options.stopAfter) + 16);
    options.sendTimes = &times;
    std::signal(SIGPIPE, SIG_IGN);
    CPlayout playout(**show, options, nullptr);
    if (!playout.Open(why) || !playout.Run(why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const PlayoutStatus done = playout.Status();
    const double period = 100.0 / 2997;
    size_t even = 0;
    for (size_t i = 1; i < times.size(); ++i)
      even += std::abs(times[i] - times[i - 1] - period) <= 0.002;
    state.counters["sent"] = static_cast<double>(done.sent);
    state.counters["expected"] = static_cast<double>(options.stopAfter);
    state.counters["repeated"] = static_cast<double>(done.repeated);
    state.counters["late"] = static_cast<double>(done.late);
    state.counters["within2ms"] = times.size() > 1 ? static_cast<double>(even) / static_cast<double>(times.size() - 1) : 0;
  }
}
BENCHMARK(BM_PlayoutAt1080)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
