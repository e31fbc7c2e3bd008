#include "MovieRenderers.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Movie/MoviePass.h"
#include "../../Common/Workers/WorkerProcess.h"
#include "RenderProcess.h"
#include "../Doc/Show.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

namespace {

// One worker thread's renderer; made, used and deleted on that thread. It draws the
// descriptions its movie's source gives, and keeps its renderer for the next movie.
class DescriptionFrameWorker : public CMovieFrameWorker {
public:
  DescriptionFrameWorker(std::unique_ptr<CGLRenderer> renderer, std::shared_ptr<const CMovieFrameSource> source)
    : renderer_(std::move(renderer)), source_(std::move(source)) {}
  ~DescriptionFrameWorker() override {
    renderer_.reset(); // deleted while its context is this thread's
    CGLRenderer::ReleaseThread();
  }
  bool Render(int frame, int direction, CDib& image) override {
    FrameDescription frames[kMostFrameDescriptions];
    const int count = source_->Describe(frame, direction, frames);
    return DrawMovieFrame(*renderer_, frames, count, source_->Step(), image, scratch_);
  }
  bool TakeMovie(int, MovieWork& work) override {
    if (!work.source || !FitMovieRenderer(*renderer_, work.width, work.height))
      return false;
    source_ = work.source;
    return true;
  }

private:
  std::unique_ptr<CGLRenderer> renderer_;
  std::shared_ptr<const CMovieFrameSource> source_;
  CDib scratch_{16, 16, 24};
};

constexpr const char* kNoSource =
    "not enough memory for a copy of the show to describe the frames from, so one renderer makes them";

// What every renderer process of a movie is given.
RenderProcessSetup ProcessSetup(const std::shared_ptr<const CMovieFrameSource>& source, int jobs, int width,
                                int height) {
  RenderProcessSetup setup;
  setup.source = source;
  setup.width = width;
  setup.height = height;
  // Each process's rasteriser gets its share of the processors.
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  setup.rasterThreads = std::max(1, (processors + jobs / 2) / jobs);
  return setup;
}

// Renderers on threads of this process.
std::unique_ptr<CFramePipeline> StartRendererThreads(const std::shared_ptr<const CMovieFrameSource>& source,
                                                     int jobs, int width, int height, std::string& why) {
  std::atomic<bool> shortOfMemory{false};
  auto make = [&](int) -> std::unique_ptr<CFrameWorker> {
    OpenGLProblem problem;
    std::unique_ptr<CGLRenderer> renderer = MakeMovieRenderer(width, height, &problem);
    if (!renderer) {
      if (problem.failure == OpenGLFailure::kNoMemory)
        shortOfMemory = true;
      CGLRenderer::ReleaseThread();
      return nullptr;
    }
    return std::make_unique<DescriptionFrameWorker>(std::move(renderer), source);
  };
  auto pipeline = std::make_unique<CFramePipeline>(jobs, make);
  // The renderers that started share the frames among them.
  if (pipeline->Workers() == 0) {
    why = pipeline->ShortOfThreads() || shortOfMemory
              ? "not enough memory to start renderers on threads of their own, so one renderer makes the frames"
              : "no renderer could start on a thread of its own, so one renderer makes the frames";
    return nullptr;
  }
  return pipeline;
}

// Renderer processes, each started from a worker thread of the pipeline (which talks to it);
// null when none started.
std::unique_ptr<CFramePipeline> StartRendererProcesses(const std::shared_ptr<const CMovieFrameSource>& source,
                                                       int jobs, int width, int height) {
  const RenderProcessSetup setup = ProcessSetup(source, jobs, width, height);
  auto pipeline = std::make_unique<CFramePipeline>(
      jobs, [&setup](int) -> std::unique_ptr<CFrameWorker> { return StartRenderProcess(setup); });
  if (pipeline->Workers() == 0)
    return nullptr;
  return pipeline;
}

// Why a movie of show cannot use several renderers ("" when it can), and whether they would be
// processes.
std::string SerialReasonFor(const CShow& show, int jobs, bool& processes) {
  processes = false;
  if (jobs <= 1)
    return {};
  if (show.ShowsBackgroundMovie())
    return "the background movie is read frame by frame in order, so one renderer makes the frames";
  // Processes pay off where rasterising dominates: with anti-aliasing every frame is drawn
  // several times. A one-pass frame rasterises quickly enough for renderers on threads to keep
  // up, and they start in half the time.
  processes = WorkerProcessesEnabled() && show.settings.antiAliasing > 0;
  return {};
}

// Under an address-space limit (ulimit -v), the renderers whose frames fit here beside the
// movie's own: each has a frame or two of this process's memory (its pictures handed over, and on
// a thread its context and framebuffer). Without a limit, jobs.
int RenderersThatFit(int jobs, int width, int height, bool processes) {
  long long limit = -1;
  const long long left = AddressSpaceLeft(&limit);
  if (limit < 0)
    return jobs;
  constexpr long long kMegabyte = 1 << 20;
  const long long pixels = static_cast<long long>(width) * height;
  const long long frame = 4 * pixels;
  const long long each = 3 * frame + (processes ? 8 * kMegabyte : 24 * kMegabyte + 16 * pixels);
  const long long reserve = 64 * kMegabyte + 4 * frame; // the writer's frames and the encoder
  return static_cast<int>(std::clamp<long long>((left - reserve) / each, 0, jobs));
}

} // namespace

std::unique_ptr<CGLRenderer> MakeMovieRenderer(int width, int height, OpenGLProblem* problem) {
  auto renderer = std::make_unique<CGLRenderer>(nullptr, 0.75f);
  renderer->SetReadBackOnly(true);
  if (!renderer->IsReady() || !FitMovieRenderer(*renderer, width, height)) {
    if (problem)
      *problem = renderer->Problem();
    return nullptr;
  }
  return renderer;
}

bool FitMovieRenderer(CGLRenderer& renderer, int width, int height) {
  renderer.SetViewAndProjection(width, height, 0, 0);
  int w = 0;
  int h = 0;
  renderer.ViewportSize(w, h);
  return w == width && h == height;
}

int MovieFrameDescriptions(const MovieFrameStep& step) { return step.fields != FieldOrder::kProgressive ? 2 : 1; }

bool DrawMovieFrame(CGLRenderer& gl, const FrameDescription* frames, int count, const MovieFrameStep& step,
                    CDib& image, CDib& scratch) {
  if (!frames || count != MovieFrameDescriptions(step))
    return false;
  if (count == 2) {
    // The second field first, as the show's own renderer draws them.
    RenderDescription(gl, frames[1], &scratch, step.bits);
    RenderDescription(gl, frames[0], &image, step.bits);
    return InterleaveFields(image, scratch, step.fields);
  }
  RenderDescription(gl, frames[0], &image, step.bits == 32 ? 32 : 24);
  return true;
}

bool RenderMovieFrame(CShow& show, int frame, int direction, CDib& image, CDib& scratch, const MovieFrameStep& step) {
  if (step.fields != FieldOrder::kProgressive)
    return show.RenderFields(frame, image, scratch, step.bits, step.fields, direction);
  if (step.bits == 32)
    return show.RenderTime(frame, &image, 32);
  return show.RenderFrame(frame, &image);
}

std::shared_ptr<const CMovieFrameSource> CMovieFrameSource::Make(const CShow& show, const MovieFrameStep& step) {
  std::unique_ptr<CShow> copy = show.RenderCopy();
  if (!copy)
    return nullptr;
  try {
    return std::make_shared<const CMovieFrameSource>(std::move(copy), step);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CMovieFrameSource::CMovieFrameSource(std::unique_ptr<CShow> copy, const MovieFrameStep& step)
  : copy_(std::move(copy)), step_(step) {}

CMovieFrameSource::~CMovieFrameSource() = default;

int CMovieFrameSource::Describe(int frame, int direction, FrameDescription* out) const {
  copy_->DescribeAt(frame, out[0]);
  if (MovieFrameDescriptions(step_) == 1)
    return 1;
  // Played backwards the second field lies half a frame before the first.
  copy_->DescribeAt(frame + (direction < 0 ? -0.5 : 0.5), out[1]);
  return 2;
}

int DefaultMovieJobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(processors), 1, kMostMovieJobs);
}

std::unique_ptr<CFramePipeline> StartMovieRenderers(const CShow& show, int jobs, int width, int height,
                                                    const MovieFrameStep& step, std::string& why,
                                                    MovieRendererKind* kind) {
  if (kind)
    *kind = MovieRendererKind::kSerial;
  jobs = std::min(jobs, kMostMovieJobs);
  bool processes = false;
  why = SerialReasonFor(show, jobs, processes);
  if (jobs <= 1 || !why.empty())
    return nullptr;
  jobs = RenderersThatFit(jobs, width, height, processes);
  if (jobs <= 1) {
    why = "not enough memory for the frames of more than one renderer, so one renderer makes them";
    return nullptr;
  }
  std::shared_ptr<const CMovieFrameSource> source = CMovieFrameSource::Make(show, step);
  if (!source) {
    why = kNoSource;
    return nullptr;
  }
  if (processes) {
    if (auto pipeline = StartRendererProcesses(source, jobs, width, height)) {
      if (kind)
        *kind = MovieRendererKind::kProcesses;
      return pipeline;
    }
  }
  auto pipeline = StartRendererThreads(source, jobs, width, height, why);
  if (pipeline && kind)
    *kind = MovieRendererKind::kThreads;
  return pipeline;
}

CMovieRendererPool::~CMovieRendererPool() { Release(); }

void CMovieRendererPool::Release() {
  pipeline_.reset();
  kind_ = MovieRendererKind::kSerial;
  jobs_ = 0;
}

int CMovieRendererPool::Kept() const { return pipeline_ ? pipeline_->Workers() : 0; }

CFramePipeline* CMovieRendererPool::Renderers(const CShow& show, int jobs, int width, int height,
                                              const MovieFrameStep& step, std::string& why, MovieRendererKind& kind) {
  kind = MovieRendererKind::kSerial;
  jobs = std::min(jobs, kMostMovieJobs);
  bool processes = false;
  why = SerialReasonFor(show, jobs, processes);
  if (jobs <= 1 || !why.empty())
    return nullptr; // the renderers kept wait for a movie that can use them
  const MovieRendererKind wanted = processes ? MovieRendererKind::kProcesses : MovieRendererKind::kThreads;
  if (pipeline_ && jobs_ == jobs && kind_ == wanted) {
    // Every kept renderer is handed this movie; should one fail, the pool starts afresh.
    MovieWork work;
    work.source = CMovieFrameSource::Make(show, step);
    work.width = width;
    work.height = height;
    const auto task = [&work](int worker, CFrameWorker& renderer) {
      return static_cast<CMovieFrameWorker&>(renderer).TakeMovie(worker, work);
    };
    if (work.source && pipeline_->Retask(task) == jobs) {
      kind = kind_;
      return pipeline_.get();
    }
  }
  Release();
  pipeline_ = StartMovieRenderers(show, jobs, width, height, step, why, &kind_);
  if (!pipeline_)
    return nullptr;
  jobs_ = jobs;
  kind = kind_;
  return pipeline_.get();
}

CMovieFrames::CMovieFrames(CShow& show, int jobs, int width, int height, const MovieFrameStep& step,
                           CMovieRendererPool* pool)
  : show_(show), step_(step) {
  // Movie frames are only read back, on the show's own renderer too while the movie is made.
  if (show_.renderer)
    show_.renderer->SetReadBackOnly(true);
  if (pool) {
    renderers_ = pool->Renderers(show, jobs, width, height, step_, serialReason_, kind_);
  } else {
    own_ = StartMovieRenderers(show, jobs, width, height, step_, serialReason_, &kind_);
    renderers_ = own_.get();
  }
  if (renderers_)
    endingsBefore_ = renderers_->Endings().size();
}

void CMovieFrames::SetStallLimit(const StallLimit& limit) {
  if (renderers_)
    renderers_->SetStallLimit(limit);
}

std::vector<std::string> CMovieFrames::Endings() const {
  if (!renderers_)
    return {};
  std::vector<std::string> endings = renderers_->Endings();
  endings.erase(endings.begin(), endings.begin() + static_cast<std::ptrdiff_t>(std::min(endingsBefore_, endings.size())));
  return endings;
}

CMovieFrames::~CMovieFrames() {
  if (renderers_)
    renderers_->Abandon();
  own_.reset();
  if (show_.renderer)
    show_.renderer->SetReadBackOnly(false);
}

int CMovieFrames::Renderers() const { return renderers_ ? std::max(renderers_->Workers(), 1) : 1; }

void CMovieFrames::BeginPass(int from, int to, int hold, const MoviePassWindow& window) {
  direction_ = to >= from ? 1 : -1;
  cancelled_ = false;
  // Once every renderer has ended the show's own makes the frames.
  ahead_ = renderers_ != nullptr && renderers_->Workers() > 0;
  if (!ahead_)
    return;
  int first = 0;
  int count = 0;
  int step = 1;
  MoviePassRenders(from, to, hold, first, count, step, window);
  renderers_->Begin(first, count, step);
}

bool CMovieFrames::Render(int frame, CDib& image) {
  failure_.clear();
  if (ahead_) {
    int made = -1;
    const CFramePipeline::Take take = renderers_->Next(image, made, &failure_, cancel_);
    if (take == CFramePipeline::Take::kCancelled) {
      cancelled_ = true;
      show_.GoToFrame(frame, false);
      return true;
    }
    if (made == frame) {
      show_.GoToFrame(frame, false);
      return take == CFramePipeline::Take::kFrame;
    }
    // Asked for a frame out of the pass's order, or every renderer ended: the rest of the pass
    // is made here.
    renderers_->Abandon();
    ahead_ = false;
  }
  return RenderMovieFrame(show_, frame, direction_, image, scratch_, step_);
}

void CMovieFrames::EndPass() {
  if (ahead_)
    renderers_->Abandon();
  ahead_ = false;
}
