#include "ShowAssets.h"

#include "Show.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <filesystem>
#include <memory>

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

// name in folder: exactly, else the first regular file in name order whose name differs only in
// case (a show made on Windows may spell "WALL.BMP" for wall.bmp).
std::string FindIn(const std::string& folder, const std::string& name) {
  const std::string exact = Join(folder, name);
  if (IsRegularFile(exact.c_str()))
    return exact;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir)
    return {};
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir.get()))
    if (SameIgnoringCase(name, entry->d_name))
      matches.emplace_back(entry->d_name);
  std::sort(matches.begin(), matches.end());
  for (const std::string& match : matches)
    if (const std::string path = Join(folder, match); IsRegularFile(path.c_str()))
      return path;
  return {};
}

bool FitsSpec(const std::string& path) { return path.size() < sizeof(FileSpec::name); }

} // namespace

const char* AssetSlotName(int slot) {
  static const char* const kNames[kAssetSlots] = {"wallTexture",   "setTexture[0]", "setTexture[1]",
                                                  "setTexture[2]", "setTexture[3]", "background"};
  return slot >= 0 && slot < kAssetSlots ? kNames[slot] : "";
}

namespace {
template <typename Settings> auto& SlotSpec(Settings& settings, int slot) {
  if (slot >= 1 && slot <= kMaxSets)
    return settings.setTexture[slot - 1];
  return slot == kAssetSlots - 1 ? settings.background : settings.wallTexture;
}
} // namespace

FileSpec& AssetSlotSpec(ChartSettings& settings, int slot) { return SlotSpec(settings, slot); }
const FileSpec& AssetSlotSpec(const ChartSettings& settings, int slot) { return SlotSpec(settings, slot); }

std::string AssetFileName(const std::string& stored) {
  const size_t cut = stored.find_last_of("/\\:");
  return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

std::string FindAsset(const std::string& stored, const std::string& showPath, const std::vector<std::string>& folders) {
  if (stored.empty())
    return {};
  if (IsRegularFile(stored.c_str()))
    return stored;
  const std::string name = AssetFileName(stored);
  if (name.empty() || name == "." || name == "..")
    return {};
  std::vector<std::string> places;
  if (!showPath.empty())
    places.push_back(FolderOf(showPath));
  places.insert(places.end(), folders.begin(), folders.end());
  for (const std::string& folder : places) {
    std::string found = FindIn(folder, name);
    if (found.empty())
      continue;
    // The show will refer to it by this path, which must not depend on the current folder.
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(found, error);
    if (!error)
      found = whole.lexically_normal().string();
    if (FitsSpec(found))
      return found;
  }
  return {};
}
