// Several renderers making one movie's frames at once, each with its own GL context: in
// renderer processes of their own where the program can start itself as one (see
// RunRenderWorkerIfAsked), else on threads of their own. None holds a copy of the show: each
// draws the descriptions of its frames, which one copy of the show taken for the movie gives.
// The movie job takes the frames in order from them.
#pragma once

#include "../../Common/CDib/CDib.h"
#include "../../Common/CDib/FrameOps.h"
#include "../../Common/Movie/MoviePass.h"
#include "../../Common/OpenGL/GLContext.h"
#include "../../Common/Workers/FramePipeline.h"
#include "../Doc/FrameDescription.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGLRenderer;
class CShow;

// Renderers a movie uses at most, and by default: the processors, at most that.
constexpr int kMostMovieJobs = 8;
int DefaultMovieJobs();

// What one movie frame is: two fields (the frame and half a frame on), a 32-bit fill with
// straight alpha, or a whole 24-bit frame.
struct MovieFrameStep {
  int bits = 24;
  FieldOrder fields = FieldOrder::kProgressive;
};

// The descriptions a movie frame is drawn from: the frame's, and for two fields the one half a
// frame on in the direction of play.
int MovieFrameDescriptions(const MovieFrameStep& step);

// Draws a movie frame into image as step says from its count descriptions (as
// MovieFrameDescriptions says, else false); scratch is the renderer's own spare image (the
// second field). Every renderer, in this process or another, makes its frames with this.
bool DrawMovieFrame(CGLRenderer& gl, const FrameDescription* frames, int count, const MovieFrameStep& step,
                    CDib& image, CDib& scratch);
// Moves show to frame and draws that movie frame with the show's own renderer: the one renderer
// a movie with a background movie has. direction is the pass's: 1 forward, -1 reversed (its
// second fields lie half a frame earlier).
bool RenderMovieFrame(CShow& show, int frame, int direction, CDib& image, CDib& scratch, const MovieFrameStep& step);

// The descriptions of a movie's frames, from one copy of the show taken when the movie starts;
// any number of renderers may ask at once. A background movie is not read: such a show's frames
// are made by the show's own renderer.
class CMovieFrameSource {
public:
  // Null when memory runs out.
  static std::shared_ptr<const CMovieFrameSource> Make(const CShow& show, const MovieFrameStep& step);
  explicit CMovieFrameSource(std::unique_ptr<CShow> copy, const MovieFrameStep& step);
  ~CMovieFrameSource();
  const MovieFrameStep& Step() const { return step_; }
  // The descriptions of movie frame frame of a pass played in direction (1 forward, -1
  // reversed) into out (room for kMostFrameDescriptions); their count.
  int Describe(int frame, int direction, FrameDescription* out) const;

private:
  std::unique_ptr<CShow> copy_;
  MovieFrameStep step_;
};

// A renderer on this thread for movie frames of width by height that are only read back; null
// when it cannot draw them here (no GL context, or a smaller viewport than asked), and then
// problem (when given) says why.
std::unique_ptr<CGLRenderer> MakeMovieRenderer(int width, int height, OpenGLProblem* problem = nullptr);
// Sets a movie renderer's viewport to the next movie's frame size; false when it cannot draw
// frames that large.
bool FitMovieRenderer(CGLRenderer& renderer, int width, int height);

enum class MovieRendererKind {
  kSerial,    // the caller's renderer, one frame at a time
  kThreads,   // renderers on threads of this process
  kProcesses, // renderer processes, one renderer each
};

// jobs renderers for show's movie frames of width by height pixels, or null when the frames
// must be made one at a time on the caller's renderer; why then says so for the user ("" when
// one renderer was asked for). Renderer processes where the program can start them; should
// none start, threads. The one copy of the show the frames are described from is made here, on
// the caller's thread; kind (if given) tells which renderers were started.
std::unique_ptr<CFramePipeline> StartMovieRenderers(const CShow& show, int jobs, int width, int height,
                                                    const MovieFrameStep& step, std::string& why,
                                                    MovieRendererKind* kind = nullptr);

// The next movie's work for a renderer kept from the last one: where its frames' descriptions
// come from, and their size.
struct MovieWork {
  std::shared_ptr<const CMovieFrameSource> source;
  int width = 0;
  int height = 0;
};

// Every movie renderer, on a thread or in a process: it can be handed the next movie.
class CMovieFrameWorker : public CFrameWorker {
public:
  // Called on the worker's own thread between movies; false when it cannot make that movie's
  // frames (it is then ended).
  virtual bool TakeMovie(int worker, MovieWork& work) = 0;
};

// Renderers kept between movies, so a second movie does not pay for starting them again: the
// renderer processes and threads stay, with their contexts, textures and glyph sets, and take
// the next movie's descriptions and frame size. A movie that wants another kind or number of renderers, or frames larger than the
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

  // Before each RunMoviePass(from, to, hold, steps, window): the renderers start on its frames.
  void BeginPass(int from, int to, int hold, const MoviePassWindow& window = {});
  // Asked every tenth of a second while a frame has been waited for over a second: true stops
  // the wait (Cancelled).
  void SetCancel(std::function<bool()> cancel) { cancel_ = std::move(cancel); }
  // When a renderer counts as stuck over a frame, and is ended (its frame goes to another).
  void SetStallLimit(const StallLimit& limit);
  // Frame frame of the pass into image; false when it could not be rendered. The show is left
  // evaluated at frame either way, as rendering it itself would leave it. A cancel while the
  // frame was waited for gives true with Cancelled set and image not that frame.
  bool Render(int frame, CDib& image);
  // Whether the cancel ended a wait in this pass.
  bool Cancelled() const { return cancelled_; }
  // How the renderers that ended during this movie ended, in order ("renderer 2 ended (killed by
  // signal 9)"); their frames were made by the others.
  std::vector<std::string> Endings() const;
  // After the pass, finished or not: frames rendered ahead are thrown away.
  void EndPass();
  // Why the last frame Render failed could not be rendered, when a renderer said ("" else).
  const std::string& FailureReason() const { return failure_; }

private:
  CShow& show_;
  MovieFrameStep step_;
  CDib scratch_{16, 16, 24};
  std::unique_ptr<CFramePipeline> own_; // the renderers of this movie alone
  CFramePipeline* renderers_ = nullptr; // own_, a pool's, or none
  std::string serialReason_;
  std::string failure_;
  MovieRendererKind kind_ = MovieRendererKind::kSerial;
  std::function<bool()> cancel_;
  size_t endingsBefore_ = 0; // the kept renderers' endings before this movie
  bool cancelled_ = false;
  bool ahead_ = false; // this pass's frames come from the renderers
  int direction_ = 1;  // this pass's: 1 forward, -1 reversed
};
