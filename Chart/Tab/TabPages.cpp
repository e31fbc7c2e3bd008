#include "TabPages.h"

#include "../../Common/OpenGL/GLRenderer.h"
#include "../../Common/Utilities/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tabs {
namespace {

using C = Control;
using F = Field;

constexpr PageRow kStyleRows[] = {
    {C::Radio, F::Style, "Style", "Bar", kStyleBar},
    {C::Radio, F::Style, "", "Area", kStyleArea},
    {C::Radio, F::Style, "", "Line", kStyleLine},
    {C::Radio, F::Style, "", "Marker", kStyleMarker},
    {C::Radio, F::Style, "", "Pie", kStylePie},
    {C::Slider, F::Visibility, "Visibility", nullptr, 100},
    {C::Slider, F::Lighting, "Lighting", nullptr, 3},
    {C::CheckBox, F::SeeVideo, "See Video?"},
    {C::Slider, F::ChartWidth, "Chart Width", nullptr, 100},
    {C::Slider, F::ChartHeight, "|Height", nullptr, 100},
    {C::Slider, F::AntiAliasing, "Anti-Aliasing", nullptr, 4},
};

constexpr PageRow kGridRows[] = {
    {C::Swatch, F::GridColour, "Grid Color", nullptr, 0, "Choose Color for Grid"},
    {C::Slider, F::GridLines, "|Lines", nullptr, 16},
    {C::Swatch, F::TickColour, "Tick Color", nullptr, 0, "Choose Color for Tick Marks"},
    {C::Slider, F::TickLines, "|Lines", nullptr, 16},
    {C::Slider, F::TickLength, "|Length", nullptr, 100},
    {C::Swatch, F::WallColour, "Wall Color", nullptr, 0, "Choose Color for Wall", true},
    {C::CheckBox, F::SeeBack, "|See Back?"},
    {C::CheckBox, F::SeeLeft, "|See Left?"},
    {C::CheckBox, F::SeeBottom, "|See Bottom?"},
};

constexpr PageRow kSetRows[] = {
    {C::Radio, F::Placement, "Placement", "Aside", kPlaceAside},
    {C::Radio, F::Placement, "", "Stacked", kPlaceStacked},
    {C::Slider, F::SeriesWidth, "Width", nullptr, 100},
    {C::Slider, F::SeriesDepth, "Depth", nullptr, 100},
    {C::CheckBox, F::AnimateData, "Animate Data?"},
    {C::Radio, F::ShowSet, "Show Set", "All", 0},
    {C::Radio, F::ShowSet, "", "1", 1},
    {C::Radio, F::ShowSet, "", "2", 2},
    {C::Radio, F::ShowSet, "", "3", 3},
    {C::Radio, F::ShowSet, "", "4", 4},
    {C::Swatch, F::SetColour1, "Color/Tex 1", nullptr, 0, "Choose Color for Data Set 1", true},
    {C::Swatch, F::SetColour2, "|2", nullptr, 0, "Choose Color for Data Set 2", true},
    {C::Swatch, F::SetColour3, "|3", nullptr, 0, "Choose Color for Data Set 3", true},
    {C::Swatch, F::SetColour4, "|4", nullptr, 0, "Choose Color for Data Set 4", true},
    {C::TextField, F::DataMin, "Data Min"},
    {C::TextField, F::DataMax, "|Max"},
};

constexpr PageRow kTextRows[] = {
    {C::FontColour, F::ValuesFont, "Values Font", nullptr, 0, "Choose Color for Labels"},
    {C::FontSpec, F::ValuesFont, "Spec"},
    {C::TextField, F::DecimalPlaces, "|Decimal Places"},
    {C::TextField, F::Prefix, "|Prefix"},
    {C::TextField, F::Suffix, "|Suffix"},
    {C::FontColour, F::TitleFont, "Title Font", nullptr, 0, "Choose Color for Title"},
    {C::FontSpec, F::TitleFont, "Spec"},
    {C::Slider, F::Spacing, "|Spacing", nullptr, 100},
};

// The Grids page's action range reaches one row past its last row, as it always has: a
// release there does nothing but mark the show modified.
constexpr Page kPages[kTabCount] = {
    {"Style", kStyleRows, static_cast<int>(std::size(kStyleRows)), 10},
    {"Grids", kGridRows, static_cast<int>(std::size(kGridRows)), 9},
    {"Sets", kSetRows, static_cast<int>(std::size(kSetRows)), 15},
    {"Text", kTextRows, static_cast<int>(std::size(kTextRows)), 7},
};

int SetIndex(Field field) {
  switch (field) {
  case F::SetColour1: return 0;
  case F::SetColour2: return 1;
  case F::SetColour3: return 2;
  case F::SetColour4: return 3;
  default: return -1;
  }
}

// A real from a show file may be anything; the integer it is cut to saturates.
int SaturatingInt(double value) {
  if (!(value == value))
    return 0;
  constexpr double high = std::numeric_limits<int32_t>::max();
  constexpr double low = std::numeric_limits<int32_t>::min();
  return static_cast<int>(std::clamp(std::trunc(value), low, high));
}

} // namespace

const Page& PageOf(int tab) { return kPages[std::clamp(tab, 0, kTabCount - 1)]; }

int RowAt(int y) { return (y - kFirstRowTop) / kRowHeight; }

const PageRow* RowOf(int tab, int row) {
  const Page& page = PageOf(tab);
  return row >= 0 && row < page.rowCount ? &page.rows[row] : nullptr;
}

bool RowDisabled(const ChartSettings& s, const PageRow& row) {
  if (!s.animateData)
    return false;
  if (row.field == F::ShowSet)
    return row.value == 0;
  return row.field == F::SetColour2 || row.field == F::SetColour3 || row.field == F::SetColour4;
}

bool RadioSelected(const ChartSettings& s, const PageRow& row) {
  return row.control == C::Radio && IntValue(s, row.field) == row.value;
}

bool IsEditRow(const PageRow& row) { return row.control == C::TextField; }

int SliderValueAt(int x, int middle) {
  const float factor = 1.0f / static_cast<float>(kSliderTravel);
  const float v = static_cast<float>(x - kSliderInset - middle) * factor * 100.0f;
  if (!(v > 0))
    return 0;
  if (v >= 100)
    return 100;
  return static_cast<int>(v);
}

int IntValue(const ChartSettings& s, Field field) {
  switch (field) {
  case F::Style: return s.style;
  case F::Visibility: return s.visibility;
  case F::Lighting: return s.lighting;
  case F::ChartWidth: return s.chartWidth;
  case F::ChartHeight: return s.chartHeight;
  case F::AntiAliasing: return s.antiAliasing;
  case F::GridLines: return s.gridLines;
  case F::TickLines: return s.tickLines;
  case F::TickLength: return s.tickLength;
  case F::Placement: return s.placement;
  case F::SeriesWidth: return s.seriesWidth;
  case F::SeriesDepth: return s.seriesDepth;
  case F::ShowSet: return s.showSet;
  case F::DecimalPlaces: return s.decimalPlaces;
  case F::Spacing: return s.spacing;
  default: return 0;
  }
}

void SetIntValue(ChartSettings& s, Field field, int value) {
  switch (field) {
  case F::Style: s.style = value; break;
  case F::Visibility: s.visibility = value; break;
  case F::Lighting: s.lighting = value; break;
  case F::ChartWidth: s.chartWidth = value; break;
  case F::ChartHeight: s.chartHeight = value; break;
  case F::AntiAliasing: s.antiAliasing = value; break;
  case F::GridLines: s.gridLines = value; break;
  case F::TickLines: s.tickLines = value; break;
  case F::TickLength: s.tickLength = value; break;
  case F::Placement: s.placement = value; break;
  case F::SeriesWidth: s.seriesWidth = value; break;
  case F::SeriesDepth: s.seriesDepth = value; break;
  case F::ShowSet: s.showSet = value; break;
  case F::DecimalPlaces: s.decimalPlaces = value; break;
  case F::Spacing: s.spacing = value; break;
  default: break;
  }
}

bool FlagValue(const ChartSettings& s, Field field) {
  switch (field) {
  case F::SeeVideo: return s.seeVideo != 0;
  case F::SeeBack: return s.seeBack != 0;
  case F::SeeLeft: return s.seeLeft != 0;
  case F::SeeBottom: return s.seeBottom != 0;
  case F::AnimateData: return s.animateData != 0;
  default: return false;
  }
}

void SetFlagValue(ChartSettings& s, Field field, bool on) {
  const uint8_t v = on ? 1 : 0;
  switch (field) {
  case F::SeeVideo: s.seeVideo = v; break;
  case F::SeeBack: s.seeBack = v; break;
  case F::SeeLeft: s.seeLeft = v; break;
  case F::SeeBottom: s.seeBottom = v; break;
  case F::AnimateData: s.animateData = v; break;
  default: break;
  }
}

PackedColour ColourValue(const ChartSettings& s, Field field) {
  switch (field) {
  case F::GridColour: return s.gridColour;
  case F::TickColour: return s.tickColour;
  case F::WallColour: return s.wallColour;
  case F::ValuesFont: return s.valuesFont.colour;
  case F::TitleFont: return s.titleFont.colour;
  default: break;
  }
  const int set = SetIndex(field);
  return set >= 0 ? s.setColour[set] : 0;
}

void SetColourValue(ChartSettings& s, Field field, PackedColour colour) {
  switch (field) {
  case F::GridColour: s.gridColour = colour; return;
  case F::TickColour: s.tickColour = colour; return;
  case F::WallColour: s.wallColour = colour; return;
  case F::ValuesFont: s.valuesFont.colour = colour; return;
  case F::TitleFont: s.titleFont.colour = colour; return;
  default: break;
  }
  const int set = SetIndex(field);
  if (set >= 0)
    s.setColour[set] = colour;
}

FileSpec* TextureOf(ChartSettings& s, Field field) {
  if (field == F::WallColour)
    return &s.wallTexture;
  const int set = SetIndex(field);
  return set >= 0 ? &s.setTexture[set] : nullptr;
}

FontSpec* FontOf(ChartSettings& s, Field field) {
  if (field == F::ValuesFont)
    return &s.valuesFont;
  if (field == F::TitleFont)
    return &s.titleFont;
  return nullptr;
}

void FieldText(const ChartSettings& s, Field field, char* out) {
  out[0] = 0;
  switch (field) {
  case F::DataMin: FormatValue(out, s.dataMin, 3, nullptr, nullptr); break;
  case F::DataMax: FormatValue(out, s.dataMax, 3, nullptr, nullptr); break;
  case F::DecimalPlaces: std::snprintf(out, 256, "%d", static_cast<int>(s.decimalPlaces)); break;
  case F::Prefix: std::snprintf(out, 256, "%.63s", s.prefix); break;
  case F::Suffix: std::snprintf(out, 256, "%.63s", s.suffix); break;
  default: break;
  }
}

void StoreFieldText(ChartSettings& s, Field field, const char* text) {
  if (!text)
    text = "";
  switch (field) {
  case F::DataMin: s.dataMin = static_cast<float>(ParseLeadingNumber(text)); break;
  case F::DataMax: s.dataMax = static_cast<float>(ParseLeadingNumber(text)); break;
  case F::DecimalPlaces: s.decimalPlaces = SaturatingInt(ParseLeadingNumber(text)); break;
  case F::Prefix: std::snprintf(s.prefix, sizeof s.prefix, "%s", text); break;
  case F::Suffix: std::snprintf(s.suffix, sizeof s.suffix, "%s", text); break;
  default: break;
  }
}

void FontDescription(const FontSpec& font, char* out, int capacity) {
  if (capacity <= 0)
    return;
  const int size = SaturatingInt(font.size);
  std::snprintf(out, static_cast<size_t>(capacity), "%.*s %d%s%s%s", static_cast<int>(strnlen(font.face, sizeof font.face)),
                font.face, size, (font.style & kFontBold) ? "B" : "", (font.style & kFontItalic) ? "I" : "",
                (font.style & kFontUnderline) ? "U" : "");
}

void TextureName(const FileSpec& texture, char* out) {
  std::snprintf(out, 256, "%.255s", texture.name);
  FileNameOf(out);
  CutAtDot(out);
}

} // namespace tabs
