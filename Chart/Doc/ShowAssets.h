// The pictures and movies a show refers to (the wall and set textures, the background), and
// where they are found when they are not at the path the show file stores: a show copied to
// another machine or folder keeps them when they travel beside it or in a folder named for it.
#pragma once

#include "../../Common/CrossPlatform/FileSpec.h"

#include <string>
#include <vector>

struct ChartSettings;

// The references of the chart settings, in the order info lists them.
constexpr int kAssetSlots = 6;
// The setting a slot names as info prints it: "wallTexture", "setTexture[0]" .. "setTexture[3]",
// "background".
const char* AssetSlotName(int slot);
// The file reference of a slot (0 .. kAssetSlots - 1) inside settings.
FileSpec& AssetSlotSpec(ChartSettings& settings, int slot);
const FileSpec& AssetSlotSpec(const ChartSettings& settings, int slot);

// The file name of a stored path, after its last "/", "\" or drive colon: shows made on
// Windows store "C:\Charts\wall.bmp".
std::string AssetFileName(const std::string& stored);

// Where the file a show stores as stored is: the stored path itself when it names a regular
// file; else a file of the same name (exactly, or else the first in any case) in the folder of
// showPath, then in each of folders in turn. "" when none is found or the place found is longer
// than a file reference holds.
std::string FindAsset(const std::string& stored, const std::string& showPath, const std::vector<std::string>& folders);

// One reference of a loaded show: what the file stores and where it was found.
struct AssetLink {
  int slot = 0;
  std::string stored; // the path the show file holds
  std::string found;  // where it is; "" when it is missing
  bool Missing() const { return found.empty(); }
  bool Moved() const { return !found.empty() && found != stored; }
};
