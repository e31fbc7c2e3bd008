// The show and its evaluated state as JSON (UTF-8; the show's texts are Windows-1252).
#pragma once

#include "../Doc/Show.h"

#include <nlohmann/json.hpp>

// showId, keyFrames, every chart setting by name, setNames, labels and values.
nlohmann::ordered_json ShowToJson(const CShow& show);
// The state GoToFrame left: frame, the currentState fields, chartWidth, chartHeight, showSet
// and, with Animate Data on, currentValues.
nlohmann::ordered_json EvaluatedToJson(const CShow& show, int frame);

// Dumps without ever throwing: text that is not UTF-8 is replaced.
std::string DumpJson(const nlohmann::ordered_json& value, int indent);
