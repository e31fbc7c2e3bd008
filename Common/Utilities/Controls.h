// The small controls the forms and the property tabs draw by hand: radio button, check box,
// slider, text field, colour swatch, rounded button, title bar and the raised panel they sit on.
// Each is a function of its rectangle and its value, drawn through the layer's 2D primitives on
// the current surface; callers only lay them out. Coordinates are the surface's pixels, y down,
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
// Percent from a pointer x for a slider whose travel starts at origin and spans travel pixels:
// the fraction (a double) clamped to 0..1, times 100, truncated. Travel 0 or less gives 0.
int SliderPercentAt(int x, int origin, int travel);
// A component from a pointer x: trunc((x − origin) × (1 / travel) × 100) with the factor a
// single-precision real, limited to 0..maximum. Travel 0 or less gives 0.
int SliderStepAt(int x, int origin, int travel, int maximum);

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
