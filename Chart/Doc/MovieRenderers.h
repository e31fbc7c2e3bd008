// Several renderers making one movie's frames at once, each on a thread of its own with its own
// GL context and its own copy of the show; the movie job takes the frames in order from them.
#pragma once

#include "../../Common/CDib/CDib.h"
#include "../../Common/MovieCore/FramePipeline.h"

#include <functional>
#include <memory>
#include <string>

class CShow;

// Renderers a movie uses at most, and by default: the processors, at most that.
constexpr int kMostMovieJobs = 8;
int DefaultMovieJobs();

// Draws frame of show (a render copy with its renderer) into image as the movie wants it;
// scratch is the worker's own spare image (the second field, say). False when it failed.
using MovieFrameRender = std::function<bool(CShow& show, int frame, CDib& image, CDib& scratch)>;

// jobs renderers for show's movie frames of width by height pixels, or null when the frames
// must be made one at a time on the caller's renderer; why then says so for the user ("" when
// one renderer was asked for). The copies of the show are made here, on the caller's thread.
std::unique_ptr<CFramePipeline> StartMovieRenderers(const CShow& show, int jobs, int width, int height,
                                                    const MovieFrameRender& render, std::string& why);

// The frames of a movie's passes, as the movie job asks for them in pass order: from several
// renderers working ahead, or one at a time from the show's own renderer.
class CMovieFrames {
public:
  // jobs renderers; with 1, or where several cannot apply (SerialReason says why), the show's
  // own renderer makes each frame when it is asked for.
  CMovieFrames(CShow& show, int jobs, int width, int height, MovieFrameRender render);
  ~CMovieFrames();
  CMovieFrames(const CMovieFrames&) = delete;
  CMovieFrames& operator=(const CMovieFrames&) = delete;

  int Renderers() const;
  const std::string& SerialReason() const { return serialReason_; }

  // Before each RunMoviePass(from, to, hold): the renderers start on its frames.
  void BeginPass(int from, int to, int hold);
  // Frame frame of the pass into image; false when it could not be rendered. The show is left
  // evaluated at frame either way, as rendering it itself would leave it.
  bool Render(int frame, CDib& image);
  // After the pass, finished or not: frames rendered ahead are thrown away.
  void EndPass();

private:
  CShow& show_;
  MovieFrameRender render_;
  CDib scratch_{16, 16, 24};
  std::unique_ptr<CFramePipeline> renderers_;
  std::string serialReason_;
  bool ahead_ = false; // this pass's frames come from the renderers
};
