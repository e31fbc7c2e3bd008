// The chart box: back wall, left wall and floor, and the grid lines across them.
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"

namespace {
// DrawPanel's edge bits: A-B, B-C, D-C and A-D are left unoutlined.
constexpr int kEdgeAB = 1;
constexpr int kEdgeBC = 2;
constexpr int kEdgeDC = 4;
constexpr int kEdgeAD = 8;

void Panel(CGLRenderer& gl, PackedColour colour, const float corners[4][3], int mask) {
  GLVertex quad[4];
  for (int i = 0; i < 4; ++i)
    CGLRenderer::MakeVertex(quad[i], colour, corners[i][0], corners[i][1], corners[i][2], 1);
  gl.DrawPanel(quad, mask);
}
} // namespace

void DrawWalls(const CShow& show) {
  const ChartSettings& cs = show.settings;
  if (!show.renderer || cs.style == kStylePie)
    return;
  CGLRenderer& gl = *show.renderer;
  const float d = WallDepth(show);
  gl.BindTexture(&cs.wallTexture);
  // An edge two visible walls share is outlined by neither.
  if (cs.seeBack) {
    const float back[4][3] = {{-0.75f, 0.5f, 0}, {0.75f, 0.5f, 0}, {0.75f, -0.5f, 0}, {-0.75f, -0.5f, 0}};
    Panel(gl, cs.wallColour, back, (cs.seeLeft ? kEdgeAD : 0) | (cs.seeBottom ? kEdgeDC : 0));
  }
  if (cs.seeLeft) {
    const float left[4][3] = {{-0.75f, 0.5f, d}, {-0.75f, 0.5f, 0}, {-0.75f, -0.5f, 0}, {-0.75f, -0.5f, d}};
    Panel(gl, cs.wallColour, left, (cs.seeBack ? kEdgeBC : 0) | (cs.seeBottom ? kEdgeDC : 0));
  }
  if (cs.seeBottom) {
    const float floor[4][3] = {{-0.75f, -0.5f, d}, {-0.75f, -0.5f, 0}, {0.75f, -0.5f, 0}, {0.75f, -0.5f, d}};
    Panel(gl, cs.wallColour, floor, (cs.seeBack ? kEdgeBC : 0) | (cs.seeLeft ? kEdgeAB : 0));
  }
  gl.BindTexture(nullptr);
}

void DrawChartLine(CGLRenderer& gl, PackedColour colour, float x0, float y0, float z0, float x1, float y1, float z1) {
  GLVertex a;
  GLVertex b;
  CGLRenderer::MakeVertex(a, colour, x0, y0, z0, 1);
  CGLRenderer::MakeVertex(b, colour, x1, y1, z1, 1);
  const GLVertex normal{0, 0, 1};
  gl.DrawLine(a, b, 2, &normal);
}

void DrawGrid(const CShow& show) {
  const ChartSettings& cs = show.settings;
  if (!show.renderer || cs.style == kStylePie)
    return;
  CGLRenderer& gl = *show.renderer;
  const int bands = GridBands(show);
  if (bands <= 1)
    return;
  // Back lines lie just in front of the back wall, shown or not; left ones just inside the left wall.
  for (int i = 1; i < bands; ++i) {
    const float y = 0.5f - static_cast<float>(i) / bands;
    DrawChartLine(gl, cs.gridColour, -0.745f, y, 0.005f, 0.745f, y, 0.005f);
  }
  if (!cs.seeLeft)
    return;
  const float d = WallDepth(show);
  for (int i = 1; i < bands; ++i) {
    const float y = 0.5f - static_cast<float>(i) / bands;
    DrawChartLine(gl, cs.gridColour, -0.745f, y, d, -0.745f, y, 0);
  }
}
