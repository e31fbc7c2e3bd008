#include "MoviePass.h"

#include <algorithm>
#include <cstdlib>

long MovieFrameCount(int start, int end, int hold, bool reverse) {
  const long pass = std::labs(static_cast<long>(end) - start) + 2L * hold;
  return reverse ? 2 * pass : pass;
}

long MoviePassWrites(int from, int to, int hold) {
  const long n = std::labs(static_cast<long>(to) - from);
  return n == 0 ? hold : n + 2L * hold;
}

long MovieWrites(int start, int end, int hold, bool reverse) {
  return MoviePassWrites(start, end, hold) + (reverse ? MoviePassWrites(end, start, hold) : 0);
}

namespace {

// The frame loop's steps i = iFirst .. iLast whose writes the window holds: step 0 writes
// places 0 .. hold (the head hold, then the frame), step i place hold + i, and the last step
// also the tail hold. False when the window holds none of them.
bool LoopSteps(long n, long hold, const MoviePassWindow& window, long& iFirst, long& iLast) {
  const long total = n + 2 * hold;
  const long first = std::max(0L, window.first);
  const long last = window.last < window.first ? total - 1 : std::min(window.last, total - 1);
  if (n == 0 || first > last)
    return false;
  auto stepOf = [&](long place) { return place <= hold ? 0 : std::min(place - hold, n - 1); };
  iFirst = stepOf(first);
  iLast = stepOf(last);
  return true;
}

} // namespace

void MoviePassRenders(int from, int to, int hold, int& first, int& count, int& step, const MoviePassWindow& window) {
  first = from;
  step = to >= from ? 1 : -1;
  const long n = std::abs(to - from);
  count = 0;
  if (n == 0) {
    // The tail hold alone, copies of the start frame.
    const long last = window.last < window.first ? hold - 1 : std::min<long>(window.last, hold - 1);
    count = hold > 0 && std::max(0L, window.first) <= last ? 1 : 0;
    return;
  }
  long iFirst = 0;
  long iLast = 0;
  if (!LoopSteps(n, hold, window, iFirst, iLast))
    return;
  first = from + static_cast<int>(iFirst) * step;
  count = static_cast<int>(iLast - iFirst + 1);
}

namespace {

void Fail(MoviePassResult& result, int frame, bool inRendering) {
  result.failed = true;
  result.renderFailed = inRendering;
  result.failedFrame = frame;
  result.failedIndex = result.framesWritten;
}

// The pass's writes, place after place; only those the window holds reach the movie.
class PassWrites {
public:
  PassWrites(CMoviePassSteps& steps, const MoviePassWindow& window, MoviePassResult& result)
    : steps_(steps), window_(window), result_(result) {}
  // One write of the movie image of frame; false when it failed.
  bool Write(int frame) {
    const long place = place_++;
    if (!window_.Holds(place))
      return true;
    if (!steps_.WriteFrame()) {
      Fail(result_, frame, false);
      return false;
    }
    ++result_.framesWritten;
    return true;
  }
  // Up to hold copies of the movie image of frame; a key ends the hold early. False when a write
  // failed. Copies outside the window are passed over without asking.
  bool Hold(int hold, int frame) {
    for (int j = 0; j < hold; ++j) {
      if (!window_.Holds(place_)) {
        ++place_;
        continue;
      }
      if (steps_.CancelRequested(true))
        return true;
      if (!Write(frame))
        return false;
      steps_.ShowProgress(static_cast<float>(j) / static_cast<float>(hold), true);
    }
    return true;
  }

private:
  CMoviePassSteps& steps_;
  const MoviePassWindow& window_;
  MoviePassResult& result_;
  long place_ = 0;
};

} // namespace

MoviePassResult RunMoviePass(int from, int to, int hold, CMoviePassSteps& steps, const MoviePassWindow& window) {
  MoviePassResult result;
  const int n = std::abs(to - from);
  const int step = to >= from ? 1 : -1;
  int first = from;
  int count = 0;
  int ignored = 0;
  MoviePassRenders(from, to, hold, first, count, ignored, window);
  // The loop's steps the window needs rendered: i from iFirst, count of them.
  const int iFirst = std::abs(first - from);
  PassWrites writes(steps, window, result);
  int current = from;
  int rendered = from;
  result.lastFrame = from;
  // With no frame loop the tail hold copies the start frame, so it is rendered here; otherwise
  // the loop renders it first.
  if (n == 0 && count > 0 && !steps.RenderFrame(from)) {
    Fail(result, from, true);
    return result;
  }
  for (int i = 0; i < n; ++i) {
    if (i >= iFirst + count)
      break; // the window is written
    const bool needed = i >= iFirst;
    if (needed) {
      steps.ShowProgress(static_cast<float>(i) / static_cast<float>(n), false);
      if (!steps.RenderFrame(current)) {
        Fail(result, current, true);
        result.lastFrame = current;
        return result;
      }
      rendered = current;
      if (steps.CancelRequested(false)) {
        result.cancelled = true;
        break;
      }
    }
    if ((i == 0 && !writes.Hold(hold, current)) || !writes.Write(current)) {
      result.lastFrame = current;
      return result;
    }
    current += step;
  }
  result.lastFrame = current;
  writes.Hold(hold, rendered);
  return result;
}
