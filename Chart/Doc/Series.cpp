// The data sets as solid shapes inside the chart box: bars, area ribbons, line ribbons, marker
// cubes or pie slices, one drawing pass at a time.
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"

namespace {

// What one call works from: which sets are drawn and the shared measures.
struct SeriesFrame {
  const FrameDescription& d;
  CGLRenderer& gl;
  bool present[kMaxSets] = {};
  int n = 0;        // categories
  int setCount = 0; // present sets
  int first = 0;    // sets first..last-1 are considered
  int last = 0;
  float alpha = 1;
  float range = 0;
  float depth = 0; // Ds

  SeriesFrame(const FrameDescription& frame, CGLRenderer& r) : d(frame), gl(r) {}

  bool Aside() const { return d.placement != kPlaceStacked; }
  bool AllSets() const { return d.showSet == 0; }
  PackedColour Colour(int set) const { return d.animateData ? d.setColour[0] : d.setColour[set]; }
  const FileSpec& Texture(int set) const { return d.animateData ? d.setTexture[0] : d.setTexture[set]; }
  // Height above dataMin at category k: the set's own value aside, the running sum of the
  // table's rows first..set when stacked (the animated values never add up).
  float Raised(int set, int k) const {
    if (Aside())
      return ShownRow(d, set)[k] - d.dataMin;
    float sum = 0;
    for (int j = first; j <= set; ++j)
      sum += d.values[j][k] - d.dataMin;
    return sum;
  }
  float Top(int set, int k) const { return -0.5f + Raised(set, k) / range; }
  // A quad from its four corners (top-left, top-right, bottom-right, bottom-left) at depth z.
  void Quad(GLVertex quad[4], PackedColour colour, float z, float ax, float ay, float bx, float by, float cx, float cy,
            float dx, float dy) const {
    CGLRenderer::MakeVertex(quad[0], colour, ax, ay, z, alpha);
    CGLRenderer::MakeVertex(quad[1], colour, bx, by, z, alpha);
    CGLRenderer::MakeVertex(quad[2], colour, cx, cy, z, alpha);
    CGLRenderer::MakeVertex(quad[3], colour, dx, dy, z, alpha);
  }
};

void DrawBars(SeriesFrame& f) {
  const int n = f.n;
  const float bw = f.d.seriesWidth * 0.014999992f / n;
  const float gap = (1.5f - n * bw) / (n + 1);
  const float step = gap + bw;
  float sw = f.Aside() ? bw / (f.last - f.first) : bw;
  float d = f.depth;
  float zb = f.depth / 4;
  float xo = 0;
  for (int s = f.first; s < f.last; ++s) {
    if (!f.present[s])
      continue;
    f.gl.BindTexture(&f.Texture(s));
    float x = -0.75f + gap + xo;
    if (f.Aside() && f.AllSets())
      x += s * sw;
    const float z = zb + d;
    for (int k = 0; k < n; ++k) {
      const float top = f.Top(s, k);
      GLVertex quad[4];
      f.Quad(quad, f.Colour(s), z, x, top, x + sw, top, x + sw, -0.5f, x, -0.5f);
      f.gl.DrawBox(quad, d);
      x += step;
    }
    // Each later, taller stack segment is a little narrower and shallower so the earlier ones show.
    if (!f.Aside()) {
      sw -= 0.001f;
      d -= 0.0005f;
      zb -= 0.0005f;
      xo += 0.0005f;
    }
  }
}

void DrawAreas(SeriesFrame& f) {
  const int n = f.n;
  const float span = PointSpan(f.d.seriesWidth);
  float dz = 0.9375f * f.depth;
  if (f.AllSets() || !f.Aside())
    dz /= f.setCount;
  float zf = 1.25f * f.depth;
  float xo = 0;
  for (int s = f.first; s < f.last; ++s) {
    if (!f.present[s])
      continue;
    f.gl.BindTexture(&f.Texture(s));
    if (n - 1 > 0) {
      const float step = span / (n - 1) - xo;
      float x = -span / 2 + xo;
      for (int k = 0; k + 1 < n; ++k) {
        const float y0 = f.Top(s, k);
        const float y1 = f.Top(s, k + 1);
        GLVertex quad[4];
        f.Quad(quad, f.Colour(s), zf, x, y0, x + step, y1, x + step, -0.5f, x, -0.5f);
        f.gl.DrawBox(quad, dz);
        x += step;
      }
    }
    if (!f.Aside()) {
      xo += 0.0005f;
      zf -= 0.0005f;
    } else if (f.AllSets()) {
      zf -= dz;
    }
  }
}

void DrawLines(SeriesFrame& f) {
  const int n = f.n;
  const float span = PointSpan(f.d.seriesWidth);
  float dz = 0.9375f * f.depth;
  if (f.AllSets())
    dz /= f.setCount;
  float zf = 1.25f * f.depth;
  const float ribbon = 0.025f;
  for (int s = f.first; s < f.last; ++s) {
    if (!f.present[s])
      continue;
    f.gl.BindTexture(&f.Texture(s));
    if (n - 1 > 0) {
      const float step = span / (n - 1);
      const float* row = ShownRow(f.d, s);
      float x = -span / 2;
      for (int k = 0; k + 1 < n; ++k) {
        const float y0 = ValueHeight(row[k], f.d.dataMin, f.range);
        const float y1 = ValueHeight(row[k + 1], f.d.dataMin, f.range);
        GLVertex quad[4];
        f.Quad(quad, f.Colour(s), zf, x, y0, x + step, y1, x + step, y1 - ribbon, x, y0 - ribbon);
        f.gl.DrawBox(quad, dz);
        x += step;
      }
    }
    if (f.AllSets())
      zf -= dz;
  }
}

void DrawMarkers(SeriesFrame& f) {
  const int n = f.n;
  const float ms = f.d.seriesWidth * 0.013333334f / n;
  float dz = 0.9375f * f.depth;
  if (f.AllSets())
    dz /= f.setCount;
  float zf = 1.25f * f.depth;
  // Marker centres run from -0.5 to 0.5 whatever the width.
  const float step = n > 1 ? 1.0f / (n - 1) : 0.0f;
  for (int s = f.first; s < f.last; ++s) {
    if (!f.present[s])
      continue;
    f.gl.BindTexture(&f.Texture(s));
    const float* row = ShownRow(f.d, s);
    float x = -0.5f - ms / 2;
    for (int k = 0; k < n; ++k) {
      const float yc = ValueHeight(row[k], f.d.dataMin, f.range);
      GLVertex quad[4];
      f.Quad(quad, f.Colour(s), zf, x, yc + ms / 2, x + ms, yc + ms / 2, x + ms, yc - ms / 2, x, yc - ms / 2);
      f.gl.DrawBox(quad, zf / 2);
      x += step;
    }
    if (f.Aside() && f.AllSets())
      zf -= dz;
  }
}

void DrawPie(SeriesFrame& f) {
  float angles[kMaxLabels + 1];
  if (f.n > kMaxLabels || !PieAngles(f.d, f.n, angles))
    return;
  const float thickness = 1.25f * f.depth;
  const float explode = 0.0025f * f.d.seriesWidth;
  f.gl.BindTexture(&f.d.setTexture[0]);
  for (int k = 0; k < f.n; ++k) {
    PackedColour colour = f.d.setColour[0];
    const FileSpec* texture = &f.d.setTexture[0];
    if (!f.d.animateData) {
      colour = f.d.setColour[k % kMaxSets];
      texture = &f.d.setTexture[k % kMaxSets];
      // From the fifth category on the colours come round again at half brightness.
      if (k >= kMaxSets)
        colour = MakeColour(ColourRed(colour) / 2, ColourGreen(colour) / 2, ColourBlue(colour) / 2);
    }
    f.gl.BindTexture(texture);
    GLVertex centre;
    CGLRenderer::MakeVertex(centre, colour, 0, 0, -0.625f * f.depth, f.alpha);
    f.gl.DrawPieSlice(centre, angles[k], angles[k + 1], 0.5f, thickness, explode);
  }
}

} // namespace

void DrawSeries(CGLRenderer& gl, const FrameDescription& frame) {
  SeriesFrame f(frame, gl);
  for (int s = 0; s < kMaxSets; ++s) {
    for (int k = 0; k < kMaxLabels && !f.present[s]; ++k)
      f.present[s] = frame.values[s][k] != 0.0f;
    f.setCount += f.present[s];
  }
  f.n = CategoryCount(frame);
  f.range = frame.dataMax - frame.dataMin;
  if (f.n == 0 || f.setCount == 0 || f.range == 0)
    return;
  // A set number a show file may hold beyond 1..4 selects nothing rather than a row outside.
  if (frame.showSet == 0) {
    f.first = 0;
    f.last = f.setCount;
  } else {
    f.first = frame.showSet - 1;
    f.last = frame.showSet;
  }
  if ((f.first < 0 || f.last > kMaxSets) && frame.style != kStylePie)
    return;
  f.alpha = frame.visibility * 0.01f;
  f.depth = SeriesDepth(frame);
  switch (frame.style) {
  case kStyleBar:
    DrawBars(f);
    break;
  case kStyleArea:
    DrawAreas(f);
    break;
  case kStyleLine:
    DrawLines(f);
    break;
  case kStyleMarker:
    DrawMarkers(f);
    break;
  case kStylePie:
    DrawPie(f);
    break;
  default:
    return;
  }
  f.gl.BindTexture(nullptr);
}
