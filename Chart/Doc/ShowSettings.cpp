#include "ShowSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using P = SettingPlace;
using K = SettingKind;

constexpr double kIntLow = std::numeric_limits<int32_t>::min();
constexpr double kIntHigh = std::numeric_limits<int32_t>::max();

#define CHART(field) P::kChart, offsetof(ChartSettings, field)

// chartWidth, chartHeight and showSet follow the keyframes at every evaluation; a scale of 2.0
// gives a width of 300, so they take any number.
const ShowSetting kShowRows[] = {
    {"showId", P::kShow, 0, K::kShowId},
    {"keyFrames", P::kShow, 0, K::kKeyFrames},
    {"style", CHART(style), K::kInteger, 0, kStyleBar, kStylePie},
    {"visibility", CHART(visibility), K::kInteger, 0, 0, 100, false, {100}},
    {"lighting", CHART(lighting), K::kInteger, 0, 0, 100, false, {100}},
    {"titleFont", CHART(titleFont), K::kFont, 0, 0, 0, false, {48, 0xffff}},
    {"seeVideo", CHART(seeVideo), K::kFlag},
    {"chartWidth", CHART(chartWidth), K::kInteger, 0, kIntLow, kIntHigh, false, {100}},
    {"chartHeight", CHART(chartHeight), K::kInteger, 0, kIntLow, kIntHigh, false, {100}},
    {"gridLines", CHART(gridLines), K::kInteger, 0, 0, 100, false, {25}},
    {"gridColour", CHART(gridColour), K::kColour, 0, 0, 0, false, {0xffff}},
    {"tickLength", CHART(tickLength), K::kInteger, 0, 0, 100, false, {25}},
    {"tickLines", CHART(tickLines), K::kInteger, 0, 0, 100, false, {25}},
    {"tickColour", CHART(tickColour), K::kColour, 0, 0, 0, false, {0xffff}},
    {"wallColour", CHART(wallColour), K::kColour, 0, 0, 0, false, {0xff0000}},
    {"wallTexture", CHART(wallTexture), K::kPath},
    {"seeBack", CHART(seeBack), K::kFlag, 0, 0, 0, false, {1}},
    {"seeLeft", CHART(seeLeft), K::kFlag},
    {"seeBottom", CHART(seeBottom), K::kFlag, 0, 0, 0, false, {1}},
    {"dataMin", CHART(dataMin), K::kNumber, 0, 0, 0, false, {100}},
    {"dataMax", CHART(dataMax), K::kNumber, 0, 0, 0, false, {104}},
    {"antiAliasing", CHART(antiAliasing), K::kInteger, 0, 0, 100},
    {"placement", CHART(placement), K::kInteger, 0, kPlaceAside, kPlaceStacked},
    {"seriesWidth", CHART(seriesWidth), K::kInteger, 0, 0, 100, false, {50}},
    {"seriesDepth", CHART(seriesDepth), K::kInteger, 0, 0, 100, false, {25}},
    {"animateData", CHART(animateData), K::kFlag},
    {"showSet", CHART(showSet), K::kInteger, 0, 0, kMaxSets},
    {"setColour", CHART(setColour), K::kColour, kMaxSets, 0, 0, false, {0xff, 0xff00, 0xff0000, 0xffff}},
    {"setTexture", CHART(setTexture), K::kPath, kMaxSets},
    {"valuesFont", CHART(valuesFont), K::kFont, 0, 0, 0, false, {18, 0xffff}},
    {"prefix", CHART(prefix), K::kText},
    {"suffix", CHART(suffix), K::kText},
    // The tab panel takes any whole number here; the axes clamp it when they draw.
    {"decimalPlaces", CHART(decimalPlaces), K::kInteger, 0, kIntLow, kIntHigh, false, {2}},
    {"background", CHART(background), K::kPath},
    {"title", CHART(title), K::kText},
    {"spacing", CHART(spacing), K::kInteger, 0, 0, 100, false, {25}},
    {"setNames", CHART(setNames), K::kText, kMaxSets, 0, 0, false, {}, "Set %d", kTableSets},
    {"labels", CHART(labels), K::kText, kMaxLabels, 0, 0, false, {}, "Label %d", 4},
    {"values", P::kShow, 0, K::kValues},
};

#undef CHART
#define KEY(field) P::kKeyFrame, offsetof(KeyFrame, field)

// A new show's first keyframe: full size, easing slowly in and out, all sets.
const ShowSetting kKeyFrameRows[] = {
    {"frame", KEY(frame), K::kInteger, 0, 0, kIntHigh},
    {"x", KEY(x), K::kNumber},
    {"y", KEY(y), K::kNumber},
    {"widthScale", KEY(widthScale), K::kNumber, 0, 0, 0, false, {1}},
    {"heightScale", KEY(heightScale), K::kNumber, 0, 0, 0, false, {1}},
    {"spin", KEY(spin), K::kNumber},
    {"tilt", KEY(tilt), K::kNumber},
    {"ease", KEY(ease), K::kNumber, 0, 0, 0, false, {kEaseInOut}},
    {"dataSet", KEY(dataSet), K::kNumber, 0, 0, kMaxSets, true},
};

#undef KEY

FontSpec DefaultFont(const ShowSetting& row) {
  FontSpec font;
  font.size = static_cast<float>(row.defaults[0]);
  std::snprintf(font.face, sizeof font.face, "Arial");
  font.colour = static_cast<PackedColour>(row.defaults[1]);
  return font;
}

// Writes the row's default into the element at bytes; the block is packed, so fields are copied.
void WriteDefault(const ShowSetting& row, int index, unsigned char* bytes) {
  const double d = row.defaults[std::min(index, kMaxSets - 1)];
  switch (row.kind) {
  case K::kInteger: {
    const int32_t v = static_cast<int32_t>(d);
    std::memcpy(bytes, &v, sizeof v);
    break;
  }
  case K::kColour: {
    const PackedColour v = static_cast<PackedColour>(d);
    std::memcpy(bytes, &v, sizeof v);
    break;
  }
  case K::kNumber: {
    const float v = static_cast<float>(d);
    std::memcpy(bytes, &v, sizeof v);
    break;
  }
  case K::kFlag: bytes[0] = d != 0 ? 1 : 0; break;
  case K::kFont: {
    const FontSpec font = DefaultFont(row);
    std::memcpy(bytes, &font, sizeof font);
    break;
  }
  case K::kText:
    std::memset(bytes, 0, kTextSize);
    if (row.format && index < row.formatted)
      std::snprintf(reinterpret_cast<char*>(bytes), kTextSize, row.format, index + 1);
    break;
  case K::kPath: {
    const FileSpec none;
    std::memcpy(bytes, &none, sizeof none);
    break;
  }
  default: break;
  }
}

} // namespace

std::span<const ShowSetting> ShowSettings() { return kShowRows; }

std::span<const ShowSetting> KeyFrameSettings() { return kKeyFrameRows; }

const ShowSetting* FindShowSetting(std::string_view name) {
  for (const ShowSetting& row : kShowRows)
    if (name == row.name)
      return &row;
  return nullptr;
}

size_t SettingElementSize(SettingKind kind) {
  switch (kind) {
  case K::kInteger:
  case K::kColour:
  case K::kNumber: return 4;
  case K::kFlag: return 1;
  case K::kFont: return sizeof(FontSpec);
  case K::kText: return kTextSize;
  case K::kPath: return sizeof(FileSpec);
  default: return 0;
  }
}

unsigned char* SettingBytes(ChartSettings& settings, const ShowSetting& row, int index) {
  return reinterpret_cast<unsigned char*>(&settings) + row.offset + index * SettingElementSize(row.kind);
}

const unsigned char* SettingBytes(const ChartSettings& settings, const ShowSetting& row, int index) {
  return reinterpret_cast<const unsigned char*>(&settings) + row.offset + index * SettingElementSize(row.kind);
}

bool SettingAllows(const ShowSetting& row, double value) {
  if (row.kind != K::kInteger && !(row.kind == K::kNumber && row.whole))
    return true;
  return value == std::floor(value) && value >= row.low && value <= row.high;
}

double ClampToSetting(const ShowSetting& row, double value) {
  if (row.kind != K::kInteger && !(row.kind == K::kNumber && row.whole))
    return value;
  return std::clamp(value, row.low, row.high);
}

void ResetChartSettings(ChartSettings& settings) {
  settings = ChartSettings{};
  for (const ShowSetting& row : kShowRows) {
    if (row.place != P::kChart)
      continue;
    const int elements = std::max({row.count, row.formatted, 1});
    for (int i = 0; i < elements; ++i)
      WriteDefault(row, i, SettingBytes(settings, row, i));
  }
  // Kept in the file and used by nothing, so no setting names them.
  settings.reservedFont.size = 12;
  std::snprintf(settings.reservedFont.face, sizeof settings.reservedFont.face, "Arial");
  settings.reservedFont.colour = 0xffff;
  settings.reservedInt = 50;
}

void ResetKeyFrame(KeyFrame& key) {
  key = KeyFrame{};
  for (const ShowSetting& row : kKeyFrameRows)
    WriteDefault(row, 0, reinterpret_cast<unsigned char*>(&key) + row.offset);
}
