#include "Common/Workers/FramePipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Paints the frame number into a small image, taking a time that varies from frame to frame so
// the workers finish out of order.
class NumberWorker : public CFrameWorker {
public:
  NumberWorker(int index, std::atomic<int>& rendering, std::atomic<int>& mostAtOnce, int failFrame)
    : index_(index), rendering_(rendering), mostAtOnce_(mostAtOnce), failFrame_(failFrame) {}
  bool Render(int frame, int, CDib& image) override {
    const int now = ++rendering_;
    for (int seen = mostAtOnce_.load(); now > seen && !mostAtOnce_.compare_exchange_weak(seen, now);) {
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
  Pipeline(int workers, int failFrame = -99999, int unableWorker = -1)
    : pipeline(workers, [this, failFrame, unableWorker](int index) -> std::unique_ptr<CFrameWorker> {
        if (index == unableWorker)
          return nullptr;
        return std::make_unique<NumberWorker>(index, rendering, mostAtOnce, failFrame);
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
  Pipeline p(4);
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
