// The chart's title, centred over the box.
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"

void DrawTitle(const CShow& show) {
  const ChartSettings& cs = show.settings;
  if (!show.renderer || cs.title[0] == 0)
    return;
  // The baseline stands above the top edge by spacing percent of the font size (0.12 by default).
  const float y = 0.5f + cs.titleFont.size * 0.01f * cs.spacing * 0.01f;
  DrawChartText(*show.renderer, FieldText(cs.title).text, cs.titleFont, 0, y, 0, kAlignCentre, 0);
}
