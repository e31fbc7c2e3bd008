#include "Common/Movie/MoviePass.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Renders by remembering the frame; writes record the frame the image holds.
struct RecordingSteps : CMoviePassSteps {
  int image = -1;
  std::vector<int> rendered;
  std::vector<int> written;
  int cancelAtRender = -1;    // Esc after rendering the nth frame of the loop (from 0)
  int keyInHoldAfter = -1;    // a key after this many hold frames
  long failWriteAt = -1;      // the nth write fails
  int failRenderOf = -99999;
  int holdPolls = 0;

  bool RenderFrame(int frame) override {
    if (frame == failRenderOf)
      return false;
    image = frame;
    rendered.push_back(frame);
    return true;
  }
  bool WriteFrame() override {
    if (static_cast<long>(written.size()) == failWriteAt)
      return false;
    written.push_back(image);
    return true;
  }
  bool CancelRequested(bool inHold) override {
    if (inHold)
      return keyInHoldAfter >= 0 && holdPolls++ == keyInHoldAfter;
    return static_cast<int>(rendered.size()) - 1 == cancelAtRender;
  }
};

std::vector<int> Range(int first, int last, int step = 1) {
  std::vector<int> frames;
  for (int f = first; step > 0 ? f <= last : f >= last; f += step)
    frames.push_back(f);
  return frames;
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

} // namespace

TEST(MoviePass, FramesWrittenByOnePass) {
  const struct {
    int from, to, hold;
    std::vector<int> frames;
    int lastFrame;
  } cases[] = {
    {0, 90, 0, Range(0, 89), 90},
    {90, 0, 0, Range(90, 1, -1), 0},
    {0, 30, 15, Concat({std::vector<int>(15, 0), Range(0, 29), std::vector<int>(15, 29)}), 30},
    {30, 0, 2, Concat({{30, 30}, Range(30, 1, -1), {1, 1}}), 0},
    {12, 12, 4, {12, 12, 12, 12}, 12}, // no frame loop and no head hold: the tail hold alone
    {12, 12, 0, {}, 12},
  };
  for (const auto& c : cases) {
    RecordingSteps steps;
    const MoviePassResult result = RunMoviePass(c.from, c.to, c.hold, steps);
    EXPECT_EQ(steps.written, c.frames) << c.from << " to " << c.to << " hold " << c.hold;
    EXPECT_EQ(result.framesWritten, static_cast<long>(c.frames.size()));
    EXPECT_EQ(result.lastFrame, c.lastFrame);
    EXPECT_FALSE(result.failed);
    EXPECT_FALSE(result.cancelled);
  }
}

TEST(MoviePass, ForwardThenReversedPassRepeatsNoTurningFrame) {
  RecordingSteps steps;
  RunMoviePass(0, 3, 0, steps);
  RunMoviePass(3, 0, 0, steps);
  EXPECT_EQ(steps.written, (std::vector<int>{0, 1, 2, 3, 2, 1}));
}

TEST(MoviePass, AnnouncedFrameCount) {
  const struct {
    int start, end, hold;
    bool reverse;
    long count;
  } cases[] = {{0, 90, 0, false, 90}, {0, 90, 0, true, 180}, {0, 30, 15, false, 60},
               {30, 0, 5, false, 40}, {7, 7, 3, false, 6},   {7, 7, 0, true, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(MovieFrameCount(c.start, c.end, c.hold, c.reverse), c.count);
}

TEST(MoviePass, EscEndsTheLoopButTheTailHoldStillCopiesTheLastFrameRendered) {
  RecordingSteps steps;
  steps.cancelAtRender = 3; // Esc noticed after rendering frame 3
  const MoviePassResult result = RunMoviePass(0, 10, 2, steps);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(steps.written, (std::vector<int>{0, 0, 0, 1, 2, 3, 3}));
  EXPECT_EQ(result.lastFrame, 3);
}

TEST(MoviePass, AKeyEndsOnlyTheHoldItFallsIn) {
  RecordingSteps steps;
  steps.keyInHoldAfter = 1; // the head hold stops after one copy
  const MoviePassResult result = RunMoviePass(0, 3, 4, steps);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(steps.written, (std::vector<int>{0, 0, 1, 2, 2, 2, 2, 2}));
}

TEST(MoviePass, AFailedWriteOrRenderEndsThePassAndNamesTheFrame) {
  {
    RecordingSteps steps;
    steps.failWriteAt = 5; // hold 2 + frames 0, 1, 2: the write of frame 3 fails
    const MoviePassResult result = RunMoviePass(0, 10, 2, steps);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.renderFailed);
    EXPECT_EQ(result.failedFrame, 3);
    EXPECT_EQ(result.failedIndex, 5);
    EXPECT_EQ(steps.written, (std::vector<int>{0, 0, 0, 1, 2})) << "no tail hold after a failure";
  }
  {
    RecordingSteps steps;
    steps.failWriteAt = 1; // in the head hold
    const MoviePassResult result = RunMoviePass(4, 0, 3, steps);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.failedFrame, 4);
    EXPECT_EQ(result.failedIndex, 1);
  }
  {
    RecordingSteps steps;
    steps.failRenderOf = 2;
    const MoviePassResult result = RunMoviePass(0, 5, 0, steps);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.renderFailed);
    EXPECT_EQ(result.failedFrame, 2);
    EXPECT_EQ(steps.written, (std::vector<int>{0, 1}));
  }
}

TEST(MoviePass, RendersTheFramesMoviePassRendersSays) {
  // The renderers working ahead make exactly these frames, so they must be the pass's own.
  struct Case {
    int from, to, hold;
  };
  for (const Case& c : {Case{0, 5, 0}, Case{0, 5, 3}, Case{30, 20, 2}, Case{7, 7, 4}, Case{7, 7, 0}}) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " hold " << c.hold);
    RecordingSteps steps;
    RunMoviePass(c.from, c.to, c.hold, steps);
    int first = 0;
    int count = 0;
    int step = 0;
    MoviePassRenders(c.from, c.to, c.hold, first, count, step);
    std::vector<int> expected;
    for (int i = 0; i < count; ++i)
      expected.push_back(first + i * step);
    EXPECT_EQ(steps.rendered, expected);
  }
}
