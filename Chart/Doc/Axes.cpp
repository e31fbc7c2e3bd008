// The value axis at the right of the box and the category ticks and labels below it (or
// radiating from a pie's slices).
#include "ChartParts.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/TextUtils.h"

#include <cmath>

namespace {
float TextScale(const FrameDescription& frame) { return frame.valuesFont.size * 0.005f; }

// x of category k's label under the bars; the labels keep their own spacing, a little off the bars' centres.
float BarLabelX(int k, int n, int seriesWidth) {
  const float bl = seriesWidth * 0.01f / n;
  const float gl = (1.5f - seriesWidth / 100.0f) / (n + 1);
  return -0.75f + gl + bl / 2 + k * (gl + bl);
}

void DrawPieLabels(const FrameDescription& frame, CGLRenderer& gl, float tickLength) {
  const int n = CategoryCount(frame);
  float angles[kMaxLabels + 1];
  if (n > kMaxLabels || !PieAngles(frame, n, angles))
    return;
  const float r = 0.53f + 0.0025f * frame.seriesWidth;
  const float zf = 0.625f * SeriesDepth(frame);
  for (int k = 0; k < n; ++k) {
    const float mid = (angles[k] + angles[k + 1]) / 2;
    // Labels on the left half grow leftward, away from the pie.
    const int alignment = mid > 180 ? kAlignRight : kAlignLeft;
    const float theta = (360 - mid) * 0.0174532f;
    const float sx = -std::sin(theta);
    const float cy = std::cos(theta);
    DrawChartLine(gl, frame.tickColour, r * sx, r * cy, zf, (r + tickLength) * sx, (r + tickLength) * cy, zf);
    const float out = r + tickLength + 0.03f;
    DrawChartText(gl, FieldText(frame.labels[k]).text, frame.valuesFont, out * sx, out * cy, zf + 0.002f, alignment, 0);
  }
}
} // namespace

void DrawChartText(CGLRenderer& gl, const char* text, const FontSpec& font, float x, float y, float z, int alignment,
                   float tilt) {
  GLVertex anchor;
  CGLRenderer::MakeVertex(anchor, font.colour, x, y, z, 1);
  gl.DrawText3D(text, anchor, font, alignment, tilt);
}

void DrawValueAxis(CGLRenderer& gl, const FrameDescription& frame) {
  if (frame.style == kStylePie || frame.tickLength == 0)
    return;
  const float tick = frame.tickLength / 600.0f;
  const int bands = GridBands(frame);
  int stepFactor = 10 - frame.tickLines / 10;
  if (stepFactor < 1)
    stepFactor = 1;
  const float fs = TextScale(frame);
  const float textX = 0.78f + tick;
  const float lift = 0.33f * fs;

  DrawChartLine(gl, frame.tickColour, 0.77f, 0.5f, 0, 0.77f, -0.5f, 0);
  DrawChartLine(gl, frame.tickColour, 0.77f, 0.5f, 0, 0.77f + tick, 0.5f, 0);
  DrawChartLine(gl, frame.tickColour, 0.77f, -0.5f, 0, 0.77f + tick, -0.5f, 0);

  char text[256];
  FieldText prefix(frame.prefix);
  FieldText suffix(frame.suffix);
  FormatValue(text, frame.dataMax, frame.decimalPlaces, prefix.text, suffix.text);
  DrawChartText(gl, text, frame.valuesFont, textX, 0.5f - lift, 0, kAlignLeft, 0);

  // Inner ticks sit just above every stepFactor-th grid line; no grid, no inner ticks.
  int intervals = 0;
  float step = 0;
  if (bands > 0) {
    step = stepFactor * 0.99f / bands;
    intervals = static_cast<int>(1 / step);
  }
  if (intervals > 1) {
    const float dv = (frame.dataMax - frame.dataMin) / intervals;
    for (int i = 1; i < intervals; ++i) {
      const float y = 0.5f - i * step;
      DrawChartLine(gl, frame.tickColour, 0.77f, y, 0, 0.77f + tick, y, 0);
      FormatValue(text, frame.dataMin + (intervals - i) * dv, frame.decimalPlaces, nullptr, nullptr);
      DrawChartText(gl, text, frame.valuesFont, textX, y - lift, 0, kAlignLeft, 0);
    }
  }

  FormatValue(text, frame.dataMin, frame.decimalPlaces, prefix.text, suffix.text);
  DrawChartText(gl, text, frame.valuesFont, textX, -0.5f - lift, 0, kAlignLeft, 0);
  gl.BindTexture(nullptr);
}

void DrawCategoryAxis(CGLRenderer& gl, const FrameDescription& frame) {
  if (frame.tickLength == 0)
    return;
  const float tick = frame.tickLength * 0.0025f;
  if (frame.style == kStylePie) {
    DrawPieLabels(frame, gl, tick);
    gl.BindTexture(nullptr);
    return;
  }
  const int n = CategoryCount(frame);
  const float lift = 0.33f * TextScale(frame);
  for (int k = 0; k < n; ++k) {
    const float x = frame.style == kStyleBar ? BarLabelX(k, n, frame.seriesWidth) : PointX(k, n, frame.seriesWidth);
    const FieldText label(frame.labels[k]);
    if (frame.seeBottom) {
      // Lying on the floor in front of the box, top toward the back wall.
      const float z = WallDepth(frame) + 0.03f;
      DrawChartText(gl, label.text, frame.valuesFont, x + 0.01f, -0.5f, z + tick + 0.03f + lift, kAlignCentre, 270);
      DrawChartLine(gl, frame.tickColour, x, -0.5f, z, x, -0.5f, z + tick);
    } else {
      DrawChartText(gl, label.text, frame.valuesFont, x + 0.01f, -0.53f - tick - 0.03f - lift, 0, kAlignCentre, 0);
      DrawChartLine(gl, frame.tickColour, x, -0.53f, 0, x, -0.53f - tick, 0);
    }
  }
  gl.BindTexture(nullptr);
}
