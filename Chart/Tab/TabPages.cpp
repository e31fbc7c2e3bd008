#include "TabPages.h"

#include "../../Common/Utilities/Controls.h"
#include "../../Common/Utilities/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace tabs {
namespace {

using C = Control;

constexpr PageRow kStyleRows[] = {
    {C::Radio, {"style"}, "Style", "Bar", kStyleBar},
    {C::Radio, {"style"}, "", "Area", kStyleArea},
    {C::Radio, {"style"}, "", "Line", kStyleLine},
    {C::Radio, {"style"}, "", "Marker", kStyleMarker},
    {C::Radio, {"style"}, "", "Pie", kStylePie},
    {C::Slider, {"visibility"}, "Visibility", nullptr, 100},
    {C::Slider, {"lighting"}, "Lighting", nullptr, 3},
    {C::CheckBox, {"seeVideo"}, "See Video?"},
    {C::Slider, {"chartWidth"}, "Chart Width", nullptr, 100},
    {C::Slider, {"chartHeight"}, "|Height", nullptr, 100},
    {C::Slider, {"antiAliasing"}, "Anti-Aliasing", nullptr, 4},
};

constexpr PageRow kGridRows[] = {
    {C::Swatch, {"gridColour"}, "Grid Color", nullptr, 0, "Choose Color for Grid"},
    {C::Slider, {"gridLines"}, "|Lines", nullptr, 16},
    {C::Swatch, {"tickColour"}, "Tick Color", nullptr, 0, "Choose Color for Tick Marks"},
    {C::Slider, {"tickLines"}, "|Lines", nullptr, 16},
    {C::Slider, {"tickLength"}, "|Length", nullptr, 100},
    {C::Swatch, {"wallColour", 0, "wallTexture"}, "Wall Color", nullptr, 0, "Choose Color for Wall", true},
    {C::CheckBox, {"seeBack"}, "|See Back?"},
    {C::CheckBox, {"seeLeft"}, "|See Left?"},
    {C::CheckBox, {"seeBottom"}, "|See Bottom?"},
};

constexpr PageRow kSetRows[] = {
    {C::Radio, {"placement"}, "Placement", "Aside", kPlaceAside},
    {C::Radio, {"placement"}, "", "Stacked", kPlaceStacked},
    {C::Slider, {"seriesWidth"}, "Width", nullptr, 100},
    {C::Slider, {"seriesDepth"}, "Depth", nullptr, 100},
    {C::CheckBox, {"animateData"}, "Animate Data?"},
    {C::Radio, {"showSet"}, "Show Set", "All", 0},
    {C::Radio, {"showSet"}, "", "1", 1},
    {C::Radio, {"showSet"}, "", "2", 2},
    {C::Radio, {"showSet"}, "", "3", 3},
    {C::Radio, {"showSet"}, "", "4", 4},
    {C::Swatch, {"setColour", 0, "setTexture"}, "Color/Tex 1", nullptr, 0, "Choose Color for Data Set 1", true},
    {C::Swatch, {"setColour", 1, "setTexture"}, "|2", nullptr, 0, "Choose Color for Data Set 2", true},
    {C::Swatch, {"setColour", 2, "setTexture"}, "|3", nullptr, 0, "Choose Color for Data Set 3", true},
    {C::Swatch, {"setColour", 3, "setTexture"}, "|4", nullptr, 0, "Choose Color for Data Set 4", true},
    {C::TextField, {"dataMin"}, "Data Min"},
    {C::TextField, {"dataMax"}, "|Max"},
    {C::Button, {"dataMax"}, "", "Fit Range to Data"},
};

constexpr PageRow kTextRows[] = {
    {C::FontColour, {"valuesFont"}, "Values Font", nullptr, 0, "Choose Color for Labels"},
    {C::FontSpec, {"valuesFont"}, "Spec"},
    {C::TextField, {"decimalPlaces"}, "|Decimal Places"},
    {C::TextField, {"prefix"}, "|Prefix"},
    {C::TextField, {"suffix"}, "|Suffix"},
    {C::FontColour, {"titleFont"}, "Title Font", nullptr, 0, "Choose Color for Title"},
    {C::FontSpec, {"titleFont"}, "Spec"},
    {C::Slider, {"spacing"}, "|Spacing", nullptr, 100},
};

constexpr Page kPages[kTabCount] = {
    {"Style", kStyleRows, static_cast<int>(std::size(kStyleRows))},
    {"Grids", kGridRows, static_cast<int>(std::size(kGridRows))},
    {"Sets", kSetRows, static_cast<int>(std::size(kSetRows))},
    {"Text", kTextRows, static_cast<int>(std::size(kTextRows))},
};

// The table row of a field whose kind is one of kinds, or null.
const ShowSetting* RowFor(Field field, std::initializer_list<SettingKind> kinds) {
  const ShowSetting* row = field.setting ? FindShowSetting(field.setting) : nullptr;
  if (!row || row->place != SettingPlace::kChart || field.index < 0 || field.index >= std::max(row->count, 1))
    return nullptr;
  for (SettingKind kind : kinds)
    if (row->kind == kind)
      return row;
  return nullptr;
}

template <typename T> T Load(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T> void Store(unsigned char* bytes, const T& value) { std::memcpy(bytes, &value, sizeof value); }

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

int RowAt(int y) { return ControlRowAt(y, kFirstRowTop, kRowHeight); }

const PageRow* RowOf(int tab, int row) {
  const Page& page = PageOf(tab);
  return row >= 0 && row < page.rowCount ? &page.rows[row] : nullptr;
}

bool Field::Is(const char* name) const { return setting && std::strcmp(setting, name) == 0; }

bool RowDisabled(const ChartSettings& s, const PageRow& row) {
  if (!s.animateData)
    return false;
  if (row.field.Is("showSet"))
    return row.value == 0;
  return row.field.Is("setColour") && row.field.index > 0;
}

bool RadioSelected(const ChartSettings& s, const PageRow& row) {
  return row.control == C::Radio && IntValue(s, row.field) == row.value;
}

bool IsEditRow(const PageRow& row) { return row.control == C::TextField; }

std::string StepName(const PageRow& row) {
  switch (row.control) {
  case C::Radio:
    return row.field.Is("style") ? "Style" : row.field.Is("placement") ? "Placement" : "Show Set";
  case C::Swatch:
  case C::FontColour: return "Colour";
  case C::FontSpec: return "Font";
  default: break;
  }
  // Captions that only continue the one above say what they belong to.
  static constexpr const char* kNames[][2] = {
      {"gridLines", "Grid Lines"},     {"tickLines", "Tick Lines"}, {"tickLength", "Tick Length"},
      {"chartHeight", "Chart Height"}, {"dataMax", "Data Max"},     {"seriesWidth", "Set Width"},
      {"seriesDepth", "Set Depth"},
  };
  for (const auto& name : kNames)
    if (row.field.Is(name[0]))
      return name[1];
  std::string caption = row.caption ? row.caption : "";
  std::erase(caption, '|');
  std::erase(caption, '?');
  return caption;
}

int IntValue(const ChartSettings& s, Field field) {
  const ShowSetting* row = RowFor(field, {SettingKind::kInteger});
  return row ? Load<int32_t>(SettingBytes(s, *row, field.index)) : 0;
}

void SetIntValue(ChartSettings& s, Field field, int value) {
  if (const ShowSetting* row = RowFor(field, {SettingKind::kInteger}))
    Store(SettingBytes(s, *row, field.index), static_cast<int32_t>(ClampToSetting(*row, value)));
}

bool FlagValue(const ChartSettings& s, Field field) {
  const ShowSetting* row = RowFor(field, {SettingKind::kFlag});
  return row && *SettingBytes(s, *row, field.index) != 0;
}

void SetFlagValue(ChartSettings& s, Field field, bool on) {
  if (const ShowSetting* row = RowFor(field, {SettingKind::kFlag}))
    *SettingBytes(s, *row, field.index) = on ? 1 : 0;
}

// A colour row's colour, or a font row's.
unsigned char* ColourBytes(ChartSettings& s, Field field) {
  const ShowSetting* row = RowFor(field, {SettingKind::kColour, SettingKind::kFont});
  if (!row)
    return nullptr;
  unsigned char* bytes = SettingBytes(s, *row, field.index);
  return row->kind == SettingKind::kFont ? bytes + offsetof(FontSpec, colour) : bytes;
}

PackedColour ColourValue(const ChartSettings& s, Field field) {
  const unsigned char* bytes = ColourBytes(const_cast<ChartSettings&>(s), field);
  return bytes ? Load<PackedColour>(bytes) : 0;
}

void SetColourValue(ChartSettings& s, Field field, PackedColour colour) {
  if (unsigned char* bytes = ColourBytes(s, field))
    Store(bytes, colour);
}

FileSpec* TextureOf(ChartSettings& s, Field field) {
  const Field texture{field.texture, field.index};
  const ShowSetting* row = RowFor(texture, {SettingKind::kPath});
  return row ? reinterpret_cast<FileSpec*>(SettingBytes(s, *row, field.index)) : nullptr;
}

FontSpec* FontOf(ChartSettings& s, Field field) {
  const ShowSetting* row = RowFor(field, {SettingKind::kFont});
  return row ? reinterpret_cast<FontSpec*>(SettingBytes(s, *row, field.index)) : nullptr;
}

void FieldText(const ChartSettings& s, Field field, char* out) {
  out[0] = 0;
  const ShowSetting* row = RowFor(field, {SettingKind::kNumber, SettingKind::kInteger, SettingKind::kText});
  if (!row)
    return;
  const unsigned char* bytes = SettingBytes(s, *row, field.index);
  switch (row->kind) {
  case SettingKind::kNumber: FormatValue(out, Load<float>(bytes), 3, nullptr, nullptr); break;
  case SettingKind::kInteger: std::snprintf(out, 256, "%d", static_cast<int>(Load<int32_t>(bytes))); break;
  default: std::snprintf(out, 256, "%.63s", reinterpret_cast<const char*>(bytes)); break;
  }
}

void StoreFieldText(ChartSettings& s, Field field, const char* text) {
  if (!text)
    text = "";
  const ShowSetting* row = RowFor(field, {SettingKind::kNumber, SettingKind::kInteger, SettingKind::kText});
  if (!row)
    return;
  unsigned char* bytes = SettingBytes(s, *row, field.index);
  switch (row->kind) {
  case SettingKind::kNumber: Store(bytes, static_cast<float>(ParseLeadingNumber(text))); break;
  case SettingKind::kInteger:
    Store(bytes, static_cast<int32_t>(ClampToSetting(*row, SaturatingInt(ParseLeadingNumber(text)))));
    break;
  default: std::snprintf(reinterpret_cast<char*>(bytes), kTextSize, "%s", text); break;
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
