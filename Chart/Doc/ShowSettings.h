// Every setting of a show, one row each: its name (as plotvane-cli info prints it), where it
// lives, its kind, its range and its default. Reset, the tab pages and info/apply all walk these
// rows, so a new setting is one row here.
#pragma once

#include "Show.h"

#include <cstddef>
#include <span>
#include <string_view>

enum class SettingPlace {
  kShow,      // a field of CShow outside the settings block (showId, keyFrames, values)
  kChart,     // a field of the chart settings block, at offset
  kKeyFrame,  // a field of each keyframe, at offset
};

enum class SettingKind {
  kShowId,    // printed; every save draws a new one, so apply checks it and leaves it
  kKeyFrames, // the whole list, each keyframe an object of the keyframe rows
  kInteger,   // a signed 32-bit value between low and high
  kFlag,      // a byte, true or false
  kColour,    // a packed colour: red in the low byte, then green, then blue
  kNumber,    // a finite 32-bit float; with whole, a whole number between low and high
  kFont,      // {size, style, face, colour}
  kText,      // a 64-byte text, Windows-1252
  kPath,      // a file reference
  kValues,    // the data table: 4 sets of 32 values
};

struct ShowSetting {
  const char* name;
  SettingPlace place;
  size_t offset; // in ChartSettings or KeyFrame
  SettingKind kind;
  int count = 0;     // 0 for one field, else an array of count fields one after the other
  double low = 0;    // kInteger, and kNumber with whole: the values the setting may take
  double high = 0;
  bool whole = false;
  // The default: the value of each element (scalars and colours: defaults[i]; fonts: the size
  // in defaults[0], the colour in defaults[1], the face Arial), or a text made with format from
  // the element's number for the first formatted elements (which may pass count: the settings
  // block holds a fifth set name).
  double defaults[kMaxSets] = {};
  const char* format = nullptr;
  int formatted = 0;
};

// The show's rows in the order info prints them.
std::span<const ShowSetting> ShowSettings();
// The fields of a keyframe, in the order a keyframe object lists them (frame first).
std::span<const ShowSetting> KeyFrameSettings();
// The row of that name among the show's rows, or null.
const ShowSetting* FindShowSetting(std::string_view name);

// The bytes of element index of a kChart row in the block.
unsigned char* SettingBytes(ChartSettings& settings, const ShowSetting& row, int index = 0);
const unsigned char* SettingBytes(const ChartSettings& settings, const ShowSetting& row, int index = 0);
// Bytes of one element of a row of that kind.
size_t SettingElementSize(SettingKind kind);
// Whether value lies in a kInteger or whole kNumber row's range (other rows take any value).
bool SettingAllows(const ShowSetting& row, double value);
// value held to the row's range.
double ClampToSetting(const ShowSetting& row, double value);

// Writes the defaults of every kChart row into the block, and of every keyframe row into key.
void ResetChartSettings(ChartSettings& settings);
void ResetKeyFrame(KeyFrame& key);
