#include "BatchRenderer.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../Doc/Show.h"
#include "../Movie/MakeMovie.h"

void DefaultFrameSize(int rate, int& width, int& height) {
  const RateDefaults defaults = MovieDefaultsForRate(rate);
  width = defaults.width;
  height = defaults.height;
}

bool AttachBatchRenderer(CShow& show, int width, int height, std::string& error) {
  show.MakeRenderer(nullptr);
  if (!show.renderer->IsReady()) {
    error = OpenGLProblemText(show.renderer->Problem(), width, height);
    show.renderer.reset();
    return false;
  }
  show.renderer->SetViewAndProjection(width, height, 0, 0);
  int w = 0;
  int h = 0;
  show.renderer->ViewportSize(w, h);
  if (w != width || h != height) {
    error = OpenGLProblemText(show.renderer->Problem(), width, height);
    show.renderer.reset();
    return false;
  }
  return true;
}
