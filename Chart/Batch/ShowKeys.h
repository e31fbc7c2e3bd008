// The keys plotvane-cli info prints and apply sets are the show's settings (Chart/Doc's
// ShowSettings), so that the two read and write the same fields under the same names, forms and
// ranges as the program.
#pragma once

#include "../Doc/ShowSettings.h"

#include <nlohmann/json.hpp>

#include <string>

// The key's fields of the show as JSON.
nlohmann::ordered_json ShowKeyToJson(const CShow& show, const ShowSetting& key);
// Stores value into the key's fields; false, with the show unchanged and reason set (prefixed
// with the key's name, and the index and member where the fault lies), when it has the wrong
// type or lies outside what the fields can hold.
bool ShowKeyFromJson(CShow& show, const ShowSetting& key, const nlohmann::ordered_json& value, std::string& reason);

// A changes file's text as apply takes it: a JSON object; false with the reason ("not JSON: ..."
// with where it breaks, or what it must be).
bool ParseChanges(const std::string& text, nlohmann::ordered_json& changes, std::string& reason);
// A changes file's text stored into show key by key; false with the reason at the first key
// that cannot be stored (callers that must change nothing then apply to a copy). Never throws,
// whatever the text holds: it may come from a control connection.
bool ApplyChangeText(CShow& show, const std::string& text, std::string& reason);
