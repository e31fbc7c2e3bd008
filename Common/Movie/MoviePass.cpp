#include "MoviePass.h"

#include <cstdlib>

long MovieFrameCount(int start, int end, int hold, bool reverse) {
  const long pass = std::labs(static_cast<long>(end) - start) + 2L * hold;
  return reverse ? 2 * pass : pass;
}

void MoviePassRenders(int from, int to, int hold, int& first, int& count, int& step) {
  first = from;
  step = to >= from ? 1 : -1;
  count = std::abs(to - from);
  if (count == 0 && hold > 0)
    count = 1;
}

namespace {

void Fail(MoviePassResult& result, int frame, bool inRendering) {
  result.failed = true;
  result.renderFailed = inRendering;
  result.failedFrame = frame;
  result.failedIndex = result.framesWritten;
}

// Writes up to hold copies of the movie image of frame; a key ends the hold early.
// False when a write failed.
bool WriteHold(int hold, int frame, CMoviePassSteps& steps, MoviePassResult& result) {
  for (int j = 0; j < hold; ++j) {
    if (steps.CancelRequested(true))
      return true;
    if (!steps.WriteFrame()) {
      Fail(result, frame, false);
      return false;
    }
    ++result.framesWritten;
    steps.ShowProgress(static_cast<float>(j) / static_cast<float>(hold), true);
  }
  return true;
}

} // namespace

MoviePassResult RunMoviePass(int from, int to, int hold, CMoviePassSteps& steps) {
  MoviePassResult result;
  const int n = std::abs(to - from);
  const int step = to >= from ? 1 : -1;
  int current = from;
  int rendered = from;
  result.lastFrame = from;
  // With no frame loop the tail hold copies the start frame, so it is rendered here; otherwise
  // the loop renders it first.
  if (n == 0 && hold > 0 && !steps.RenderFrame(from)) {
    Fail(result, from, true);
    return result;
  }
  for (int i = 0; i < n; ++i) {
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
    if (i == 0 && !WriteHold(hold, current, steps, result)) {
      result.lastFrame = current;
      return result;
    }
    if (!steps.WriteFrame()) {
      Fail(result, current, false);
      result.lastFrame = current;
      return result;
    }
    ++result.framesWritten;
    current += step;
  }
  result.lastFrame = current;
  WriteHold(hold, rendered, steps, result);
  return result;
}
