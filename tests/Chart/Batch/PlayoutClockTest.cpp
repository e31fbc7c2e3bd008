// The play-out's clock when the machine cannot keep up: a compressor or a renderer made slower
// than a frame period. The frames sent keep to the clock: a tick that cannot be made is skipped
// and counted, never sent late, and the stream's time stamps are the ticks the frames went on.
#include "BatchFixture.h"
#include "../LiveReceiver.h"

#include "Chart/Batch/BatchRenderer.h"
#include "Chart/Batch/BatchSupport.h"
#include "Chart/Doc/Show.h"
#include "Chart/Live/Playout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPeriod = 100.0 / 2997;

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// The number after "word " in a status line, -1 when it is not there.
int64_t Count(const std::string& line, const std::string& word) {
  const size_t at = line.find(", " + word + " ");
  return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + word.size() + 3);
}

// What a play-out of about seconds did, ended by Quit from another thread.
struct Played {
  PlayoutStatus status;
  std::string statusLine; // STATUS on the control path, just before the end
  std::vector<PlayoutSent> sent;
  double quitAt = 0;
};

Played PlayFor(const PlayoutOptions& base, double seconds) {
  Played played;
  BatchShow show;
  std::string why;
  if (!AttachBatchRenderer(*show, base.fill.width, base.fill.height, why)) {
    ADD_FAILURE() << why;
    return played;
  }
  PlayoutOptions options = base;
  options.end = 90; // three seconds of frames, each one rendered
  options.loop = true;
  played.sent.reserve(static_cast<size_t>(seconds * 40) + 64);
  options.sent = &played.sent;
  CPlayout playout(*show, options, {});
  if (!playout.Open(why)) {
    ADD_FAILURE() << why;
    return played;
  }
  std::thread ender([&] {
    // From the first frame sent, however long the start took.
    for (int i = 0; i < 3000 && playout.Status().sent == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    played.statusLine = playout.Command("STATUS");
    played.quitAt = Now();
    playout.Quit();
  });
  EXPECT_TRUE(playout.Run(why)) << why;
  ender.join();
  played.status = playout.Status();
  return played;
}

// The clock's start as the frames sent show it: no frame leaves before its tick's time, so the
// earliest of them comes closest.
double ClockStart(const std::vector<PlayoutSent>& sent) {
  double start = 1e300;
  for (const PlayoutSent& s : sent)
    start = std::min(start, s.at - static_cast<double>(s.tick) * kPeriod);
  return start;
}

// The frames kept to the clock: the ticks sent and skipped are those the wall clock counted,
// and the frames left on their ticks' times.
void ExpectOnTheClock(const Played& played) {
  ASSERT_GT(played.sent.size(), 10u);
  const PlayoutStatus& s = played.status;
  EXPECT_EQ(s.sent, static_cast<int64_t>(played.sent.size()));
  const double start = ClockStart(played.sent);
  const double wallTicks = (played.quitAt - start) / kPeriod;
  EXPECT_NEAR(static_cast<double>(s.sent + s.skipped), wallTicks, 3.0);
  std::vector<double> behind;
  for (size_t i = 0; i < played.sent.size(); ++i) {
    behind.push_back(played.sent[i].at - start - static_cast<double>(played.sent[i].tick) * kPeriod);
    if (i > 0) {
      EXPECT_GT(played.sent[i].tick, played.sent[i - 1].tick) << "one frame a tick at most";
    }
  }
  std::nth_element(behind.begin(), behind.begin() + static_cast<long>(behind.size() / 2), behind.end());
  EXPECT_LT(behind[behind.size() / 2], kPeriod) << "the frames fall behind the clock";
  // STATUS says the same counts, skipped among them.
  EXPECT_EQ(played.statusLine.rfind("OK on air ", 0), 0u) << played.statusLine;
  EXPECT_GE(Count(played.statusLine, "skipped"), 0) << played.statusLine;
  EXPECT_LE(Count(played.statusLine, "skipped"), s.skipped) << played.statusLine;
  EXPECT_LE(Count(played.statusLine, "sent"), s.sent) << played.statusLine;
}

class PlayoutClock : public BatchFolderTest {
protected:
  PlayoutOptions Options(int port) const {
    PlayoutOptions options;
    options.fill.address = "udp://127.0.0.1:" + std::to_string(port);
    options.fill.codec = FindLiveCodec(LiveContainer::kTransportStream, "avc1");
    options.fill.width = 160;
    options.fill.height = 120;
    options.fill.rate = MovieRate{2997};
    return options;
  }
};

} // namespace

TEST_F(PlayoutClock, ACompressorSlowerThanAPeriodSkipsTicksAndTheStreamsTimeStampsAreTheTicksSent) {
  const int port = FreePort(SOCK_DGRAM);
  auto received = std::async(std::launch::async, [port] {
    return Capture("ffprobe -v error -i 'udp://127.0.0.1:" + std::to_string(port) +
                   "?timeout=5000000' -show_entries packet=pts -of csv=p=0");
  });
  WaitUntilBound(port);
  PlayoutOptions options = Options(port);
  // Two frames of every three take 2.3 periods to compress, each too long for its tick even
  // when compressed two periods ahead, so the time stamps they go out with are not the ones they
  // were compressed with.
  int compressed = 0;
  options.beforeEncode = [&compressed] {
    if (compressed++ % 3 != 2)
      std::this_thread::sleep_for(std::chrono::duration<double>(2.3 * kPeriod));
  };
  const Played played = PlayFor(options, 2.5);
  ExpectOnTheClock(played);
  const PlayoutStatus& s = played.status;
  EXPECT_GE(s.skipped, (s.sent + s.skipped) / 4) << PlayoutStatusLine(s);
  EXPECT_GT(Count(played.statusLine, "skipped"), 0) << played.statusLine;

  // The receiver's time stamps, in ticks from its first frame, are the ticks the frames were
  // sent on; it may have joined a few frames late.
  std::vector<int64_t> ticks;
  std::istringstream lines(received.get());
  std::vector<int64_t> pts;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line != "N/A")
      pts.push_back(std::atoll(line.c_str()));
  ASSERT_GT(pts.size(), played.sent.size() / 2) << "received " << pts.size() << " of " << played.sent.size();
  for (const int64_t p : pts)
    ticks.push_back(std::llround(static_cast<double>(p - pts.front()) / (90000 * kPeriod)));
  bool matched = false;
  for (size_t j = 0; j + ticks.size() <= played.sent.size() && !matched; ++j) {
    matched = true;
    for (size_t i = 0; i < ticks.size() && matched; ++i)
      matched = played.sent[j + i].tick - played.sent[j].tick == ticks[i];
  }
  EXPECT_TRUE(matched) << "the received time stamps are not the ticks sent on";
}

TEST_F(PlayoutClock, ARendererSlowerThanAPeriodRepeatsTheFrameOnAirOnEveryTick) {
  PlayoutOptions options = Options(FreePort(SOCK_DGRAM)); // nobody listens: UDP does not mind
  // Each picture takes 5 periods to render: even with two renderers at it, most ticks repeat
  // the one on air.
  options.beforeRender = [] { std::this_thread::sleep_for(std::chrono::duration<double>(5 * kPeriod)); };
  const Played played = PlayFor(options, 2.5);
  ExpectOnTheClock(played);
  const PlayoutStatus& s = played.status;
  EXPECT_GE(s.repeated, s.sent / 2) << PlayoutStatusLine(s);
  EXPECT_LT(s.skipped, s.sent / 2) << "a repeat is sent on its tick, not skipped: " << PlayoutStatusLine(s);
}

TEST_F(PlayoutClock, PicturesFinishedOutOfTurnNeverSendTheProgrammeBackwards) {
  PlayoutOptions options = Options(FreePort(SOCK_DGRAM));
  // Every other picture takes 2.5 periods to draw, so with two renderers at it the picture for
  // a tick is often finished after the one for the tick after it.
  std::atomic<int> drawn{0};
  options.beforeRender = [&drawn] {
    if (drawn++ % 2 == 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(2.5 * kPeriod));
  };
  const Played played = PlayFor(options, 2.0); // within the 90 frames of the programme
  ExpectOnTheClock(played);
  for (size_t i = 1; i < played.sent.size(); ++i)
    ASSERT_GE(played.sent[i].frame, played.sent[i - 1].frame) << "tick " << played.sent[i].tick;
  EXPECT_GT(played.sent.back().frame, played.sent.front().frame + 20) << "the programme stood still";
}

TEST_F(PlayoutClock, AProgrammeThatEndsSendsItsLastFrameThoughEveryPictureIsSlow) {
  // Drawn by the show's own renderer and by the play-out's two.
  for (const int renderers : {0, 2}) {
    SCOPED_TRACE(renderers);
    BatchShow show;
    PlayoutOptions options = Options(FreePort(SOCK_DGRAM));
    options.renderers = renderers;
    std::string why;
    ASSERT_TRUE(AttachBatchRenderer(*show, options.fill.width, options.fill.height, why)) << why;
    options.end = 10; // frames 0 to 9, then the play-out ends by itself
    options.beforeRender = [] { std::this_thread::sleep_for(std::chrono::duration<double>(2.5 * kPeriod)); };
    std::vector<PlayoutSent> sent;
    sent.reserve(1000);
    options.sent = &sent;
    CPlayout playout(*show, options, {});
    ASSERT_TRUE(playout.Open(why)) << why;
    // Should it never end, it is ended after half a minute and the test fails on its frames.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (!ended.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
        playout.Quit();
    });
    EXPECT_TRUE(playout.Run(why)) << why;
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    ended.notify_all();
    watchdog.join();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().frame, 9) << "the programme's last frame went out before the end";
    for (size_t i = 1; i < sent.size(); ++i)
      EXPECT_GE(sent[i].frame, sent[i - 1].frame);
  }
}

TEST_F(PlayoutClock, ACompressorNowAndThenSlowerThanAPeriodStillSendsOnEveryTick) {
  PlayoutOptions options = Options(FreePort(SOCK_DGRAM));
  // Every fourth frame takes 1.3 periods to compress, the others next to nothing. Compressed
  // more than that ahead of its tick once the first slow one has been seen, each leaves on a
  // tick of its own; a compressor that sent each frame before taking the next would skip a tick
  // for every slow one.
  int compressed = 0;
  options.beforeEncode = [&compressed] {
    if (compressed++ % 4 == 3)
      std::this_thread::sleep_for(std::chrono::duration<double>(1.3 * kPeriod));
  };
  const Played played = PlayFor(options, 2.5);
  ExpectOnTheClock(played);
  const PlayoutStatus& s = played.status;
  EXPECT_LT(s.skipped, (s.sent + s.skipped) / 10) << PlayoutStatusLine(s);
}

TEST_F(PlayoutClock, AnEncodersSlowFirstFramesSkipNoTick) {
  PlayoutOptions options = Options(FreePort(SOCK_DGRAM));
  // As x264's first two frames at 1920x1080: 1.8 periods each, the rest next to nothing. A clock
  // started before the first frame was compressed would have to skip the ticks those took.
  int compressed = 0;
  options.beforeEncode = [&compressed] {
    if (compressed++ < 2)
      std::this_thread::sleep_for(std::chrono::duration<double>(1.8 * kPeriod));
  };
  const Played played = PlayFor(options, 1.0);
  ExpectOnTheClock(played);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(played.sent[i].tick, static_cast<int64_t>(i)) << "frame " << i << " left on another tick";
}
