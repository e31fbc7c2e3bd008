#include "ShowJson.h"

#include "ShowKeys.h"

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

json ShowToJson(const CShow& show) {
  json out = json::object();
  for (const ShowKey& key : ShowKeys())
    out[key.name] = ShowKeyToJson(show, key);
  return out;
}

json EvaluatedToJson(const CShow& show, int frame) {
  const KeyFrame& state = show.currentState;
  json out = json::object();
  out["frame"] = frame;
  for (const KeyFrameField& field : KeyFrameFields()) {
    if (field.offset == offsetof(KeyFrame, frame))
      continue; // the frame asked for, above
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&state) + field.offset, sizeof(value));
    out[field.name] = JsonNumber(value);
  }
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
