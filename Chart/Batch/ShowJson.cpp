#include "ShowJson.h"

#include "JsonValues.h"
#include "ShowKeys.h"

#include <cstring>

using json = nlohmann::ordered_json;

json ShowToJson(const CShow& show) {
  json out = json::object();
  for (const ShowSetting& key : ShowSettings())
    out[key.name] = ShowKeyToJson(show, key);
  return out;
}

json EvaluatedToJson(const CShow& show, int frame) {
  const KeyFrame& state = show.currentState;
  json out = json::object();
  out["frame"] = frame;
  for (const ShowSetting& field : KeyFrameSettings()) {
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
