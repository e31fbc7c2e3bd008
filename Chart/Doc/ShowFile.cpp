#include "Show.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int16_t kShowMagic = 0x1234;
constexpr int16_t kShowMagicSwapped = 0x3412;
constexpr long kValuesOffset = 16;
constexpr long kSettingsOffset = 808;
constexpr long kCountOffset = 5913;
static_assert(kSettingsOffset - kValuesOffset == sizeof(float) * (kTableSets * kTableLabels + kTableLabels));
static_assert(kCountOffset - kSettingsOffset == sizeof(ChartSettings));

template <typename T> void Put(unsigned char* buffer, long offset, T value) {
  std::memcpy(buffer + offset, &value, sizeof(value));
}
template <typename T> T Get(const unsigned char* buffer, long offset, bool swapped) {
  T value;
  std::memcpy(&value, buffer + offset, sizeof(value));
  if (swapped)
    ReverseBytes(&value, sizeof(value));
  return value;
}

void SwapKeyFrame(KeyFrame& key) {
  auto* bytes = reinterpret_cast<unsigned char*>(&key);
  for (int i = 0; i < 13; ++i) // twelve floats and the frame
    ReverseBytes(bytes + i * 4, 4);
  ReverseBytes(bytes + 52, 2);
  ReverseBytes(bytes + 54, 2);
}

// A show written on a big-endian machine holds every number the other way round: the values,
// each number of the chart settings and the keyframes. Texts and single bytes read as they are.
void SwapValues(float* values, size_t count) {
  for (size_t i = 0; i < count; ++i)
    ReverseBytes(&values[i], 4);
}

void SwapSettings(ChartSettings& s) {
  auto* bytes = reinterpret_cast<unsigned char*>(&s);
  auto swap = [bytes](size_t offset, int size) { ReverseBytes(bytes + offset, size); };
  auto swapFont = [&](size_t font) {
    swap(font + offsetof(FontSpec, size), 4);
    swap(font + offsetof(FontSpec, style), 4);
    swap(font + offsetof(FontSpec, colour), 4);
  };
  auto swapFile = [&](size_t file) {
    swap(file + offsetof(FileSpec, volume), 2);
    swap(file + offsetof(FileSpec, parentId), 4);
  };
  for (size_t offset :
       {offsetof(ChartSettings, style), offsetof(ChartSettings, visibility), offsetof(ChartSettings, lighting),
        offsetof(ChartSettings, chartWidth), offsetof(ChartSettings, chartHeight), offsetof(ChartSettings, gridLines),
        offsetof(ChartSettings, gridColour), offsetof(ChartSettings, tickLength), offsetof(ChartSettings, tickLines),
        offsetof(ChartSettings, tickColour), offsetof(ChartSettings, wallColour), offsetof(ChartSettings, dataMin),
        offsetof(ChartSettings, dataMax), offsetof(ChartSettings, antiAliasing), offsetof(ChartSettings, placement),
        offsetof(ChartSettings, reservedInt), offsetof(ChartSettings, seriesWidth),
        offsetof(ChartSettings, seriesDepth), offsetof(ChartSettings, showSet),
        offsetof(ChartSettings, decimalPlaces), offsetof(ChartSettings, spacing)})
    swap(offset, 4);
  for (int set = 0; set < kMaxSets; ++set) {
    swap(offsetof(ChartSettings, setColour) + 4 * static_cast<size_t>(set), 4);
    swapFile(offsetof(ChartSettings, setTexture) + sizeof(FileSpec) * static_cast<size_t>(set));
  }
  swapFont(offsetof(ChartSettings, titleFont));
  swapFont(offsetof(ChartSettings, reservedFont));
  swapFont(offsetof(ChartSettings, valuesFont));
  swapFile(offsetof(ChartSettings, wallTexture));
  swapFile(offsetof(ChartSettings, background));
}

// A stored text always ends inside its field, whatever the file held.
void Terminate(char* text, size_t size) { text[size - 1] = 0; }
void TerminateTexts(ChartSettings& s) {
  for (auto& name : s.setNames)
    Terminate(name, sizeof(name));
  for (auto& label : s.labels)
    Terminate(label, sizeof(label));
  for (FontSpec* font : {&s.titleFont, &s.reservedFont, &s.valuesFont})
    Terminate(font->face, sizeof(font->face));
  for (FileSpec* file : {&s.wallTexture, &s.background, &s.setTexture[0], &s.setTexture[1], &s.setTexture[2],
                         &s.setTexture[3]})
    Terminate(file->name, sizeof(file->name));
  Terminate(s.prefix, sizeof(s.prefix));
  Terminate(s.suffix, sizeof(s.suffix));
  Terminate(s.title, sizeof(s.title));
}

// A whole show: either magic, a keyframe count of 1 to 64 and the bytes for those keyframes.
// A file that starts with the magic and is not whole is a show cut short or spoilt, not some
// other kind of file.
enum class ShowImage { kWhole, kNotAShow, kDamaged };
ShowImage ClassifyShowImage(const unsigned char* buffer, long size) {
  if (!buffer || size < 2)
    return ShowImage::kNotAShow;
  const int16_t magic = Get<int16_t>(buffer, 0, false);
  if (magic != kShowMagic && magic != kShowMagicSwapped)
    return ShowImage::kNotAShow;
  if (size < kShowHeaderBytes)
    return ShowImage::kDamaged;
  const int32_t count = Get<int32_t>(buffer, kCountOffset, magic == kShowMagicSwapped);
  const bool whole =
      count >= 1 && count <= kMaxKeyFrames && size >= kShowHeaderBytes + static_cast<long>(sizeof(KeyFrame)) * count;
  return whole ? ShowImage::kWhole : ShowImage::kDamaged;
}
bool IsShowImage(const unsigned char* buffer, long size) {
  return ClassifyShowImage(buffer, size) == ShowImage::kWhole;
}

int16_t NewShowId() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  std::minstd_rand generator(static_cast<unsigned>(ms % 65535) + 1);
  return static_cast<int16_t>(generator() % 32768);
}

} // namespace

long CShow::WriteShow(unsigned char* buffer) {
  const int count = keyFrameCount < 1 ? 1 : (keyFrameCount > kMaxKeyFrames ? kMaxKeyFrames : keyFrameCount);
  std::memset(buffer, 0, kShowHeaderBytes);
  std::memcpy(buffer + kValuesOffset, values, sizeof(values));
  std::memcpy(buffer + kValuesOffset + sizeof(values), currentValues, sizeof(currentValues));
  Put<int32_t>(buffer, 8, 0);
  Put<int32_t>(buffer, 12, 1);
  std::memcpy(buffer + kSettingsOffset, &settings, sizeof(settings));
  Put<int32_t>(buffer, kCountOffset, count);
  keyFrames[0].reserved11 = static_cast<float>(maxFrame);
  std::memcpy(buffer + kShowHeaderBytes, keyFrames, sizeof(KeyFrame) * static_cast<size_t>(count));
  Put<int16_t>(buffer, 0, kShowMagic);
  showId = NewShowId();
  Put<int16_t>(buffer, 2, showId);
  const long filled = kShowHeaderBytes + static_cast<long>(sizeof(KeyFrame)) * count;
  Put<int32_t>(buffer, filled, 0);
  const long size = filled + 4;
  Put<int32_t>(buffer, 4, static_cast<int32_t>(size));
  return size;
}

bool CShow::ReadShow(const unsigned char* buffer, long size, bool redraw, bool openBackground) {
  if (!IsShowImage(buffer, size))
    return false;
  const bool swapped = Get<int16_t>(buffer, 0, false) == kShowMagicSwapped;
  const int32_t count = Get<int32_t>(buffer, kCountOffset, swapped);

  std::memcpy(values, buffer + kValuesOffset, sizeof(values));
  std::memcpy(currentValues, buffer + kValuesOffset + sizeof(values), sizeof(currentValues));
  std::memcpy(&settings, buffer + kSettingsOffset, sizeof(settings));
  // Every number of a byte-swapped file is turned round, not the keyframes alone: taken as they
  // stand, its settings would read as nonsense (anti-aliasing 3 as 50331648) and be saved so.
  if (swapped) {
    SwapValues(&values[0][0], sizeof(values) / sizeof(float));
    SwapValues(currentValues, sizeof(currentValues) / sizeof(float));
    SwapSettings(settings);
  }
  TerminateTexts(settings);
  keyFrameCount = 0;
  for (int i = 0; i < count; ++i) {
    std::memcpy(&keyFrames[i], buffer + kShowHeaderBytes + static_cast<long>(sizeof(KeyFrame)) * i, sizeof(KeyFrame));
    if (swapped)
      SwapKeyFrame(keyFrames[i]);
    ++keyFrameCount;
  }
  if (redraw)
    GoToFrame(0, redraw);
  showId = Get<int16_t>(buffer, 2, swapped);
  // A picture that is gone is named with the show's other missing files by whoever opened it;
  // one that is there and cannot be read says why.
  if (openBackground)
    SetBackground(settings.background, IsRegularFile(settings.background.name));
  ClearHistory();
  return true;
}

CShow::LoadResult CShow::LoadShow(const FileSpec& spec, bool redraw) {
  FileStream stream;
  if (!stream.Open(spec, kFileRead))
    return LoadResult::kCannotOpen;
  std::vector<unsigned char> buffer(kShowReadBytes);
  const long got = stream.Read(buffer.data(), kShowReadBytes);
  const bool failed = got < 0 || std::ferror(stream.Handle());
  stream.Close();
  if (failed)
    return LoadResult::kCannotOpen;
  // A file that is not a whole show leaves the open show as it was.
  switch (ClassifyShowImage(buffer.data(), got)) {
  case ShowImage::kWhole: break;
  case ShowImage::kNotAShow: return LoadResult::kNotAShow;
  case ShowImage::kDamaged: return LoadResult::kDamaged;
  }
  Reset();
  ReadShow(buffer.data(), got, redraw, false);
  showFile = spec;
  RelinkAssets(true);
  // The show as loaded, with its references found again, is where its history starts.
  ClearHistory();
  return LoadResult::kLoaded;
}

int CShow::RelinkAssets(bool openBackground) {
  const std::string showPath = showFile.name;
  const std::string backgroundBefore = settings.background.name;
  const std::vector<AssetLink> earlier = std::move(assetLinks);
  assetLinks.clear();
  for (int slot = 0; slot < kAssetSlots; ++slot) {
    FileSpec& spec = AssetSlotSpec(settings, slot);
    if (spec.IsEmpty())
      continue;
    AssetLink link;
    link.slot = slot;
    link.stored = spec.name;
    // A reference relinked before keeps the path its file stored.
    for (const AssetLink& before : earlier)
      if (before.slot == slot && before.found == spec.name)
        link.stored = before.stored;
    link.found = FindAsset(spec.name, showPath, assetFolders);
    if (!link.found.empty() && link.found != spec.name)
      spec.SetPath(link.found.c_str());
    assetLinks.push_back(link);
  }
  if (openBackground || backgroundBefore != settings.background.name) {
    // A background found nowhere is told by the list of missing files, not by the loader.
    const bool missing = !assetLinks.empty() && assetLinks.back().slot == kAssetSlots - 1 && assetLinks.back().Missing();
    if (missing)
      SetBackground(FileSpec{});
    else
      SetBackground(settings.background, IsRegularFile(settings.background.name));
  }
  return MissingAssets();
}

void CShow::UseStoredAssetPaths() {
  for (const AssetLink& link : assetLinks)
    AssetSlotSpec(settings, link.slot).SetPath(link.stored.c_str());
}

int CShow::MissingAssets() const {
  return static_cast<int>(std::count_if(assetLinks.begin(), assetLinks.end(),
                                        [](const AssetLink& link) { return link.Missing(); }));
}

bool CShow::LoadShowFile(const FileSpec& spec, bool redraw) { return LoadShow(spec, redraw) == LoadResult::kLoaded; }

bool CShow::SaveShowFile(const FileSpec& spec) {
  const int16_t oldId = showId;
  unsigned char buffer[kMaxShowBytes];
  const long size = WriteShow(buffer);
  if (!WriteFileSafely(spec, buffer, size)) {
    // Nothing reached the disk: the show still needs saving.
    showId = oldId;
    return false;
  }
  showFile = spec;
  MarkSaved();
  return true;
}
