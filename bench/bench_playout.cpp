// Live play-outs sent as H.264 in MPEG-TS to a loopback UDP port, with ffmpeg receiving them:
// - BM_PlayoutAt1080: 1920 by 1080, anti-aliasing 100, 29.97. Frames sent, repeated and late,
//   how evenly they leave (the share of intervals within 2 ms of a frame period) at the sender
//   and as ffmpeg's demuxer has them, and how long a change takes to reach the wire: an APPLY of a new
//   value, a copy of the show handed over (as the program's edits are) and a watched data file
//   written, by turns every second, each timed to the first frame sent that shows it. The
//   counters say everything the targets ask for: frames sent of those due, repeated, late and
//   ticks skipped; the intervals at the sender and as received (the share within 2 ms of a
//   period, and how far they are off: median, 99th percentile, largest); each kind of change to
//   the wire (mean, largest); the compressor's own delay; what drawing and compressing a frame
//   took; the cores used, the processors it may run on and the load.
//   PV_PLAYOUT_SECONDS sets the length (default 10; the target is measured over 60).
// - BM_PlayoutAt486: the same at 720 by 486; what counts here is the processor time it takes
//   (cores: processor seconds of this process a second, the receiver not counted).
// - BM_PlayoutMemory: 1920 by 1080 with a change every second; the resident memory sampled
//   every 5 s. PV_PLAYOUT_MEMORY_SECONDS sets the length (default 20; the target is 600).
#include "BatchSampleShow.h"
#include "BenchMachine.h"

#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Batch/ShowKeys.h"
#include "Chart/Doc/Show.h"
#include "Chart/Live/DataWatcher.h"
#include "Chart/Live/Playout.h"
#include "Common/Utilities/Globals.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <numeric>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPort = 49999;
constexpr double kPeriod = 100.0 / 2997;

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

int Seconds(const char* variable, int otherwise) {
  const char* text = std::getenv(variable);
  return text ? std::max(1, std::atoi(text)) : otherwise;
}

double ProcessorSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The share of the intervals between successive times within 2 ms of a frame period.
double EvenShare(const std::vector<double>& times) {
  if (times.size() < 2)
    return 0;
  size_t even = 0;
  for (size_t i = 1; i < times.size(); ++i)
    even += std::abs(times[i] - times[i - 1] - kPeriod) <= 0.002;
  return static_cast<double>(even) / static_cast<double>(times.size() - 1);
}

// The share-th smallest of values (share 0 to 1), or -1 for none.
double Percentile(std::vector<double> values, double share) {
  if (values.empty())
    return -1;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// How far each interval between successive times lies from a frame period, in milliseconds.
std::vector<double> IntervalErrors(const std::vector<double>& times) {
  std::vector<double> errors;
  for (size_t i = 1; i < times.size(); ++i)
    errors.push_back(std::abs(times[i] - times[i - 1] - kPeriod) * 1000);
  return errors;
}

// Waits (a few seconds at most) until something has bound the UDP port.
void WaitUntilBound(int port) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X ", port);
  for (int i = 0; i < 250; ++i) {
    std::ifstream table("/proc/net/udp");
    for (std::string line; std::getline(table, line);)
      if (line.find(wanted) != std::string::npos && line.find(wanted) < 40)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Whether a command run as "chrt -f 1 COMMAND" gets real-time priority here.
bool RealTimeAllowed() {
  static const bool allowed = std::system("chrt -f 1 true >/dev/null 2>&1") == 0;
  return allowed;
}

// ffmpeg receiving the stream until it has been quiet for five seconds: the wall-clock time at
// which its demuxer had each frame, in seconds. It runs at real-time priority where the system
// allows it, so it reads the socket as soon as a frame arrives, as a switcher's input on a machine
// of its own would, not when this machine's renderers leave it a processor. Its first frame waits
// for the stream's first key frame to be found, and its last comes out only at the end of the
// input, so both are left out.
std::future<std::vector<double>> Receive(int port) {
  return std::async(std::launch::async, [port] {
    const std::string command = std::string(RealTimeAllowed() ? "chrt -f 1 " : "") +
                                "ffmpeg -hide_banner -nostats -use_wallclock_as_timestamps 1 -i 'udp://127.0.0.1:" +
                                std::to_string(port) +
                                "?timeout=5000000&buffer_size=4194304' -map 0:v -c copy -f framecrc - 2>/dev/null";
    std::vector<double> times;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[4096];
      while (std::fgets(line, sizeof line, pipe)) {
        long long dts = 0; // 90 kHz ticks of the wall clock
        if (line[0] != '#' && std::sscanf(line, "%*d, %lld", &dts) == 1)
          times.push_back(static_cast<double>(dts) / 90000.0);
      }
      pclose(pipe);
    }
    if (times.size() >= 2) {
      times.erase(times.begin());
      times.pop_back();
    }
    return times;
  });
}

// The play-out's and its changes' figures.
struct Run {
  PlayoutStatus status;
  int64_t expected = 0;
  std::vector<PlayoutSent> sent;
  std::vector<double> received;
  std::vector<double> applyDelays; // seconds from an APPLY to the first frame sent with it
  std::vector<double> takeDelays;  // the same for a copy of the show handed over
  std::vector<double> watchDelays; // and for a watched data file written
  double cores = 0;
  double stolen = 0; // the share of the machine's processor time the host took meanwhile
  std::vector<double> resident; // megabytes, every 5 s
};

// Plays the sample show at width by height for seconds, changing it every changeSeconds (an
// APPLY and a handed-over copy by turns, each with a new value for bar 1 of set 1).
bool PlayOut(BatchShow& show, int width, int height, int seconds, double changeSeconds, bool receive, Run& run,
             std::string& why) {
  show->settings.antiAliasing = 100;
  if (!AttachBatchRenderer(*show, width, height, why))
    return false;
  PlayoutOptions options;
  options.fill.address = "udp://127.0.0.1:" + std::to_string(kPort);
  options.fill.codec = FindLiveCodec(LiveContainer::kTransportStream, "avc1");
  options.fill.width = width;
  options.fill.height = height;
  options.fill.rate = MovieRate{2997};
  options.loop = true;
  options.morphFrames = 0; // a change shows in full in its first frame
  options.end = show->keyFrames[show->keyFrameCount - 1].frame;
  run.expected = static_cast<int64_t>(seconds * 29.97);
  options.stopAfter = run.expected;
  run.sent.reserve(static_cast<size_t>(run.expected) + 16);
  options.sent = &run.sent;
  std::signal(SIGPIPE, SIG_IGN);
  std::future<std::vector<double>> received;
  if (receive) {
    received = Receive(kPort);
    WaitUntilBound(kPort);
  }
  CPlayout playout(*show, options, ApplyChangeText);
  if (!playout.Open(why))
    return false;
  // The show the edits are made in, as the program's is: never the one on air.
  std::unique_ptr<CShow> edited = show->RenderCopy();
  // The changes, from a thread of their own as a control connection's would come.
  std::atomic<bool> done{false};
  std::vector<std::pair<double, int>> changes; // when, and 0 APPLY, 1 a handed-over copy, 2 a file
  // The watched data file, as --watch reads it.
  const std::string watchPath = "/tmp/plotvane-bench-playout/changes.json";
  std::ofstream(watchPath) << "{}";
  CDataWatcher watcher;
  const bool watching = watcher.Start(
      watchPath,
      [&](const std::string& text, std::string& why) { return playout.ChangeData(watchPath, text, why); },
      [](const std::string& why) { std::fprintf(stderr, "watch: %s\n", why.c_str()); }, why);
  if (!watching)
    return false;
  std::thread changer([&] {
    int n = 0;
    const double first = Now() + 2;
    double nextSample = first;
    while (!done) {
      const double due = first + n * changeSeconds;
      while (!done && Now() < due)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (done)
        break;
      const float value = 20.0f + static_cast<float>(n % 7) * 10.0f;
      std::string sets;
      for (int set = 0; set < 4; ++set) {
        sets += set ? ", [" : "[";
        for (int bar = 0; bar < 32; ++bar)
          sets += (bar ? ", " : "") + std::to_string(bar == 0 && set == 0 ? value : edited->values[set][bar]);
        sets += "]";
      }
      const std::string json = "{\"values\": [" + sets + "]}";
      if (n % 3 == 0) {
        changes.emplace_back(Now(), 0);
        const std::string reply = playout.Command("APPLY " + json);
        if (reply.rfind("OK", 0) != 0)
          std::fprintf(stderr, "APPLY: %s\n", reply.c_str());
      } else if (n % 3 == 2) {
        // Written beside the watched file and renamed into place, as a data feed would.
        changes.emplace_back(Now(), 2);
        std::ofstream(watchPath + ".new") << json;
        std::rename((watchPath + ".new").c_str(), watchPath.c_str());
      } else {
        std::unique_ptr<CShow> copy = edited->RenderCopy();
        copy->values[0][0] = value;
        changes.emplace_back(Now(), 1);
        playout.TakeShow(std::move(copy));
      }
      if (Now() >= nextSample) {
        run.resident.push_back(ResidentMegabytes());
        nextSample += 5;
      }
      ++n;
    }
  });
  const double cpu0 = ProcessorSeconds();
  const ProcessorTicks ticks0 = ReadProcessorTicks();
  const double wall0 = Now();
  const bool played = playout.Run(why);
  run.cores = (ProcessorSeconds() - cpu0) / (Now() - wall0);
  done = true;
  changer.join();
  run.status = playout.Status();
  run.stolen = StolenShare(ticks0, ReadProcessorTicks());
  if (receive)
    run.received = received.get();
  // The changes count up from 1 in the order they were made.
  for (size_t c = 0; c < changes.size(); ++c) {
    const auto shows = std::find_if(run.sent.begin(), run.sent.end(),
                                    [&](const PlayoutSent& s) { return s.changes >= static_cast<int64_t>(c + 1); });
    if (shows == run.sent.end())
      continue;
    std::vector<double>* delays[] = {&run.applyDelays, &run.takeDelays, &run.watchDelays};
    delays[changes[c].second]->push_back(shows->at - changes[c].first);
  }
  return played;
}

double Largest(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }
double Mean(const std::vector<double>& v) {
  return v.empty() ? -1 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

void Report(benchmark::State& state, const Run& run) {
  std::vector<double> times;
  for (const PlayoutSent& s : run.sent)
    times.push_back(s.at);
  state.counters["load"] = LoadAverage();
  state.counters["sent"] = static_cast<double>(run.status.sent);
  state.counters["expected"] = static_cast<double>(run.expected);
  state.counters["repeated"] = static_cast<double>(run.status.repeated);
  state.counters["late"] = static_cast<double>(run.status.late);
  state.counters["skipped"] = static_cast<double>(run.status.skipped);
  state.counters["sent_within2ms"] = EvenShare(times);
  const std::vector<double> sentErrors = IntervalErrors(times);
  state.counters["sent_off_ms_p50"] = Percentile(sentErrors, 0.5);
  state.counters["sent_off_ms_p99"] = Percentile(sentErrors, 0.99);
  state.counters["sent_off_ms_max"] = Percentile(sentErrors, 1);
  if (!run.received.empty()) {
    state.counters["received"] = static_cast<double>(run.received.size());
    state.counters["received_within2ms"] = EvenShare(run.received);
    const std::vector<double> receivedErrors = IntervalErrors(run.received);
    state.counters["received_off_ms_p50"] = Percentile(receivedErrors, 0.5);
    state.counters["received_off_ms_p99"] = Percentile(receivedErrors, 0.99);
    state.counters["received_off_ms_max"] = Percentile(receivedErrors, 1);
  }
  state.counters["apply_ms_max"] = Largest(run.applyDelays) * 1000;
  state.counters["apply_ms_mean"] = Mean(run.applyDelays) * 1000;
  state.counters["edit_ms_max"] = Largest(run.takeDelays) * 1000;
  state.counters["edit_ms_mean"] = Mean(run.takeDelays) * 1000;
  state.counters["watch_ms_max"] = Largest(run.watchDelays) * 1000;
  state.counters["watch_ms_mean"] = Mean(run.watchDelays) * 1000;
  // What each frame's stages took: drawing its picture (the frames that were drawn) and
  // compressing it, against the period of 33.4 ms.
  std::vector<double> render;
  std::vector<double> encode;
  for (const PlayoutSent& s : run.sent) {
    if (s.render > 0)
      render.push_back(s.render * 1000);
    encode.push_back(s.encode * 1000);
  }
  state.counters["render_ms_mean"] = Mean(render);
  state.counters["render_ms_p99"] = Percentile(render, 0.99);
  state.counters["encode_ms_mean"] = Mean(encode);
  state.counters["encode_ms_p99"] = Percentile(encode, 0.99);
  // The compressor's own delay: from taking a picture to compress to its tick's time.
  std::vector<double> lead;
  for (const PlayoutSent& s : run.sent)
    lead.push_back(s.lead * 1000);
  state.counters["encoder_delay_ms_mean"] = Mean(lead);
  state.counters["encoder_delay_ms_max"] = Percentile(lead, 1);
  state.counters["cores"] = run.cores;
  state.counters["processors"] = static_cast<double>(ProcessorsToRunOn());
  state.counters["stolen"] = run.stolen;
}

BatchShow& SampleShow() {
  static BatchShow* show = LoadMovingSampleShow("/tmp/plotvane-bench-playout");
  return *show;
}

// One play-out for the benchmark's one iteration; false (the benchmark skipped) when it failed.
bool Measure(benchmark::State& state, int width, int height, int seconds, bool receive, Run& run) {
  std::string why;
  if (!PlayOut(SampleShow(), width, height, seconds, 1.0, receive, run, why)) {
    state.SkipWithError(why.c_str());
    return false;
  }
  Report(state, run);
  return true;
}

void BM_PlayoutAt1080(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    if (!Measure(state, 1920, 1080, Seconds("PV_PLAYOUT_SECONDS", 10), true, run))
      return;
  }
}
BENCHMARK(BM_PlayoutAt1080)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlayoutAt486(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    if (!Measure(state, 720, 486, Seconds("PV_PLAYOUT_SECONDS", 10), false, run))
      return;
  }
}
BENCHMARK(BM_PlayoutAt486)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlayoutMemory(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    if (!Measure(state, 1920, 1080, Seconds("PV_PLAYOUT_MEMORY_SECONDS", 20), false, run))
      return;
    if (run.resident.size() >= 2) {
      // After the first quarter everything is allocated that ever will be; what it grows by
      // from there is what a leak would show.
      state.counters["rss_mb_settled"] = run.resident[run.resident.size() / 4];
      state.counters["rss_mb_end"] = run.resident.back();
      state.counters["rss_mb_max"] = Largest(run.resident);
    }
  }
}
BENCHMARK(BM_PlayoutMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
