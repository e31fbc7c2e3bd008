#include "MovieRenderers.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/MakeMovieAVI/MoviePass.h"
#include "Show.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// One worker thread's renderer and show; made, used and deleted on that thread.
class ShowFrameWorker : public CFrameWorker {
public:
  ShowFrameWorker(std::unique_ptr<CShow> show, MovieFrameRender render)
    : show_(std::move(show)), render_(std::move(render)) {}
  ~ShowFrameWorker() override {
    show_.reset(); // deletes the renderer while its context is this thread's
    CGLRenderer::ReleaseThread();
  }
  bool Render(int frame, CDib& image) override { return render_(*show_, frame, image, scratch_); }

private:
  std::unique_ptr<CShow> show_;
  MovieFrameRender render_;
  CDib scratch_{16, 16, 24};
};

} // namespace

int DefaultMovieJobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(processors), 1, kMostMovieJobs);
}

std::unique_ptr<CFramePipeline> StartMovieRenderers(const CShow& show, int jobs, int width, int height,
                                                    const MovieFrameRender& render, std::string& why) {
  why.clear();
  jobs = std::min(jobs, kMostMovieJobs);
  if (jobs <= 1)
    return nullptr;
  if (show.ShowsBackgroundMovie()) {
    why = "the background movie is read frame by frame in order, so one renderer makes the frames";
    return nullptr;
  }
  std::vector<std::unique_ptr<CShow>> copies;
  for (int i = 0; i < jobs; ++i) {
    copies.push_back(show.RenderCopy());
    if (!copies.back()) {
      why = "not enough memory for a copy of the show per renderer, so one renderer makes the frames";
      return nullptr;
    }
  }
  auto make = [&](int index) -> std::unique_ptr<CFrameWorker> {
    std::unique_ptr<CShow> copy = std::move(copies[static_cast<size_t>(index)]);
    copy->renderer = new CGLRenderer(nullptr, copy->aspectRatio);
    int w = 0;
    int h = 0;
    copy->renderer->SetReadBackOnly(true);
    copy->renderer->SetViewAndProjection(width, height, 0, 0);
    copy->renderer->ViewportSize(w, h);
    if (!copy->renderer->IsReady() || w != width || h != height) {
      copy.reset();
      CGLRenderer::ReleaseThread();
      return nullptr;
    }
    return std::make_unique<ShowFrameWorker>(std::move(copy), render);
  };
  auto pipeline = std::make_unique<CFramePipeline>(jobs, make);
  // The renderers that started share the frames among them.
  if (pipeline->Workers() == 0) {
    why = "no renderer could start on a thread of its own, so one renderer makes the frames";
    return nullptr;
  }
  return pipeline;
}

CMovieFrames::CMovieFrames(CShow& show, int jobs, int width, int height, MovieFrameRender render)
  : show_(show), render_(std::move(render)) {
  // Movie frames are only read back, on the show's own renderer too while the movie is made.
  if (show_.renderer)
    show_.renderer->SetReadBackOnly(true);
  renderers_ = StartMovieRenderers(show, jobs, width, height, render_, serialReason_);
}

CMovieFrames::~CMovieFrames() {
  renderers_.reset();
  if (show_.renderer)
    show_.renderer->SetReadBackOnly(false);
}

int CMovieFrames::Renderers() const { return renderers_ ? renderers_->Workers() : 1; }

void CMovieFrames::BeginPass(int from, int to, int hold) {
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
  return render_(show_, frame, image, scratch_);
}

void CMovieFrames::EndPass() {
  if (ahead_)
    renderers_->Abandon();
  ahead_ = false;
}
