// One complete picture of the show: the order of everything drawn in a frame, and the
// anti-aliasing passes around it.
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/Globals.h"

void CShow::DrawFrame(int level, bool noBackground, bool swap) {
  if (!renderer)
    return;
  CGLRenderer& gl = *renderer;
  const int passes = PassCount(level);

  gl.BindTexture(nullptr);
  gl.SetLighting(settings.lighting);
  gl.SetChartTransform(currentState);
  gl.Accumulate(kAccumulatePrepare, passes);
  const bool backgroundReady = FetchBackgroundFrame(renderCopy_ ? evaluatedFrame : gCurrentFrame);
  const bool withBackground = settings.seeVideo && !noBackground && backgroundReady;

  for (int pass = 0; pass < passes; ++pass) {
    if (withBackground)
      gl.DrawBackgroundImage(backgroundImage);
    else
      gl.Clear(true);
    double jx = 0;
    double jy = 0;
    PassJitter(passes, pass, jx, jy);
    gl.SetViewAndProjection(-1, -1, jx, jy);
    DrawWalls(*this);
    DrawGrid(*this);
    DrawSeries(*this);
    DrawValueAxis(*this);
    DrawCategoryAxis(*this);
    DrawTitle(*this);
    gl.Accumulate(pass == 0 ? kAccumulateFirstPass : kAccumulateFurtherPass, passes);
  }
  gl.Accumulate(kAccumulateFinish, passes);
  gl.Present(swap);
}

bool CShow::RenderFrame(int frame, CDib* image) {
  GoToFrame(frame, false);
  if (!renderer)
    return true;
  DrawFrame(settings.antiAliasing, false, false);
  if (image)
    renderer->ReadFrame(*image);
  return true;
}

bool CShow::RenderTime(double frame, CDib* image, int bitsPerPixel) {
  GoToTime(frame, false);
  if (!renderer)
    return true;
  const bool alpha = bitsPerPixel == 32;
  const bool wasAlpha = renderer->AlphaOutput();
  renderer->SetAlphaOutput(alpha);
  DrawFrame(settings.antiAliasing, false, false);
  if (image)
    renderer->ReadFrame(*image, alpha ? 32 : 24);
  renderer->SetAlphaOutput(wasAlpha);
  return true;
}

bool CShow::RenderFields(int frame, CDib& image, CDib& scratch, int bitsPerPixel, FieldOrder order) {
  RenderTime(frame + 0.5, &scratch, bitsPerPixel);
  RenderTime(frame, &image, bitsPerPixel);
  // The first field in time is the earlier render; the other field's lines come from the later one.
  return InterleaveFields(image, scratch, order);
}
