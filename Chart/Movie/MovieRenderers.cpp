#include "MovieRenderers.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Movie/MoviePass.h"
#include "../../Common/Workers/WorkerProcess.h"
#include "RenderProcess.h"
#include "../Doc/Show.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// One worker thread's renderer and show; made, used and deleted on that thread.
class ShowFrameWorker : public CMovieFrameWorker {
public:
  ShowFrameWorker(std::unique_ptr<CShow> show, const MovieFrameStep& step) : show_(std::move(show)), step_(step) {}
  ~ShowFrameWorker() override {
    show_.reset(); // deletes the renderer while its context is this thread's
    CGLRenderer::ReleaseThread();
  }
  bool Render(int frame, int direction, CDib& image) override {
    return RenderMovieFrame(*show_, frame, direction, image, scratch_, step_);
  }
  bool TakeMovie(int worker, MovieWork& work) override {
    if (!work.copies || worker < 0 || static_cast<size_t>(worker) >= work.copies->size())
      return false;
    show_.reset(); // the last movie's renderer goes while its context is this thread's
    show_ = std::move((*work.copies)[static_cast<size_t>(worker)]);
    step_ = work.step;
    return show_ && GiveMovieRenderer(*show_, work.width, work.height);
  }

private:
  std::unique_ptr<CShow> show_;
  MovieFrameStep step_;
  CDib scratch_{16, 16, 24};
};

constexpr const char* kNoCopies = "not enough memory for a copy of the show per renderer, so one renderer makes the frames";

// jobs render copies of show, made here on the caller's thread; false when memory ran out.
bool MakeRenderCopies(const CShow& show, int jobs, std::vector<std::unique_ptr<CShow>>& copies) {
  copies.clear();
  for (int i = 0; i < jobs; ++i) {
    copies.push_back(show.RenderCopy());
    if (!copies.back())
      return false;
  }
  return true;
}

// What every renderer process of show's movie is sent; false when the show cannot be written.
bool MakeProcessSetup(const CShow& show, int jobs, int width, int height, const MovieFrameStep& step,
                      RenderProcessSetup& setup) {
  if (!show.WriteRenderState(setup.show))
    return false;
  setup.width = width;
  setup.height = height;
  setup.step = step;
  // Each process's rasteriser gets its share of the processors.
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  setup.rasterThreads = std::max(1, (processors + jobs / 2) / jobs);
  return true;
}

// Renderers on threads of this process, each with a render copy of show.
std::unique_ptr<CFramePipeline> StartRendererThreads(const CShow& show, int jobs, int width, int height,
                                                     const MovieFrameStep& step, std::string& why) {
  std::vector<std::unique_ptr<CShow>> copies;
  if (!MakeRenderCopies(show, jobs, copies)) {
    why = kNoCopies;
    return nullptr;
  }
  auto make = [&](int index) -> std::unique_ptr<CFrameWorker> {
    std::unique_ptr<CShow> copy = std::move(copies[static_cast<size_t>(index)]);
    if (!GiveMovieRenderer(*copy, width, height)) {
      copy.reset();
      CGLRenderer::ReleaseThread();
      return nullptr;
    }
    return std::make_unique<ShowFrameWorker>(std::move(copy), step);
  };
  auto pipeline = std::make_unique<CFramePipeline>(jobs, make);
  // The renderers that started share the frames among them.
  if (pipeline->Workers() == 0) {
    why = "no renderer could start on a thread of its own, so one renderer makes the frames";
    return nullptr;
  }
  return pipeline;
}

// Renderer processes, each started from a worker thread of the pipeline (which talks to it);
// null when none started.
std::unique_ptr<CFramePipeline> StartRendererProcesses(const CShow& show, int jobs, int width, int height,
                                                       const MovieFrameStep& step) {
  RenderProcessSetup setup;
  if (!MakeProcessSetup(show, jobs, width, height, step, setup))
    return nullptr;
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

} // namespace

bool GiveMovieRenderer(CShow& copy, int width, int height) {
  copy.MakeRenderer(nullptr);
  copy.renderer->SetReadBackOnly(true);
  copy.renderer->SetViewAndProjection(width, height, 0, 0);
  int w = 0;
  int h = 0;
  copy.renderer->ViewportSize(w, h);
  return copy.renderer->IsReady() && w == width && h == height;
}

bool RenderMovieFrame(CShow& show, int frame, int direction, CDib& image, CDib& scratch, const MovieFrameStep& step) {
  if (step.fields != FieldOrder::kProgressive)
    return show.RenderFields(frame, image, scratch, step.bits, step.fields, direction);
  if (step.bits == 32)
    return show.RenderTime(frame, &image, 32);
  return show.RenderFrame(frame, &image);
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
  if (processes) {
    if (auto pipeline = StartRendererProcesses(show, jobs, width, height, step)) {
      if (kind)
        *kind = MovieRendererKind::kProcesses;
      return pipeline;
    }
  }
  auto pipeline = StartRendererThreads(show, jobs, width, height, step, why);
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
    std::vector<std::unique_ptr<CShow>> copies;
    RenderProcessSetup setup;
    MovieWork work;
    work.width = width;
    work.height = height;
    work.step = step;
    bool prepared = false;
    if (wanted == MovieRendererKind::kProcesses) {
      prepared = MakeProcessSetup(show, jobs, width, height, step, setup);
      work.processes = &setup;
    } else {
      prepared = MakeRenderCopies(show, jobs, copies);
      work.copies = &copies;
    }
    const auto task = [&work](int worker, CFrameWorker& renderer) {
      return static_cast<CMovieFrameWorker&>(renderer).TakeMovie(worker, work);
    };
    if (prepared && pipeline_->Retask(task) == jobs) {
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
}

CMovieFrames::~CMovieFrames() {
  if (renderers_)
    renderers_->Abandon();
  own_.reset();
  if (show_.renderer)
    show_.renderer->SetReadBackOnly(false);
}

int CMovieFrames::Renderers() const { return renderers_ ? renderers_->Workers() : 1; }

void CMovieFrames::BeginPass(int from, int to, int hold) {
  direction_ = to >= from ? 1 : -1;
  ahead_ = renderers_ != nullptr;
  if (!ahead_)
    return;
  int first = 0;
  int count = 0;
  int step = 1;
  MoviePassRenders(from, to, hold, first, count, step);
  renderers_->Begin(first, count, step);
}

bool CMovieFrames::Render(int frame, CDib& image) {
  if (ahead_) {
    int made = -1;
    const CFramePipeline::Take take = renderers_->Next(image, made);
    if (made == frame) {
      show_.GoToFrame(frame, false);
      return take == CFramePipeline::Take::kFrame;
    }
    // Asked for a frame out of the pass's order: the rest of the pass is made here.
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
