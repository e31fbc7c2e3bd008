// The play-out's clock: one thread takes each tick's picture ahead of its time and compresses it,
// the other only sleeps until each tick's time and sends what was compressed for it.
#include "Playout.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

using Clock = std::chrono::steady_clock;

namespace {

// Periods from the first frame's compressing to tick 0's time.
constexpr int kClockStartLead = 3;
// The frames an encoder takes to settle down.
constexpr int kEncoderWarmUp = 2;

// The sender sleeps most of each period and then has a frame to write at once: at real-time
// priority, where the system allows it (root, or an rtprio limit), it is not kept waiting behind
// the renderers' threads when every processor is busy. Elsewhere it stays as it is.
void RaiseToRealTime() {
  sched_param param{};
  param.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO));
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// How long before a tick's time the sender stops sleeping and watches the clock instead. A
// processor that sleeps can take a few milliseconds to run the thread again once its time has
// come, in a virtual machine most of all; one kept busy is there at once.
constexpr auto kWakeEarly = std::chrono::microseconds(3000);

// Sleeps until when on the monotonic clock steady_clock reads: most of the way, then the last
// kWakeEarly watching the clock.
void SleepUntil(Clock::time_point when) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>((when - kWakeEarly).time_since_epoch()).count();
  timespec at{};
  at.tv_sec = static_cast<time_t>(since / 1000000000);
  at.tv_nsec = static_cast<long>(since % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
  while (Clock::now() < when) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

} // namespace

int64_t CPlayout::Makeable(int64_t tick, Clock::time_point when) const {
  const auto behind = when - kPlayoutLateBy - DueAt(tick);
  if (behind <= Clock::duration::zero())
    return tick;
  return tick + (behind.count() + period_.count() - 1) / period_.count();
}

void CPlayout::SendFailed(const std::string& why) {
  sendFailed_ = true;
  sendWhy_ = why;
  wake_.notify_all();
}

void CPlayout::EndAtStopAfter() {
  status_.skipped += std::max<int64_t>(0, options_.stopAfter - (sentTick_ + 1));
  quit_ = true;
  wake_.notify_all();
}

void CPlayout::CompressLoop() {
  const double period = std::chrono::duration<double>(period_).count();
  CDib onAir(16, 16, 24);
  CDib keyOnAir(16, 16, 24);
  bool first = true;
  int frame = 0; // what the picture on air shows
  int64_t changes = 0;
  bool last = false;
  double encodeSeconds = 0; // on average lately
  int encoded = 0;
  double encodePeak = 0;
  int64_t goesOn = -1; // the tick the frame compressed last goes on
  for (int64_t tick = 0;; ++tick) {
    std::unique_ptr<Compressed> batch;
    Clock::time_point taken;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The picture is taken and compressed at least a period ahead, so the compressor's time
      // never makes a frame leave late; a quarter more than the longest a frame lately took to
      // compress, up to two periods, while that was most of a period, so one that takes a little
      // longer still leaves on its tick and a change shows no later than it must.
      // The first picture is compressed at once: the clock starts from it.
      const auto lead = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(std::clamp(1.25 * encodePeak, period, 2 * period)));
      takeLead_ = lead;
      if (!first)
        wake_.wait_until(lock, DueAt(tick) - lead, [&] { return quit_; });
      if (quit_)
        return;
      // Held up past a tick's time (the last frame's compressing, or this thread waiting for a
      // processor), or sent later than its own: the ticks gone by are skipped, and a frame
      // compressed now goes on the first tick it can still make.
      taken = Clock::now();
      const auto compressing = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(encodeSeconds));
      if (!first)
        tick = std::max({Makeable(tick, taken + compressing), sentTick_ + 1, goesOn + 1});
      if (options_.stopAfter >= 0 && tick >= options_.stopAfter) {
        compressEnded_ = true;
        wake_.notify_all();
        return;
      }
      if (spareCompressed_.empty()) {
        batch = std::make_unique<Compressed>();
      } else {
        batch = std::move(spareCompressed_.back());
        spareCompressed_.pop_back();
      }
      double render = 0;
      const bool fresh = TakeReady(tick, onAir, keyOnAir, frame, changes, render, last);
      batch->tick = tick;
      batch->frame = frame;
      batch->changes = changes;
      batch->last = last;
      batch->render = render;
      if (!fresh && !first)
        ++status_.repeated;
      first = false;
      nextTick_ = tick + 1;
    }
    wake_.notify_all();
    std::string why;
    const auto encodeStart = Clock::now();
    if (options_.beforeEncode)
      options_.beforeEncode();
    bool made = fill_.Encode(onAir, tick, batch->fill, why);
    if (made && key_.IsOpen())
      made = key_.Encode(keyOnAir, tick, batch->key, why);
    const Clock::time_point compressed = Clock::now();
    batch->encode = std::chrono::duration<double>(compressed - encodeStart).count();
    if (tick == 0 && goesOn < 0) {
      // Tick 0 leaves kClockStartLead after its frame was compressed. An encoder's first frames
      // take longest (the next one here took twice a period); in that time the next picture is
      // taken and compressed as early as ever, so the start skips no tick.
      std::lock_guard<std::mutex> lock(mutex_);
      start_ = compressed + kClockStartLead * period_;
      clockStarted_ = true;
    }
    // Compressed too late for its own tick, it goes on a later one, and the frames after it
    // are taken for the ticks after that, not one tick behind from then on.
    goesOn = Makeable(tick, compressed);
    batch->taken = taken;
    // An encoder's first frames take longest (x264's first two twice a period at 1080 lines,
    // the next ones a third of that): they set how far ahead pictures are taken, but not the
    // guess of how long the next frame will take, which would skip ticks the next could make.
    if (++encoded > kEncoderWarmUp)
      encodeSeconds = encodeSeconds > 0 ? 0.75 * encodeSeconds + 0.25 * batch->encode : batch->encode;
    // The longest lately, forgotten over a second or so.
    encodePeak = std::max(batch->encode, encodePeak * 0.97);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!made) {
      SendFailed(why);
      return;
    }
    compressed_.push_back(std::move(batch));
    wake_.notify_all();
    if (compressed_.back()->last)
      return; // the programme's end
  }
}

void CPlayout::PaceLoop() {
  RaiseToRealTime();
  for (;;) {
    std::unique_ptr<Compressed> batch;
    int64_t tick = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || !compressed_.empty() || compressEnded_; });
      if (quit_)
        return;
      if (compressed_.empty()) { // the compressor stopped at stopAfter
        EndAtStopAfter();
        return;
      }
      batch = std::move(compressed_.front());
      compressed_.pop_front();
      // On its own tick, or when that has gone by, on the first one to come.
      tick = Makeable(std::max(batch->tick, sentTick_ + 1), Clock::now());
      if (options_.stopAfter >= 0 && tick >= options_.stopAfter) {
        EndAtStopAfter();
        return;
      }
    }
    // This thread does nothing else, so the frame leaves at its time whenever it was compressed
    // in time.
    SleepUntil(DueAt(tick));
    std::string why;
    bool sent = fill_.WriteAt(batch->fill, tick, why);
    if (sent && key_.IsOpen())
      sent = key_.WriteAt(batch->key, tick, why);
    const Clock::time_point left = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sent) {
      SendFailed(why);
      return;
    }
    status_.skipped += tick - (sentTick_ + 1);
    sentTick_ = tick;
    ++status_.sent;
    status_.frameOnAir = batch->frame;
    if (left - DueAt(tick) > kPlayoutLateBy)
      ++status_.late;
    if (options_.sent)
      options_.sent->push_back({std::chrono::duration<double>(left.time_since_epoch()).count(), tick, batch->frame,
                                batch->changes, batch->render, batch->encode,
                                std::chrono::duration<double>(DueAt(tick) - batch->taken).count()});
    const bool enough = options_.stopAfter >= 0 && tick + 1 >= options_.stopAfter;
    if (batch->last || enough || quit_) {
      quit_ = true;
      wake_.notify_all();
      return;
    }
    spareCompressed_.push_back(std::move(batch));
  }
}
