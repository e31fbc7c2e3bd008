// The four pages of the property tab panel as tables: which control each row carries, the show
// setting it edits and how. The panel lays the rows out and runs their actions; nothing here
// draws or knows a window.
#pragma once

#include "../Doc/Show.h"
#include "../Doc/ShowSettings.h"

#include <string>

namespace tabs {

constexpr int kTabCount = 4;
constexpr int kTabStyle = 0;
constexpr int kTabGrids = 1;
constexpr int kTabSets = 2;
constexpr int kTabText = 3;

// Rows are 18 pixels tall from y = 36 down; the tab strip takes y below 20.
constexpr int kFirstRowTop = 36;
constexpr int kRowHeight = 18;
constexpr int kTabStripBottom = 20;
// 62 pixels of slider travel cover 0 to 100, from 8 pixels right of the panel's middle.
constexpr int kSliderTravel = 62;
constexpr int kSliderInset = 8;

// Button: a push button carrying its label; a release on its row runs the page's action for it.
enum class Control { Radio, CheckBox, Slider, TextField, Swatch, FontColour, FontSpec, Button };

// The show setting a row edits: a row of the show's settings table by name, the element of an
// array setting, and for colour rows the texture setting beside it.
struct Field {
  const char* setting = nullptr;
  int index = 0;
  const char* texture = nullptr;
  bool Is(const char* name) const;
};

struct PageRow {
  Control control;
  Field field;
  // Drawn right-aligned left of the middle: bold, or plain when it starts with "|" (which
  // continues the caption above). Radio buttons carry their heading here, or nothing.
  const char* caption;
  // A radio button's own text, right of its circle; a button's label.
  const char* label = nullptr;
  // Sliders: the display scale of the number beside them. Radio buttons: the value they select.
  int value = 0;
  // Colour rows: the chooser's title; whether the row also carries a texture.
  const char* chooserTitle = nullptr;
  bool textured = false;
};

struct Page {
  const char* name;
  const PageRow* rows;
  int rowCount;
};

// tab is clamped to 0..3.
const Page& PageOf(int tab);
// The row of a page under y in the panel (truncating toward zero: y just above the first row
// counts as row 0); the page row it names, or null outside the page.
int RowAt(int y);
const PageRow* RowOf(int tab, int row);

// Whether the row's control is greyed and, for colour rows, inert: "All" and the colours of sets
// 2 to 4 while the data animates.
bool RowDisabled(const ChartSettings& s, const PageRow& row);
// Whether a radio button is the selected one of its group.
bool RadioSelected(const ChartSettings& s, const PageRow& row);
// Whether the row opens the in-place edit field.
bool IsEditRow(const PageRow& row);
// The undo step an edit on the row makes, as the Edit menu names it: "Style" (Undo Style),
// "Grid Lines", "Colour", "Font".
std::string StepName(const PageRow& row);

// Reading and writing the settings a row names, through the settings table: each returns or
// changes one setting, a whole number held to the setting's range; the kinds that do not fit
// the field read as 0 and write nothing.
int IntValue(const ChartSettings& s, Field field);
void SetIntValue(ChartSettings& s, Field field, int value);
bool FlagValue(const ChartSettings& s, Field field);
void SetFlagValue(ChartSettings& s, Field field, bool on);
PackedColour ColourValue(const ChartSettings& s, Field field);
void SetColourValue(ChartSettings& s, Field field, PackedColour colour);
// Null for rows without a texture or font.
FileSpec* TextureOf(ChartSettings& s, Field field);
FontSpec* FontOf(ChartSettings& s, Field field);

// The text a text-field row shows and its edit field opens with: reals with at most three
// decimals, the decimal places with "%d", prefix and suffix verbatim. out holds 256 bytes.
void FieldText(const ChartSettings& s, Field field, char* out);
// Stores what the user typed: a real from the leading number of the text (0 when there is
// none), a whole number from it truncated toward zero and held to the setting's range, texts
// verbatim (63 characters at most).
void StoreFieldText(ChartSettings& s, Field field, const char* text);

// "Face 18BIU": the face, the size in whole points, then B, I and U for the style bits set.
void FontDescription(const FontSpec& font, char* out, int capacity);
// The file name a texture reference shows: the name after its last separator, cut at its
// first ".". out holds 256 bytes.
void TextureName(const FileSpec& texture, char* out);

} // namespace tabs
