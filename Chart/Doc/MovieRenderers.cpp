#include "MovieRenderers.h"

#include "../../Common/OpenGL/GLRenderer.h"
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
