// The chart's title, centred over the box.
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"

void DrawTitle(CGLRenderer& gl, const FrameDescription& frame) {
  if (frame.title[0] == 0)
    return;
  // The baseline stands above the top edge by spacing percent of the font size (0.12 by default).
  const float y = 0.5f + frame.titleFont.size * 0.01f * frame.spacing * 0.01f;
  DrawChartText(gl, FieldText(frame.title).text, frame.titleFont, 0, y, 0, kAlignCentre, 0);
}
