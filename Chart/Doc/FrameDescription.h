// What one frame of a show shows: a plain record made by evaluating the show at a time
// (CShow::Describe, CShow::DescribeAt), and the chart renderer that draws it, passes included.
// Whoever draws a description needs nothing of the show: a renderer on another thread or in
// another process is handed descriptions, never the show.
#pragma once

#include "Show.h"

#include <cstdint>

class CGLRenderer;

// Descriptions one movie frame is drawn from at most: two fields.
constexpr int kMostFrameDescriptions = 2;

struct FrameDescription {
  // Where the chart stands: x, y, widthScale, heightScale, spin and tilt of the evaluated state
  // (the other fields go along and are not drawn).
  KeyFrame state;
  float aspectRatio = 0.75f; // picture height over width
  int32_t antiAliasing = 0;  // level 0..100: 1 to 4 passes

  // The chart settings a frame reads, in the show's own units; showSet is the evaluated one.
  int32_t style = kStyleBar;
  int32_t visibility = 100;
  int32_t lighting = 0;
  int32_t gridLines = 0;
  PackedColour gridColour = 0;
  int32_t tickLength = 0;
  int32_t tickLines = 0;
  PackedColour tickColour = 0;
  PackedColour wallColour = 0;
  uint8_t seeBack = 0;
  uint8_t seeLeft = 0;
  uint8_t seeBottom = 0;
  float dataMin = 0;
  float dataMax = 0;
  int32_t placement = kPlaceAside;
  int32_t seriesWidth = 0;
  int32_t seriesDepth = 0;
  uint8_t animateData = 0;
  int32_t showSet = 0; // 0 all sets, 1..4 one
  PackedColour setColour[kMaxSets] = {};
  FontSpec titleFont;
  FontSpec valuesFont;
  int32_t decimalPlaces = 0;
  int32_t spacing = 0;

  // The texts, as the show's fields hold them (terminated, or filling all 64 bytes).
  char title[kTextSize] = {};
  char prefix[kTextSize] = {};
  char suffix[kTextSize] = {};
  char labels[kMaxLabels][kTextSize] = {};

  // Texture pictures by file (an empty name: none); the renderer loads and keeps them.
  FileSpec wallTexture;
  FileSpec setTexture[kMaxSets];

  // Data sets 1 to 4 and, while "Animate Data?" is on, the values animated between keyframes.
  float values[kMaxSets][kMaxLabels] = {};
  float currentValues[kMaxLabels] = {};

  // The picture behind the chart, or null for black. Not owned: it belongs to whoever made the
  // description (the show, a movie's copy of it, the channel reader) and must outlive drawing.
  const CDib* background = nullptr;
};

// One complete picture of frame in gl's viewport: background or black, walls, grid, series,
// value axis, category labels and title, once per anti-aliasing pass and averaged; swap
// presents it on the renderer's window.
void DrawFrameDescription(CGLRenderer& gl, const FrameDescription& frame, bool swap);
// Draws frame without presenting and, when image is given, reads it back into image at the
// viewport's size: 24 bits, or with bitsPerPixel 32 the coverage as straight alpha.
void RenderDescription(CGLRenderer& gl, const FrameDescription& frame, CDib* image, int bitsPerPixel);
