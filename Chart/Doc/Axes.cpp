// The value axis at the right of the box and the category ticks and labels below it (or
// radiating from a pie's slices).
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"

#include <cmath>

namespace {
float TextScale(const CShow& show) { return show.settings.valuesFont.size * 0.005f; }

// x of category k's label under the bars; the labels keep their own spacing, a little off the bars' centres.
float BarLabelX(int k, int n, int seriesWidth) {
  const float bl = seriesWidth * 0.01f / n;
  const float gl = (1.5f - seriesWidth / 100.0f) / (n + 1);
  return -0.75f + gl + bl / 2 + k * (gl + bl);
}

void DrawPieLabels(const CShow& show, CGLRenderer& gl, float tickLength) {
  const ChartSettings& cs = show.settings;
  const int n = CategoryCount(show);
  float angles[kMaxLabels + 1];
  if (n > kMaxLabels || !PieAngles(show, n, angles))
    return;
  const float r = 0.53f + 0.0025f * cs.seriesWidth;
  const float zf = 0.625f * SeriesDepth(show);
  for (int k = 0; k < n; ++k) {
    const float mid = (angles[k] + angles[k + 1]) / 2;
    // Labels on the left half grow leftward, away from the pie.
    const int alignment = mid > 180 ? kAlignRight : kAlignLeft;
    const float theta = (360 - mid) * 0.0174532f;
    const float sx = -std::sin(theta);
    const float cy = std::cos(theta);
    DrawChartLine(gl, cs.tickColour, r * sx, r * cy, zf, (r + tickLength) * sx, (r + tickLength) * cy, zf);
    const float out = r + tickLength + 0.03f;
    DrawChartText(gl, FieldText(cs.labels[k]).text, cs.valuesFont, out * sx, out * cy, zf + 0.002f, alignment, 0);
  }
}
} // namespace

void DrawChartText(CGLRenderer& gl, const char* text, const FontSpec& font, float x, float y, float z, int alignment,
                   float tilt) {
  GLVertex anchor;
  CGLRenderer::MakeVertex(anchor, font.colour, x, y, z, 1);
  gl.DrawText3D(text, anchor, font, alignment, tilt);
}

void DrawValueAxis(const CShow& show) {
  const ChartSettings& cs = show.settings;
  if (!show.renderer || cs.style == kStylePie || cs.tickLength == 0)
    return;
  CGLRenderer& gl = *show.renderer;
  const float tick = cs.tickLength / 600.0f;
  const int bands = GridBands(show);
  int stepFactor = 10 - cs.tickLines / 10;
  if (stepFactor < 1)
    stepFactor = 1;
  const float fs = TextScale(show);
  const float textX = 0.78f + tick;
  const float lift = 0.33f * fs;

  DrawChartLine(gl, cs.tickColour, 0.77f, 0.5f, 0, 0.77f, -0.5f, 0);
  DrawChartLine(gl, cs.tickColour, 0.77f, 0.5f, 0, 0.77f + tick, 0.5f, 0);
  DrawChartLine(gl, cs.tickColour, 0.77f, -0.5f, 0, 0.77f + tick, -0.5f, 0);

  char text[256];
  FieldText prefix(cs.prefix);
  FieldText suffix(cs.suffix);
  FormatValue(text, cs.dataMax, cs.decimalPlaces, prefix.text, suffix.text);
  DrawChartText(gl, text, cs.valuesFont, textX, 0.5f - lift, 0, kAlignLeft, 0);

  // Inner ticks sit just above every stepFactor-th grid line; no grid, no inner ticks.
  int intervals = 0;
  float step = 0;
  if (bands > 0) {
    step = stepFactor * 0.99f / bands;
    intervals = static_cast<int>(1 / step);
  }
  if (intervals > 1) {
    const float dv = (cs.dataMax - cs.dataMin) / intervals;
    for (int i = 1; i < intervals; ++i) {
      const float y = 0.5f - i * step;
      DrawChartLine(gl, cs.tickColour, 0.77f, y, 0, 0.77f + tick, y, 0);
      FormatValue(text, cs.dataMin + (intervals - i) * dv, cs.decimalPlaces, nullptr, nullptr);
      DrawChartText(gl, text, cs.valuesFont, textX, y - lift, 0, kAlignLeft, 0);
    }
  }

  FormatValue(text, cs.dataMin, cs.decimalPlaces, prefix.text, suffix.text);
  DrawChartText(gl, text, cs.valuesFont, textX, -0.5f - lift, 0, kAlignLeft, 0);
  gl.BindTexture(nullptr);
}

void DrawCategoryAxis(const CShow& show) {
  const ChartSettings& cs = show.settings;
  if (!show.renderer || cs.tickLength == 0)
    return;
  CGLRenderer& gl = *show.renderer;
  const float tick = cs.tickLength * 0.0025f;
  if (cs.style == kStylePie) {
    DrawPieLabels(show, gl, tick);
    gl.BindTexture(nullptr);
    return;
  }
  const int n = CategoryCount(show);
  const float lift = 0.33f * TextScale(show);
  for (int k = 0; k < n; ++k) {
    const float x = cs.style == kStyleBar ? BarLabelX(k, n, cs.seriesWidth) : PointX(k, n, cs.seriesWidth);
    const FieldText label(cs.labels[k]);
    if (cs.seeBottom) {
      // Lying on the floor in front of the box, top toward the back wall.
      const float z = WallDepth(show) + 0.03f;
      DrawChartText(gl, label.text, cs.valuesFont, x + 0.01f, -0.5f, z + tick + 0.03f + lift, kAlignCentre, 270);
      DrawChartLine(gl, cs.tickColour, x, -0.5f, z, x, -0.5f, z + tick);
    } else {
      DrawChartText(gl, label.text, cs.valuesFont, x + 0.01f, -0.53f - tick - 0.03f - lift, 0, kAlignCentre, 0);
      DrawChartLine(gl, cs.tickColour, x, -0.53f, 0, x, -0.53f - tick, 0);
    }
  }
  gl.BindTexture(nullptr);
}
