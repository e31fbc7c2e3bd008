#include "ShowJson.h"

#include "../../Common/Utilities/Codepage.h"
#include "../../Common/Utilities/TextUtils.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

using json = nlohmann::ordered_json;

json JsonNumber(float value) {
  // JSON has no infinity: a show file from elsewhere may hold one, shown as the largest float
  // of its sign (a value that is not a number at all as 0).
  value = ToShowFloat(value);
  // The shortest text that reads back as the float, read as a double: 0.1f shows as 0.1.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
  double shown = 0;
  std::from_chars(text, end, shown);
  return shown;
}

json JsonText(const char* text) { return Windows1252ToUtf8(text, std::strlen(text)); }

json JsonPath(const FileSpec& spec) {
  const size_t length = strnlen(spec.name, sizeof(spec.name));
  if (IsValidUtf8(spec.name, length))
    return std::string(spec.name, length);
  return Windows1252ToUtf8(spec.name, length);
}

namespace {

json FontJson(const FontSpec& font) {
  return json{{"size", JsonNumber(font.size)},
              {"style", font.style},
              {"face", JsonText(font.face)},
              {"colour", font.colour}};
}

json KeyJson(const KeyFrame& key) {
  return json{{"frame", key.frame},
              {"x", JsonNumber(key.x)},
              {"y", JsonNumber(key.y)},
              {"widthScale", JsonNumber(key.widthScale)},
              {"heightScale", JsonNumber(key.heightScale)},
              {"spin", JsonNumber(key.spin)},
              {"tilt", JsonNumber(key.tilt)},
              {"ease", JsonNumber(key.ease)},
              {"dataSet", JsonNumber(key.dataSet)}};
}

} // namespace

json ShowToJson(const CShow& show) {
  const ChartSettings& s = show.settings;
  json keys = json::array();
  for (int i = 0; i < show.keyFrameCount && i < kMaxKeyFrames; ++i)
    keys.push_back(KeyJson(show.keyFrames[i]));
  json colours = json::array();
  json textures = json::array();
  json names = json::array();
  json values = json::array();
  for (int set = 0; set < kMaxSets; ++set) {
    colours.push_back(s.setColour[set]);
    textures.push_back(JsonPath(s.setTexture[set]));
    names.push_back(JsonText(s.setNames[set]));
    json row = json::array();
    for (int label = 0; label < kMaxLabels; ++label)
      row.push_back(JsonNumber(show.values[set][label]));
    values.push_back(row);
  }
  json labels = json::array();
  for (int label = 0; label < kMaxLabels; ++label)
    labels.push_back(JsonText(s.labels[label]));

  json out = json::object();
  out["showId"] = show.showId;
  out["keyFrames"] = keys;
  out["style"] = s.style;
  out["visibility"] = s.visibility;
  out["lighting"] = s.lighting;
  out["titleFont"] = FontJson(s.titleFont);
  out["seeVideo"] = s.seeVideo != 0;
  out["chartWidth"] = s.chartWidth;
  out["chartHeight"] = s.chartHeight;
  out["gridLines"] = s.gridLines;
  out["gridColour"] = s.gridColour;
  out["tickLength"] = s.tickLength;
  out["tickLines"] = s.tickLines;
  out["tickColour"] = s.tickColour;
  out["wallColour"] = s.wallColour;
  out["wallTexture"] = JsonPath(s.wallTexture);
  out["seeBack"] = s.seeBack != 0;
  out["seeLeft"] = s.seeLeft != 0;
  out["seeBottom"] = s.seeBottom != 0;
  out["dataMin"] = JsonNumber(s.dataMin);
  out["dataMax"] = JsonNumber(s.dataMax);
  out["antiAliasing"] = s.antiAliasing;
  out["placement"] = s.placement;
  out["seriesWidth"] = s.seriesWidth;
  out["seriesDepth"] = s.seriesDepth;
  out["animateData"] = s.animateData != 0;
  out["showSet"] = s.showSet;
  out["setColour"] = colours;
  out["setTexture"] = textures;
  out["valuesFont"] = FontJson(s.valuesFont);
  out["prefix"] = JsonText(s.prefix);
  out["suffix"] = JsonText(s.suffix);
  out["decimalPlaces"] = s.decimalPlaces;
  out["background"] = JsonPath(s.background);
  out["title"] = JsonText(s.title);
  out["spacing"] = s.spacing;
  out["setNames"] = names;
  out["labels"] = labels;
  out["values"] = values;
  return out;
}

json EvaluatedToJson(const CShow& show, int frame) {
  const KeyFrame& state = show.currentState;
  json out = json::object();
  out["frame"] = frame;
  out["x"] = JsonNumber(state.x);
  out["y"] = JsonNumber(state.y);
  out["widthScale"] = JsonNumber(state.widthScale);
  out["heightScale"] = JsonNumber(state.heightScale);
  out["spin"] = JsonNumber(state.spin);
  out["tilt"] = JsonNumber(state.tilt);
  out["ease"] = JsonNumber(state.ease);
  out["dataSet"] = JsonNumber(state.dataSet);
  out["chartWidth"] = show.settings.chartWidth;
  out["chartHeight"] = show.settings.chartHeight;
  out["showSet"] = show.settings.showSet;
  if (show.settings.animateData) {
    json values = json::array();
    for (int label = 0; label < kMaxLabels; ++label)
      values.push_back(JsonNumber(show.currentValues[label]));
    out["currentValues"] = values;
  }
  return out;
}

std::string DumpJson(const json& value, int indent) { return value.dump(indent, ' ', false, json::error_handler_t::replace); }
