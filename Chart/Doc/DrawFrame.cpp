// One complete picture of a frame's description: the order of everything drawn in a frame, and
// the anti-aliasing passes around it; and the show's frames drawn through their descriptions.
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"

void DrawFrameDescription(CGLRenderer& gl, const FrameDescription& frame, bool swap) {
  const int passes = PassCount(frame.antiAliasing);
  gl.SetAspectRatio(frame.aspectRatio);
  gl.BindTexture(nullptr);
  gl.SetLighting(frame.lighting);
  gl.SetChartTransform(frame.state);
  gl.Accumulate(kAccumulatePrepare, passes);
  for (int pass = 0; pass < passes; ++pass) {
    if (frame.background)
      gl.DrawBackgroundImage(*frame.background);
    else
      gl.Clear(true);
    double jx = 0;
    double jy = 0;
    PassJitter(passes, pass, jx, jy);
    gl.SetViewAndProjection(-1, -1, jx, jy);
    DrawWalls(gl, frame);
    DrawGrid(gl, frame);
    DrawSeries(gl, frame);
    DrawValueAxis(gl, frame);
    DrawCategoryAxis(gl, frame);
    DrawTitle(gl, frame);
    gl.Accumulate(pass == 0 ? kAccumulateFirstPass : kAccumulateFurtherPass, passes);
  }
  gl.Accumulate(kAccumulateFinish, passes);
  gl.Present(swap);
}

void RenderDescription(CGLRenderer& gl, const FrameDescription& frame, CDib* image, int bitsPerPixel) {
  const bool alpha = bitsPerPixel == 32;
  const bool wasAlpha = gl.AlphaOutput();
  gl.SetAlphaOutput(alpha);
  DrawFrameDescription(gl, frame, false);
  if (image)
    gl.ReadFrame(*image, alpha ? 32 : 24);
  gl.SetAlphaOutput(wasAlpha);
}

bool CShow::RenderFrame(int frame, CDib* image) { return RenderTime(frame, image, 24); }

bool CShow::RenderTime(double frame, CDib* image, int bitsPerPixel) {
  if (!renderer) {
    GoToTime(frame, false);
    return true;
  }
  FrameDescription description;
  DescribeMovieFrame(frame, description);
  RenderDescription(*renderer, description, image, bitsPerPixel);
  return true;
}

bool CShow::RenderFields(int frame, CDib& image, CDib& scratch, int bitsPerPixel, FieldOrder order, int direction) {
  // Played backwards the second field lies half a frame before the first: 59, 58.5, 58, ...
  RenderTime(frame + (direction < 0 ? -0.5 : 0.5), &scratch, bitsPerPixel);
  RenderTime(frame, &image, bitsPerPixel);
  // The first field in time is the frame's own render; the other field's lines come from the second.
  return InterleaveFields(image, scratch, order);
}
