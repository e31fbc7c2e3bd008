// The frame loop of one movie pass, shared by the Make Movie command and plotvane-cli render.
//
// Without cancelling, a pass from `from` to `to` with `hold` writes: hold copies of frame from,
// the n = |to - from| frames from, from + step, ..., to - step, then hold copies of the last frame
// rendered. Frame `to` itself is not written, so a forward pass followed by the reversed pass
// (to, from) writes every frame of the range once per direction: 0 1 2 3 2 1 for 0 to 3.
#pragma once

// What a pass needs from its caller. The image it renders into and writes is the caller's.
class CMoviePassSteps {
public:
  virtual ~CMoviePassSteps() = default;
  // Moves the show to frame and renders it into the movie image; false when that failed.
  virtual bool RenderFrame(int frame) = 0;
  // Adds the movie image to the open movie; false when that failed.
  virtual bool WriteFrame() = 0;
  // Polls once for a cancel request: during the frame loop the Esc key, during a hold any key.
  virtual bool CancelRequested(bool /*inHold*/) { return false; }
  // fraction 0..1 of the frame loop (inHold false) or of the current hold (inHold true).
  virtual void ShowProgress(float /*fraction*/, bool /*inHold*/) {}
};

struct MoviePassResult {
  long framesWritten = 0;
  bool cancelled = false; // Esc ended the frame loop (a key in a hold ends only that hold)
  // A frame that could not be rendered or written ends the pass at once (no tail hold).
  bool failed = false;
  bool renderFailed = false; // the failure was in rendering, not in writing
  int failedFrame = -1;      // the show frame that failed
  long failedIndex = -1;     // its place in the pass's frames, from 0
  int lastFrame = 0;         // where the show's current frame stopped: to - step after a full pass
};

// The movie's frame count as announced to the writer: (|end - start| + 2 x hold) per pass,
// doubled with the reversed pass.
long MovieFrameCount(int start, int end, int hold, bool reverse);

// The frames RunMoviePass renders, in order: count frames first, first + step, ... (the frame
// loop, or the start frame alone for a pass whose tail hold is all it writes).
void MoviePassRenders(int from, int to, int hold, int& first, int& count, int& step);

MoviePassResult RunMoviePass(int from, int to, int hold, CMoviePassSteps& steps);
