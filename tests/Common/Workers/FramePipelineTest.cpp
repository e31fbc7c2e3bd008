#include "Common/Workers/FramePipeline.h"
#include "Common/Workers/ThreadStart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Paints the frame number into a small image, taking a time that varies from frame to frame so
// the workers finish out of order. With meet, the renders of frames 0 and 1 wait (up to ten
// seconds) until two renders run at once, so whether the pipeline lets them does not depend on
// how the threads happen to be scheduled.
class NumberWorker : public CFrameWorker {
public:
  NumberWorker(int index, std::atomic<int>& rendering, std::atomic<int>& mostAtOnce, int failFrame, bool meet)
    : index_(index), rendering_(rendering), mostAtOnce_(mostAtOnce), failFrame_(failFrame), meet_(meet) {}
  bool Render(int frame, int, CDib& image) override {
    const int now = ++rendering_;
    for (int seen = mostAtOnce_.load(); now > seen && !mostAtOnce_.compare_exchange_weak(seen, now);) {
    }
    if (meet_ && frame < 2) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (mostAtOnce_.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 * ((frame * 7 + index_ * 3) % 5)));
    --rendering_;
    if (frame == failFrame_) {
      failure_ = "frame " + std::to_string(frame) + " is cursed";
      return false;
    }
    if (!image.Create(8, 4, 24))
      return false;
    std::memcpy(image.Pixels(), &frame, sizeof frame);
    return true;
  }

  std::string FailureReason() const override { return failure_; }

private:
  std::string failure_;
  int index_;
  std::atomic<int>& rendering_;
  std::atomic<int>& mostAtOnce_;
  int failFrame_;
  bool meet_;
};

int FrameIn(const CDib& image) {
  int frame = 0;
  std::memcpy(&frame, image.Pixels(), sizeof frame);
  return frame;
}

struct Pipeline {
  std::atomic<int> rendering{0};
  std::atomic<int> mostAtOnce{0};
  CFramePipeline pipeline;
  Pipeline(int workers, int failFrame = -99999, int unableWorker = -1, bool meet = false)
    : pipeline(workers, [this, failFrame, unableWorker, meet](int index) -> std::unique_ptr<CFrameWorker> {
        if (index == unableWorker)
          return nullptr;
        return std::make_unique<NumberWorker>(index, rendering, mostAtOnce, failFrame, meet);
      }) {}
};

} // namespace

TEST(FramePipeline, HandsFramesOverInOrderWhateverOrderTheyFinishIn) {
  struct Case {
    int workers, first, count, step;
  };
  for (const Case& c : {Case{1, 0, 20, 1}, Case{3, 5, 40, 1}, Case{8, 90, 60, -1}, Case{4, 7, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers from " << c.first << " step " << c.step);
    Pipeline p(c.workers);
    ASSERT_EQ(p.pipeline.Workers(), c.workers);
    p.pipeline.Begin(c.first, c.count, c.step);
    CDib image(8, 4, 24);
    for (int i = 0; i < c.count; ++i) {
      int frame = -1;
      ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
      EXPECT_EQ(frame, c.first + i * c.step);
      EXPECT_EQ(FrameIn(image), frame);
    }
    int frame = -1;
    EXPECT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kEnded);
    EXPECT_LE(p.pipeline.PeakFramesInFlight(), c.workers + 2);
  }
}

TEST(FramePipeline, ASlowWriterKeepsAtMostWorkersPlusTwoFramesInFlight) {
  Pipeline p(4, -99999, -1, true);
  p.pipeline.Begin(0, 30, 1);
  CDib image(8, 4, 24);
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int frame = -1;
    ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
    ASSERT_EQ(FrameIn(image), i);
  }
  // The workers ran ahead as far as they may, and no further.
  EXPECT_EQ(p.pipeline.PeakFramesInFlight(), 4 + 2);
  EXPECT_GE(p.mostAtOnce.load(), 2);
}

TEST(FramePipeline, AFailedFrameComesInItsPlaceAfterTheFramesBeforeIt) {
  Pipeline p(3, 12);
  p.pipeline.Begin(0, 40, 1);
  CDib image(8, 4, 24);
  int frame = -1;
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
    EXPECT_EQ(FrameIn(image), i);
  }
  std::string why;
  ASSERT_EQ(p.pipeline.Next(image, frame, &why), CFramePipeline::Take::kFailed);
  EXPECT_EQ(frame, 12);
  EXPECT_EQ(why, "frame 12 is cursed") << "the worker's reason comes with its frame";
  // The image still holds the last good frame; the rest is thrown away.
  EXPECT_EQ(FrameIn(image), 11);
  p.pipeline.Abandon();
  EXPECT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kEnded);
  EXPECT_EQ(p.rendering.load(), 0);
}

TEST(FramePipeline, AnAbandonedSequenceLeavesNoFrameForTheNext) {
  // A cancelled or finished pass, then the reversed pass: only the new pass's frames come.
  Pipeline p(4);
  CDib image(8, 4, 24);
  int frame = -1;
  p.pipeline.Begin(0, 100, 1);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
  p.pipeline.Abandon();
  EXPECT_EQ(p.rendering.load(), 0);
  p.pipeline.Begin(50, 10, -1);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
    EXPECT_EQ(FrameIn(image), 50 - i);
  }
  // Begin without Abandon drops the rest just the same.
  p.pipeline.Begin(0, 50, 1);
  ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
  p.pipeline.Begin(200, 3, 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
    EXPECT_EQ(FrameIn(image), 200 + i);
  }
}

TEST(FramePipeline, WorkersThatCannotStartAreLeftOut) {
  {
    Pipeline p(3, -99999, 1);
    EXPECT_EQ(p.pipeline.Workers(), 2);
    p.pipeline.Begin(0, 20, 1);
    CDib image(8, 4, 24);
    int frame = -1;
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(p.pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
      EXPECT_EQ(FrameIn(image), i);
    }
  }
  Pipeline none(1, -99999, 0);
  EXPECT_EQ(none.pipeline.Workers(), 0);
  none.pipeline.Begin(0, 5, 1);
  CDib image(8, 4, 24);
  int frame = -1;
  EXPECT_EQ(none.pipeline.Next(image, frame), CFramePipeline::Take::kEnded);
}

TEST(FramePipeline, EndsWhileFramesAreStillBeingRendered) {
  // Cancelling mid-movie: the destructor waits for the renders in progress and returns. It runs
  // on a thread of its own with a bound, so a destructor that hangs fails here by itself.
  auto p = std::make_unique<Pipeline>(6);
  p->pipeline.Begin(0, 1000, 1);
  CDib image(8, 4, 24);
  int frame = -1;
  ASSERT_EQ(p->pipeline.Next(image, frame), CFramePipeline::Take::kFrame);
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> done = ended->get_future();
  std::thread closer([pipeline = std::move(p), ended]() mutable {
    pipeline.reset();
    ended->set_value();
  });
  const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (returned)
    closer.join();
  else
    closer.detach(); // it owns the pipeline and the promise, so nothing here is left dangling
  EXPECT_TRUE(returned) << "the destructor did not return within 10 s";
}

namespace {

// Set once the faulty worker has failed, so the others leave it frames to fail on.
struct Faulted {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  void Set() {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return done; });
  }
};

// A worker that ends on the first frame from frame on that it is given (or on that frame alone),
// as a crashed renderer does, or is stuck on it until it is interrupted (a stopped renderer). A worker without a fault
// paints the frame number; with held, frames from frame on wait until the faulty one failed.
class FaultyWorker : public CFrameWorker {
public:
  enum class Fault { kNone, kEnds, kEndsOnThatFrame, kSticks };
  FaultyWorker(Fault fault, int frame, std::shared_ptr<Faulted> held)
    : fault_(fault), frame_(frame), held_(std::move(held)) {}
  bool Render(int frame, int, CDib& image) override {
    if ((fault_ == Fault::kEnds && frame >= frame_) || (fault_ == Fault::kEndsOnThatFrame && frame == frame_))
      return End();
    if (fault_ == Fault::kSticks && frame >= frame_) {
      std::unique_lock<std::mutex> lock(mutex_);
      interrupted_.wait(lock, [&] { return interrupt_; });
      return End();
    }
    if (held_ && frame >= frame_)
      held_->Wait();
    if (!image.Create(8, 4, 24))
      return false;
    std::memcpy(image.Pixels(), &frame, sizeof frame);
    return true;
  }
  std::string FailureReason() const override { return failure_; }
  bool Ended() const override { return ended_; }
  void Interrupt() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    interrupt_ = true;
    interrupted_.notify_all();
  }

private:
  bool End() {
    ended_ = true;
    failure_ = "ended (killed by signal 9)";
    if (held_)
      held_->Set();
    return false;
  }
  Fault fault_;
  int frame_;
  std::shared_ptr<Faulted> held_;
  bool ended_ = false;
  std::string failure_;
  std::mutex mutex_;
  std::condition_variable interrupted_;
  bool interrupt_ = false;
};

// workers workers, worker w with faults[w] (none past the list's end) from frame on; with hold,
// the others make no frame from frame on before a faulty one failed.
std::unique_ptr<CFramePipeline> FaultyPipeline(int workers, std::vector<FaultyWorker::Fault> faults, int frame,
                                               bool hold = false) {
  auto held = hold ? std::make_shared<Faulted>() : nullptr;
  return std::make_unique<CFramePipeline>(workers, [=](int index) -> std::unique_ptr<CFrameWorker> {
    const auto at = static_cast<size_t>(index);
    return std::make_unique<FaultyWorker>(at < faults.size() ? faults[at] : FaultyWorker::Fault::kNone, frame, held);
  });
}

// Takes the sequence's frames until one is not a frame; what came, and how it ended.
struct Taken {
  std::vector<int> frames;
  CFramePipeline::Take last = CFramePipeline::Take::kFrame;
  std::string why;
};
Taken TakeAll(CFramePipeline& pipeline, const std::function<bool()>& cancel = {}) {
  Taken taken;
  CDib image(8, 4, 24);
  int frame = -1;
  while ((taken.last = pipeline.Next(image, frame, &taken.why, cancel)) == CFramePipeline::Take::kFrame) {
    EXPECT_EQ(FrameIn(image), frame);
    taken.frames.push_back(frame);
  }
  return taken;
}

std::vector<int> Frames(int first, int count) {
  std::vector<int> frames;
  for (int i = 0; i < count; ++i)
    frames.push_back(first + i);
  return frames;
}

} // namespace

TEST(FramePipeline, AWorkerThatEndsLeavesAndItsFrameIsMadeByAnother) {
  using Fault = FaultyWorker::Fault;
  // One crashed on frame 10; one stuck on frame 5 until the stall limit ends it.
  for (Fault fault : {Fault::kEnds, Fault::kSticks}) {
    SCOPED_TRACE(fault == Fault::kEnds ? "ends" : "sticks");
    auto pipeline = FaultyPipeline(3, {Fault::kNone, fault}, fault == Fault::kEnds ? 10 : 5, true);
    pipeline->SetStallLimit(StallLimit{20, std::chrono::milliseconds(300)});
    pipeline->Begin(0, 40, 1);
    const Taken taken = TakeAll(*pipeline);
    EXPECT_EQ(taken.last, CFramePipeline::Take::kEnded);
    EXPECT_EQ(taken.frames, Frames(0, 40)) << "every frame, in order";
    EXPECT_EQ(pipeline->Workers(), 2);
    const std::vector<std::string> endings = pipeline->Endings();
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].find(fault == Fault::kEnds ? "renderer 2 ended (killed by signal 9)" : "renderer 2 was ended after "),
              0u)
        << endings[0];
    // The next sequence goes to the workers left.
    pipeline->Begin(100, 10, 1);
    EXPECT_EQ(TakeAll(*pipeline).frames, Frames(100, 10));
  }
}

TEST(FramePipeline, AFrameThatEndsTwoWorkersFailsAndNobodyWaitsForWorkersGone) {
  using Fault = FaultyWorker::Fault;
  // Whichever takes frame 7 ends, and so does the one it goes to next.
  auto pipeline = FaultyPipeline(2, {Fault::kEndsOnThatFrame, Fault::kEndsOnThatFrame}, 7);
  pipeline->Begin(0, 20, 1);
  Taken taken = TakeAll(*pipeline);
  EXPECT_EQ(taken.frames, Frames(0, 7));
  ASSERT_EQ(taken.last, CFramePipeline::Take::kFailed);
  EXPECT_NE(taken.why.find("ended (killed by signal 9); then renderer "), std::string::npos) << taken.why;
  EXPECT_EQ(pipeline->Workers(), 0);

  // Every worker gone: the writer is told at once that no frame will come.
  auto alone = FaultyPipeline(1, {Fault::kEnds}, 3);
  alone->Begin(0, 20, 1);
  taken = TakeAll(*alone);
  EXPECT_EQ(taken.last, CFramePipeline::Take::kEnded);
  EXPECT_EQ(taken.frames, Frames(0, 3));
  EXPECT_EQ(alone->Workers(), 0);
  EXPECT_EQ(alone->Endings().size(), 1u);
}

TEST(FramePipeline, ACancelEndsTheWaitForAStuckWorkerAndAbandonInterruptsIt) {
  using Fault = FaultyWorker::Fault;
  // The stall limit is far off: only the cancel and the abandon end this.
  auto pipeline = FaultyPipeline(2, {Fault::kSticks}, 4, true);
  pipeline->Begin(0, 20, 1);
  int asked = 0;
  const Taken taken = TakeAll(*pipeline, [&] { return ++asked >= 3; });
  EXPECT_EQ(taken.last, CFramePipeline::Take::kCancelled);
  EXPECT_EQ(taken.frames, Frames(0, 4));
  EXPECT_EQ(asked, 3);
  pipeline->Abandon();
  EXPECT_EQ(pipeline->Workers(), 1);
  pipeline->Begin(50, 5, 1);
  EXPECT_EQ(TakeAll(*pipeline).frames, Frames(50, 5));
}

TEST(FramePipeline, ThreadsTheSystemCannotGiveMeanFewerWorkersOrNone) {
  for (int left : {2, 0}) {
    SCOPED_TRACE(std::to_string(left) + " threads to be had");
    SetThreadStartsLeftForTests(left);
    auto pipeline = FaultyPipeline(4, {}, 0);
    SetThreadStartsLeftForTests(-1);
    EXPECT_EQ(pipeline->Workers(), left);
    EXPECT_TRUE(pipeline->ShortOfThreads());
    pipeline->Begin(0, 12, 1);
    const Taken taken = TakeAll(*pipeline);
    EXPECT_EQ(taken.last, CFramePipeline::Take::kEnded);
    EXPECT_EQ(taken.frames, left > 0 ? Frames(0, 12) : std::vector<int>{});
  }
  EXPECT_FALSE(FaultyPipeline(2, {}, 0)->ShortOfThreads());
}
