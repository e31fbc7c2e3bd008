// The file dialogs and the font chooser as the program calls them: argument preparation and
// results, with the toolkit (or a test) behind DialogHandler.
#include "Dialogs.h"

#include "../Utilities/ChartRecords.h"

#include <cstdio>
#include <cstring>

namespace {
DialogHandler* gDialogs = nullptr;

constexpr int kMaxPairs = 32;

// Steps shared by both dialogs: split the filter, drop a trailing separator from the proposed
// name and clear the FileSpec's numbers.
struct Prepared {
  char storage[kFilterStorageBytes] = {};
  const char* pairs[2 * kMaxPairs] = {};
  int count = 0;
  char path[256] = {};
  char folder[256] = {};
};

void Prepare(Prepared& p, FileSpec& result, const char* filter, const FileSpec* initialFolder) {
  p.count = SplitFilter(filter, p.storage, p.pairs, kMaxPairs);
  size_t n = std::strlen(result.name);
  if (n > 0 && (result.name[n - 1] == '\\' || result.name[n - 1] == '/'))
    result.name[n - 1] = 0;
  result.volume = 0;
  result.parentId = 0;
  std::snprintf(p.path, sizeof p.path, "%s", result.name);
  if (initialFolder)
    std::snprintf(p.folder, sizeof p.folder, "%s", initialFolder->name);
}
} // namespace

DialogHandler* SetDialogHandler(DialogHandler* handler) {
  DialogHandler* previous = gDialogs;
  gDialogs = handler;
  return previous;
}

int SplitFilter(const char* filter, char* storage, const char** pairs, int maximum) {
  std::snprintf(storage, kFilterStorageBytes, "%s", filter ? filter : "");
  int count = 0;
  char* p = storage;
  // An empty description ends the list, as the double bar at the end of a filter means.
  while (*p && *p != '|' && count < maximum) {
    char* description = p;
    char* bar = std::strchr(p, '|');
    if (!bar)
      break;
    *bar = 0;
    char* pattern = bar + 1;
    char* end = std::strchr(pattern, '|');
    if (end)
      *end = 0;
    pairs[2 * count] = description;
    pairs[2 * count + 1] = pattern;
    ++count;
    if (!end)
      break;
    p = end + 1;
  }
  return count;
}

void ApplyDefaultExtension(char* path, int capacity, const char* defaultExtension) {
  if (!path || !defaultExtension || !*defaultExtension || !*path)
    return;
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\' || *c == ':')
      name = c + 1;
  if (!*name || std::strchr(name, '.'))
    return;
  size_t length = std::strlen(path);
  size_t extra = std::strlen(defaultExtension);
  if (length + extra + 1 > static_cast<size_t>(capacity))
    return;
  std::memcpy(path + length, defaultExtension, extra + 1);
}

bool OpenFileDialog(CWindow*, FileSpec& result, const char* filter, const char*, const FileSpec* initialFolder) {
  Prepared p;
  Prepare(p, result, filter, initialFolder);
  if (!gDialogs || !gDialogs->OpenFile(p.path, p.pairs, p.count, initialFolder ? p.folder : nullptr))
    return false;
  if (!p.path[0])
    return false;
  result.SetPath(p.path);
  return true;
}

bool SaveFileDialog(CWindow*, FileSpec& result, const char* filter, const char* defaultExtension,
                    const FileSpec* initialFolder) {
  Prepared p;
  Prepare(p, result, filter, initialFolder);
  if (!gDialogs ||
      !gDialogs->SaveFile(p.path, p.pairs, p.count, defaultExtension, initialFolder ? p.folder : nullptr))
    return false;
  if (!p.path[0])
    return false;
  ApplyDefaultExtension(p.path, sizeof p.path, defaultExtension);
  result.SetPath(p.path);
  return true;
}

int ChooseFontDialog(CWindow*, FontSpec& spec) {
  if (!gDialogs)
    return 1;
  char face[32] = {};
  std::memcpy(face, spec.face, sizeof face - 1); // the chooser takes at most 31 characters
  int height = static_cast<int>(spec.size * 1.333 + 0.5);
  bool bold = spec.style & kFontBold;
  bool italic = spec.style & kFontItalic;
  bool underline = spec.style & kFontUnderline;
  if (!gDialogs->ChooseFont(face, height, bold, italic, underline))
    return 1;
  spec.size = static_cast<float>(static_cast<int>((height < 0 ? -height : height) * 0.75 + 0.5));
  std::memset(spec.face, 0, sizeof spec.face);
  std::memcpy(spec.face, face, std::strlen(face));
  // Bits the chooser does not show (lit text) are kept.
  spec.style &= ~(kFontBold | kFontItalic | kFontUnderline);
  spec.style |= (bold ? kFontBold : 0) | (italic ? kFontItalic : 0) | (underline ? kFontUnderline : 0);
  return 1;
}

namespace {
// The first available offer at or after index, else before it; -1 when none is available.
int AvailableOffer(const CompressorOffer* offers, int count, int index) {
  for (int i = index; i < count; ++i)
    if (offers[i].available)
      return i;
  for (int i = index - 1; i >= 0; --i)
    if (offers[i].available)
      return i;
  return -1;
}

void Normalise(const CompressorOffer* offers, int count, CompressionChoice& choice) {
  choice.selected = choice.selected >= 0 && choice.selected < count ? choice.selected : 0;
  const int available = AvailableOffer(offers, count, choice.selected);
  if (available >= 0)
    choice.selected = available;
  choice.quality = choice.quality < 0 ? 0 : choice.quality > 100 ? 100 : choice.quality;
  // Alpha, and the key movie that shows it, only where the compressor keeps it.
  choice.alpha = choice.alpha && offers[choice.selected].alpha;
  choice.keyMovie = choice.keyMovie && choice.alpha;
  choice.exactRate = choice.exactRate && choice.exactRateOffered;
  choice.keyFrameInterval = choice.keyFrameInterval < 1                      ? 1
                            : choice.keyFrameInterval > kMaxKeyFrameInterval ? kMaxKeyFrameInterval
                                                                             : choice.keyFrameInterval;
}
} // namespace

bool CompressionSettingsDialog(CWindow*, const CompressorOffer* offers, int count, CompressionChoice& choice) {
  if (!offers || count < 1)
    return false;
  CompressionChoice asked = choice;
  Normalise(offers, count, asked);
  if (gDialogs && !gDialogs->ChooseCompression(offers, count, asked))
    return false;
  // What the handler gave back is held to the same rules: never an unavailable compressor.
  Normalise(offers, count, asked);
  if (!offers[asked.selected].available)
    return false;
  choice = asked;
  return true;
}
