// Where the control strip's parts lie on the main window's client area, computed from the
// main window's and the scene view's screen rectangles. All results are client pixels.
#pragma once

#include "../../Common/CrossPlatform/Types.h"
#include "../../Common/Utilities/RectUtils.h"
#include "../Doc/Show.h"

// The window metrics the layout uses, in pixels.
struct StripMetrics {
  int caption = 0;
  int menu = 0;
  int scrollArrow = 0;   // width of a horizontal scroll-bar arrow
  int dialogFrame = 0;
};

struct StripLayout {
  int m = 0;            // margin: a thirtieth of the window's width
  int right = 0;        // R: the strip's right edge
  int sceneLeft = 0;    // L
  int sceneTop = 0;     // T
  int sceneBottom = 0;  // B
  Rect panel;
  Rect modeMark[3];     // the radio marks of Move Chart, Spin Chart, Edit Data
  Point modeLabel[3];   // right end of each label
  Point rateText;       // right end of the frame-rate text
  Rect transportBox;
  Rect playBackward;
  Rect stop;
  Rect playForward;
  Rect keyFrame;
  Rect timecodeBox;
};

constexpr int kButtonSize = 19;

// window and scene are screen rectangles, client the main window's client rectangle.
StripLayout LayoutControlStrip(const Rect& window, const Rect& scene, const Rect& client, const StripMetrics& metrics);

// The scene view mode a click on the mode switch selects, or -1 when it misses the switch.
int ModeAtPoint(const StripLayout& layout, int x, int y);

// The readout texts, as "%d,%d" of the truncated values: Pos in thousandths of the view,
// Size in percent, Rot in degrees. Each buffer holds at least 32 bytes.
void FormatReadouts(const KeyFrame& state, char* position, char* size, char* rotation);
// The frame-rate text: "29.97 fps", with " / Field order swapped" when fieldSwap is set.
void FormatRateText(char* out, int frameRate, bool fieldSwap);

// A rectangle from its left, top and size.
inline Rect MakeRect(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
