// The two show records: the chart placement of a frame and a text's font, read by the document
// and the renderer alike.
// Both are packed memory images of the show file.
#pragma once

#include "../CrossPlatform/Types.h"

#include <cstddef>
#include <cstdint>

// Font style bits; kFontLit makes text lit like the chart (only a show file can set it).
constexpr int32_t kFontBold = 1;
constexpr int32_t kFontItalic = 2;
constexpr int32_t kFontUnderline = 4;
constexpr int32_t kFontLit = 4096;

#pragma pack(push, 1)
// A keyframe, and also the evaluated state of a frame. 56 bytes as the show file stores it.
struct KeyFrame {
  float x = 0; // 1.0 is the width of the view
  float reserved0 = 0;
  float y = 0;          // 1.0 is the height of the view
  float widthScale = 0; // 1.0 = 100 %
  float heightScale = 0;
  float spin = 0;      // degrees about the vertical axis
  float tilt = 0;      // degrees about the horizontal axis
  float reserved7 = 0; // interpolated like the others, used by nothing
  float ease = 0;      // easing code of the segment starting here
  float dataSet = 0;   // 0 all sets, 1..4 one set
  float reserved10 = 0;
  float reserved11 = 0; // keyframe 0 carries maxFrame here in a saved file
  int32_t frame = 0;
  int16_t reserved13 = 0;
  int16_t selectedMark = 0; // cleared whenever a keyframe is stored; non-zero marks the selected one
};

// Font and colour of a text in the show: 268 bytes.
struct FontSpec {
  float size = 0;    // points
  int32_t style = 0; // kFontBold | kFontItalic | kFontUnderline
  char face[256] = {};
  PackedColour colour = 0;
};
#pragma pack(pop)

static_assert(sizeof(KeyFrame) == 56);
static_assert(offsetof(KeyFrame, reserved11) == 44);
static_assert(offsetof(KeyFrame, frame) == 48);
static_assert(sizeof(FontSpec) == 268);
