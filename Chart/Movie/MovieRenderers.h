// Several renderers making one movie's frames at once, each with its own GL context and its own
// copy of the show: in renderer processes of their own where the program can start itself as
// one (see RunRenderWorkerIfAsked), else on threads of their own. The movie job takes the
// frames in order from them.
#pragma once

#include "../../Common/CDib/CDib.h"
#include "../../Common/CDib/FrameOps.h"
#include "../../Common/Workers/FramePipeline.h"

#include <memory>
#include <string>
#include <vector>

class CShow;
struct RenderProcessSetup;

// Renderers a movie uses at most, and by default: the processors, at most that.
constexpr int kMostMovieJobs = 8;
int DefaultMovieJobs();

// What one movie frame is: two fields (the frame and half a frame on), a 32-bit fill with
// straight alpha, or a whole 24-bit frame.
struct MovieFrameStep {
  int bits = 24;
  FieldOrder fields = FieldOrder::kProgressive;
};

// Draws frame of show (a render copy with its renderer, or the show itself) into image as step
// says; scratch is the renderer's own spare image (the second field, half a frame on in the
// pass's direction: 1 forward, -1 reversed). False when it failed. Every renderer, in this
// process or another, makes its frames with this.
bool RenderMovieFrame(CShow& show, int frame, int direction, CDib& image, CDib& scratch, const MovieFrameStep& step);
// Gives a render copy of a show its own renderer, on this thread, for movie frames of width by
// height that are only read back; false when it cannot draw them here (no GL context, or a
// smaller viewport than asked). The copy owns the renderer either way.
bool GiveMovieRenderer(CShow& copy, int width, int height);

enum class MovieRendererKind {
  kSerial,    // the caller's renderer, one frame at a time
  kThreads,   // renderers on threads of this process
  kProcesses, // renderer processes, one renderer each
};

// jobs renderers for show's movie frames of width by height pixels, or null when the frames
// must be made one at a time on the caller's renderer; why then says so for the user ("" when
// one renderer was asked for). Renderer processes where the program can start them; should
// none start, threads. The copies of the show are made here, on the caller's thread; kind (if
// given) tells which renderers were started.
std::unique_ptr<CFramePipeline> StartMovieRenderers(const CShow& show, int jobs, int width, int height,
                                                    const MovieFrameStep& step, std::string& why,
                                                    MovieRendererKind* kind = nullptr);

// The next movie's work for a renderer kept from the last one: for renderers on threads one
// render copy of the show each (by worker index, taken by the worker), for renderer processes
// the setup they are sent.
struct MovieWork {
  std::vector<std::unique_ptr<CShow>>* copies = nullptr;
  const RenderProcessSetup* processes = nullptr;
  int width = 0;
  int height = 0;
  MovieFrameStep step;
};

// Every movie renderer, on a thread or in a process: it can be handed the next movie.
class CMovieFrameWorker : public CFrameWorker {
public:
  // Called on the worker's own thread between movies; false when it cannot make that movie's
  // frames (it is then ended).
  virtual bool TakeMovie(int worker, MovieWork& work) = 0;
};

// Renderers kept between movies, so a second movie does not pay for starting them again: the
// renderer processes stay and are sent the next show, the renderer threads keep their contexts'
// display. A movie that wants another kind or number of renderers, or frames larger than the
// processes' shared blocks, gets new ones, which are then kept instead.
class CMovieRendererPool {
public:
  CMovieRendererPool() = default;
  ~CMovieRendererPool();
  CMovieRendererPool(const CMovieRendererPool&) = delete;
  CMovieRendererPool& operator=(const CMovieRendererPool&) = delete;

  // As StartMovieRenderers, from the renderers kept where they fit; null when the frames must be
  // made one at a time (why says so). The pool keeps the renderers; kind tells which they are.
  CFramePipeline* Renderers(const CShow& show, int jobs, int width, int height, const MovieFrameStep& step,
                            std::string& why, MovieRendererKind& kind);
  // Ends the renderers kept (the processes are reaped).
  void Release();
  int Kept() const;

private:
  std::unique_ptr<CFramePipeline> pipeline_;
  MovieRendererKind kind_ = MovieRendererKind::kSerial;
  int jobs_ = 0;
};

// The frames of a movie's passes, as the movie job asks for them in pass order: from several
// renderers working ahead, or one at a time from the show's own renderer.
class CMovieFrames {
public:
  // jobs renderers; with 1, or where several cannot apply (SerialReason says why), the show's
  // own renderer makes each frame when it is asked for. With pool, the renderers come from it
  // and stay in it.
  CMovieFrames(CShow& show, int jobs, int width, int height, const MovieFrameStep& step,
               CMovieRendererPool* pool = nullptr);
  ~CMovieFrames();
  CMovieFrames(const CMovieFrames&) = delete;
  CMovieFrames& operator=(const CMovieFrames&) = delete;

  int Renderers() const;
  MovieRendererKind Kind() const { return kind_; }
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
  MovieFrameStep step_;
  CDib scratch_{16, 16, 24};
  std::unique_ptr<CFramePipeline> own_; // the renderers of this movie alone
  CFramePipeline* renderers_ = nullptr; // own_, a pool's, or none
  std::string serialReason_;
  MovieRendererKind kind_ = MovieRendererKind::kSerial;
  bool ahead_ = false; // this pass's frames come from the renderers
  int direction_ = 1;  // this pass's: 1 forward, -1 reversed
};
