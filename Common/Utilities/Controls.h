// The small controls the forms, the colour chooser, the property tabs and the control strip draw
// by hand: radio button, check box, slider, text field, colour swatch, rounded button, title bar
// and the raised panel they sit on, with the pointer rules they share (rows under the pointer,
// a slider's value from the pointer, dragging a slider). Each control is a function of its
// rectangle and its value, drawn through the layer's 2D primitives (lines, fills, curves, text)
// on the current surface; callers only lay them out. Coordinates are the surface's pixels, y down,
// a rectangle's right and bottom edges outside it. Text goes in the current font (callers select
// it) with a transparent background.
#pragma once

#include "../CrossPlatform/Types.h"
#include "RectUtils.h"

// The colours of the controls. kLightGrey (192) is the body of every form and page.
constexpr PackedColour kBevelDark = MakeColour(64, 64, 64);
constexpr PackedColour kSliderMark = MakeColour(96, 96, 96);
constexpr PackedColour kDisabledGrey = MakeColour(128, 128, 128);
constexpr PackedColour kFolderFill = MakeColour(224, 224, 224);

// A form's body: r filled light grey with a 1-pixel raised bevel (white top and left, dark grey
// right and bottom) on its outermost pixels.
void DrawFormPanel(const Rect& r);

// A title bar: r filled black with rounded corners (corner size 4), the title in white centred on
// the bar's middle with its top at textTop.
void DrawTitleBar(const Rect& r, const char* title, int textTop);

// The radio mark: a 1-pixel circle in rect; when on, also a filled circle inset to (left + 2,
// top + 2, right − 1, bottom − 1). Nothing is cleared.
void DrawRadioMark(PackedColour colour, const Rect& rect, bool on);
// A check box: rect filled with the colour and framed black; when checked, a black cross from
// the top left to the bottom right of the rectangle inset by 2, and from its (right − 1, top)
// to (left − 1, bottom).
void DrawCheckBox(PackedColour colour, const Rect& rect, bool checked);
// A slider over rect: the label area (to rect.right + the width of "100" + 6) filled with back,
// the track (left + 4, bottom − 3, right − 4, bottom) and a down-pointing mark at percent in the
// mark colour, and the label value in black with its top at rect.top − 2, left-aligned 6 pixels
// right of the track or centred 16 pixels right of it.
void DrawSlider(PackedColour back, PackedColour mark, const Rect& rect, int percent, int maximum, bool centredLabel);
// The label value DrawSlider shows: maximum × percent / 100, at most maximum from 100 up and
// maximum − 1 below.
long SliderLabelValue(int percent, int maximum);

// A radio button in the square box (9 or 11 pixels): a 1-pixel circle, black or, disabled, grey;
// when on, a dot of the same colour inset 2 pixels at the top and left and 1 at the right and
// bottom. An off or disabled button has that inset cleared to light grey first.
void DrawRadioButton(const Rect& box, bool on, bool enabled = true);

// A check box: box filled white and framed black; when on, a black cross between the corners of
// the box inset by 2 pixels.
void DrawCheckBoxControl(const Rect& box, bool on);

// A slider over r: the track along r's bottom, a down-pointing mark at percent (0 to 100) and
// the number maximum × percent / 100 (capped at maximum − 1 below 100) to the right, on light
// grey. The label area reaches past r.right by the width of "100" plus 6 (SliderArea).
void DrawSliderControl(const Rect& r, int percent, int maximum);
Rect SliderArea(const Rect& r);
// How a pointer x becomes a slider's value: origin is the x of 0, travel the pixels the range
// takes. The property tabs and the colour chooser take trunc((x − origin) × (1 / travel) ×
// 100) with the factor a single-precision real, limited to 0..maximum (so the chooser's 35
// pixels give 0 to 100 and run on to 255); the forms (fraction) take (x − origin) / travel as a
// double clamped to 0..1, times 100, truncated. Travel 0 or less gives 0.
struct SliderTravel {
  int origin = 0;
  int travel = 0;
  int maximum = 100;
  bool fraction = false;
  int ValueAt(int x) const;
};

// Dragging one slider of a set: a press arms it (by the caller's number for it), every pointer
// move while one is armed gives it the value at the pointer's x, a release or a cancelled drag
// disarms it. The armed number is -1 when none is armed; it lives in the caller's variable when
// one is given (the property tabs keep theirs process-wide), otherwise in the drag itself.
class CSliderDrag {
public:
  CSliderDrag() : armed_(&own_) {}
  explicit CSliderDrag(int& armed) : armed_(&armed) {}
  CSliderDrag(const CSliderDrag&) = delete;
  CSliderDrag& operator=(const CSliderDrag&) = delete;

  void Arm(int slider) { *armed_ = slider; }
  void Disarm() { *armed_ = -1; }
  bool Armed() const { return *armed_ >= 0; }
  int Slider() const { return *armed_; }
  // The value at x while a slider is armed; false, value untouched, when none is.
  bool Follow(int x, const SliderTravel& travel, int& value) const;

private:
  int own_ = -1;
  int* armed_;
};

// The row of a column of controls under a pointer y: (y − firstRowTop) / rowHeight, truncating
// toward zero (so the pixels just above the first row count as row 0 too).
int ControlRowAt(int y, int firstRowTop, int rowHeight);

// A text field: box filled (white, or fill) and framed black; the text left-aligned at
// box.left + 4 with its top at textTop, in black. With fitToBox the text is shortened to the box
// width − 9 pixels with "..." (a folder field); a null text draws the empty box.
void DrawTextField(const Rect& box, const char* text, int textTop, PackedColour fill = kWhite, bool fitToBox = false);

// A colour swatch: box filled with the colour and framed black; disabled, both in grey.
void DrawColourSwatch(const Rect& box, PackedColour colour, bool enabled = true);

// The keyboard focus of a form's item: a dotted black frame 1 pixel wide on r.
void DrawFocusFrame(const Rect& r);

// A rounded button: box outlined black with rounded corners of cornerSize (10 on the forms, 8 on
// the colour chooser), not filled; the label in black centred on the box's middle, top at labelTop.
void DrawRoundedButton(const Rect& box, const char* label, int cornerSize, int labelTop);
