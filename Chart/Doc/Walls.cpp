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

void DrawWalls(CGLRenderer& gl, const FrameDescription& frame) {
  if (frame.style == kStylePie)
    return;
  const float d = WallDepth(frame);
  gl.BindTexture(&frame.wallTexture);
  // An edge two visible walls share is outlined by neither.
  if (frame.seeBack) {
    const float back[4][3] = {{-0.75f, 0.5f, 0}, {0.75f, 0.5f, 0}, {0.75f, -0.5f, 0}, {-0.75f, -0.5f, 0}};
    Panel(gl, frame.wallColour, back, (frame.seeLeft ? kEdgeAD : 0) | (frame.seeBottom ? kEdgeDC : 0));
  }
  if (frame.seeLeft) {
    const float left[4][3] = {{-0.75f, 0.5f, d}, {-0.75f, 0.5f, 0}, {-0.75f, -0.5f, 0}, {-0.75f, -0.5f, d}};
    Panel(gl, frame.wallColour, left, (frame.seeBack ? kEdgeBC : 0) | (frame.seeBottom ? kEdgeDC : 0));
  }
  if (frame.seeBottom) {
    const float floor[4][3] = {{-0.75f, -0.5f, d}, {-0.75f, -0.5f, 0}, {0.75f, -0.5f, 0}, {0.75f, -0.5f, d}};
    Panel(gl, frame.wallColour, floor, (frame.seeBack ? kEdgeBC : 0) | (frame.seeLeft ? kEdgeAB : 0));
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

void DrawGrid(CGLRenderer& gl, const FrameDescription& frame) {
  if (frame.style == kStylePie)
    return;
  const int bands = GridBands(frame);
  if (bands <= 1)
    return;
  // Back lines lie just in front of the back wall, shown or not; left ones just inside the left wall.
  for (int i = 1; i < bands; ++i) {
    const float y = 0.5f - static_cast<float>(i) / bands;
    DrawChartLine(gl, frame.gridColour, -0.745f, y, 0.005f, 0.745f, y, 0.005f);
  }
  if (!frame.seeLeft)
    return;
  const float d = WallDepth(frame);
  for (int i = 1; i < bands; ++i) {
    const float y = 0.5f - static_cast<float>(i) / bands;
    DrawChartLine(gl, frame.gridColour, -0.745f, y, d, -0.745f, y, 0);
  }
}
