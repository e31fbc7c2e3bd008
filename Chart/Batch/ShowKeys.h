// The keys plotvane-cli info prints and apply sets, one row a key, so that the two read and
// write the same fields under the same names and forms.
#pragma once

#include "../Doc/Show.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

enum class ShowKeyKind {
  kShowId,    // printed; every save draws a new one, so apply checks it and leaves it
  kKeyFrames, // the whole list, each keyframe an object
  kInteger,   // a signed 32-bit setting between low and high
  kFlag,      // a byte as true or false
  kColour,    // a packed colour: red in the low byte, then green, then blue
  kNumber,    // a finite 32-bit float
  kFont,      // {size, style, face, colour}
  kText,      // a 64-byte text, Windows-1252 in the show and UTF-8 in JSON
  kPath,      // a file reference as its path
  kValues,    // the data table: 4 sets of 32 values
};

struct ShowKey {
  const char* name;
  ShowKeyKind kind;
  size_t offset = 0; // of the field in ChartSettings, for the kinds from kInteger to kPath
  int count = 0;     // 0 for one field, else an array of count fields one after the other
  int32_t low = 0;   // kInteger: the values the setting may take
  int32_t high = 0;
};

// Every key in the order info prints them.
std::span<const ShowKey> ShowKeys();
// The key of that name, or null.
const ShowKey* FindShowKey(std::string_view name);

// The key's fields of the show as JSON.
nlohmann::ordered_json ShowKeyToJson(const CShow& show, const ShowKey& key);
// Stores value into the key's fields; false, with the show unchanged and reason set (prefixed
// with the key's name, and the index and member where the fault lies), when it has the wrong
// type or lies outside what the fields can hold.
bool ShowKeyFromJson(CShow& show, const ShowKey& key, const nlohmann::ordered_json& value, std::string& reason);

// The fields of a keyframe that JSON shows, in their order, for keyframes and evaluated states.
struct KeyFrameField {
  const char* name;
  size_t offset; // in KeyFrame: a float, or frame's 32-bit integer
};
std::span<const KeyFrameField> KeyFrameFields();

// A changes file's text as apply takes it: a JSON object; false with the reason ("not JSON: ..."
// with where it breaks, or what it must be).
bool ParseChanges(const std::string& text, nlohmann::ordered_json& changes, std::string& reason);
