// The show and its evaluated state as JSON (UTF-8; the show's texts are Windows-1252).
#pragma once

#include "../Doc/Show.h"

#include <nlohmann/json.hpp>

// A float as the shortest decimal that reads back as the same float (0.1f prints as 0.1).
nlohmann::ordered_json JsonNumber(float value);
// A text of the show (Windows-1252) as a JSON string.
nlohmann::ordered_json JsonText(const char* text);
// A file reference as its path; paths that are UTF-8 already stay as they are.
nlohmann::ordered_json JsonPath(const FileSpec& spec);

// What info adds after the show's keys: each picture and movie the show refers to, whether it
// is found and where. apply reads past it, so info piped into apply gives the same show.
constexpr const char* kReferencesKey = "references";

// showId, keyFrames, every chart setting by name, setNames, labels and values.
nlohmann::ordered_json ShowToJson(const CShow& show);
// The state GoToFrame left: frame, the currentState fields, chartWidth, chartHeight, showSet
// and, with Animate Data on, currentValues.
nlohmann::ordered_json EvaluatedToJson(const CShow& show, int frame);

// Dumps without ever throwing: text that is not UTF-8 is replaced.
std::string DumpJson(const nlohmann::ordered_json& value, int indent);
