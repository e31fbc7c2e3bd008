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
    show.renderer.reset();
    error = "no OpenGL: install the Debian packages libegl-mesa0 libgl1-mesa-dri";
    return false;
  }
  show.renderer->SetViewAndProjection(width, height, 0, 0);
  int w = 0;
  int h = 0;
  show.renderer->ViewportSize(w, h);
  if (w != width || h != height) {
    show.renderer.reset();
    error = "OpenGL cannot draw a frame of " + std::to_string(width) + " by " + std::to_string(height) + " pixels";
    return false;
  }
  return true;
}
