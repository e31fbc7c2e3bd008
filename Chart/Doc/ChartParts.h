// The parts of one drawing pass of a frame, in the order DrawFrame calls them, and the few
// quantities they share. Everything is in chart units: the box runs from -0.75 to 0.75 across,
// -0.5 (the floor, dataMin) to 0.5 (the top edge, dataMax) up, and z from 0 at the back wall
// toward the viewer. Each part draws one frame's description with gl.
#pragma once

#include "FrameDescription.h"

#include <cstring>

class CGLRenderer;

void DrawWalls(CGLRenderer& gl, const FrameDescription& frame);
void DrawGrid(CGLRenderer& gl, const FrameDescription& frame);
void DrawSeries(CGLRenderer& gl, const FrameDescription& frame);
void DrawValueAxis(CGLRenderer& gl, const FrameDescription& frame);
void DrawCategoryAxis(CGLRenderer& gl, const FrameDescription& frame);
void DrawTitle(CGLRenderer& gl, const FrameDescription& frame);

// Passes of the anti-aliasing level 0..100 (1 to 4) and the pixel jitter of pass i.
int PassCount(int level);
void PassJitter(int passCount, int pass, double& x, double& y);

// The bands the grid divides the height into: gridLines / 6, 0 to 16. A damaged file's
// gridLines outside the slider's 0 to 100 counts as the nearer end.
int GridBands(const FrameDescription& frame);

// One more than the highest column (0..31) holding a non-zero value in data sets 1 to 4.
int CategoryCount(const FrameDescription& frame);

// The values drawn for data set s (0..3): the animated values while "Animate Data?" is on.
// Points into the description.
const float* ShownRow(const FrameDescription& frame, int set);

// The one row a pie shows: the animated values, else data set 1. Points into the description.
const float* PieRow(const FrameDescription& frame);
// The angles in degrees, clockwise from the top, at which the pie's n slices start: angles[k]
// for slice k and angles[n] = 360. Worked out in double with every value taken as the program
// keeps numbers (infinity as the largest float, not-a-number as 0), so values near a float's
// limit still share the circle. False (angles untouched) when nothing lies above dataMin.
bool PieAngles(const FrameDescription& frame, int n, float* angles);

// Width of the areas' and lines' point span (0.75 at seriesWidth 0 up to 1.5 at 100).
float PointSpan(int seriesWidth);
// x of point k of n on that span, centred on 0; a single point sits at the span's left end.
float PointX(int k, int n, int seriesWidth);

// A chart line, width 2, alpha 1, facing the viewer.
void DrawChartLine(CGLRenderer& gl, PackedColour colour, float x0, float y0, float z0, float x1, float y1, float z1);
// A text in font and its colour, alpha 1, anchored at (x, y, z); tilt in degrees about x.
void DrawChartText(CGLRenderer& gl, const char* text, const FontSpec& font, float x, float y, float z, int alignment,
                   float tilt);

// A text field of the show as a terminated string, even when a file filled all its bytes.
struct FieldText {
  char text[kTextSize + 1] = {};
  explicit FieldText(const char (&field)[kTextSize]) { std::memcpy(text, field, kTextSize); }
};

// Chart height of a value: dataMin on the floor, dataMin + range on the top edge.
inline float ValueHeight(float value, float dataMin, float range) { return -0.5f + (value - dataMin) / range; }

// Depth of the left wall and the floor (0 to 0.5) and of the series (0 to 0.333).
inline float WallDepth(const FrameDescription& frame) { return frame.seriesDepth * 0.005f; }
inline float SeriesDepth(const FrameDescription& frame) { return frame.seriesDepth / 300.0f; }
