// The "Set KeyFrame Options" form: exact values for one keyframe, typed on a form drawn on the
// scene view. Positions are edited in thousandths of the view, sizes in percent, angles in whole
// degrees; the easing of the move that starts at the keyframe is one of four choices.
#pragma once

#include "../../Common/Utilities/ChartRecords.h"
#include "../../Common/Utilities/ItemDialog.h"

class CWindow;

constexpr int kKeyFrameItems = 11;     // with the easing choice
constexpr int kKeyFrameItemsBare = 7;  // position, size, spin, tilt and data set only
extern const ItemText kKeyFrameOptionLabels[kKeyFrameItems];

// The form's values for a keyframe (kKeyFrameItems slots plus one spare, as the form keeps them).
void KeyFrameToItems(const KeyFrame& key, ItemText* values);
// Reads the values back into the keyframe; fields the form does not show are left alone.
void ItemsToKeyFrame(const ItemText* values, KeyFrame& key);
// An integer as the form reads it: blanks, an optional sign and the digits after it ("12.7" is
// 12, "abc" 0), held to the range of int.
int ReadItemInteger(const char* text);

// Runs the form on the scene view with its left edge at x − 250 (never left of 8) and its top at
// y, in the scene view's client pixels. The keyframe changes only when the user confirms, and
// true is returned; the caller stores it and repaints the scene view. withoutEasing leaves out
// the four easing items.
bool RunKeyFrameOptions(CWindow& sceneView, int x, int y, KeyFrame& key, bool withoutEasing);
