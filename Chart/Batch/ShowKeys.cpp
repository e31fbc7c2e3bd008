#include "ShowKeys.h"

#include "JsonValues.h"

#include "../../Common/Utilities/Codepage.h"
#include "../../Common/Utilities/TextUtils.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

using json = nlohmann::ordered_json;

namespace {

bool ApplyKeys(CShow& show, const json& changes, std::string& reason) {
  for (const auto& [name, value] : changes.items()) {
    const ShowSetting* key = FindShowSetting(name);
    if (!key) {
      reason = (name.size() > 64 ? name.substr(0, 64) + "..." : name) + ": no such key";
      return false;
    }
    if (!ShowKeyFromJson(show, *key, value, reason))
      return false;
  }
  return true;
}

constexpr PackedColour kMostColour = 0xffffff;

std::string RangeText(const ShowSetting& row) {
  return std::to_string(static_cast<int64_t>(row.low)) + " to " + std::to_string(static_cast<int64_t>(row.high));
}
constexpr int32_t kFontStyles = kFontBold | kFontItalic | kFontUnderline | kFontLit;

// The settings block is packed, so its fields are copied in and out rather than pointed at.
template <typename T> T Load(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <typename T> void Store(void* bytes, const T& value) {
  std::memcpy(bytes, &value, sizeof(T));
}

json ElementToJson(SettingKind kind, const unsigned char* bytes) {
  switch (kind) {
  case SettingKind::kInteger:
    return Load<int32_t>(bytes);
  case SettingKind::kColour:
    return Load<PackedColour>(bytes);
  case SettingKind::kNumber:
    return JsonNumber(Load<float>(bytes));
  case SettingKind::kFlag:
    return bytes[0] != 0;
  case SettingKind::kFont: {
    const auto font = Load<FontSpec>(bytes);
    return json{
        {"size", JsonNumber(font.size)}, {"style", font.style}, {"face", JsonText(font.face)}, {"colour", font.colour}};
  }
  case SettingKind::kText: {
    char text[kTextSize + 1] = {};
    std::memcpy(text, bytes, kTextSize);
    return JsonText(text);
  }
  case SettingKind::kPath:
    return JsonPath(Load<FileSpec>(bytes));
  default:
    return nullptr;
  }
}

json KeyFrameToJson(const KeyFrame& key) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
  json out = json::object();
  for (const ShowSetting& field : KeyFrameSettings()) {
    if (field.offset == offsetof(KeyFrame, frame))
      out[field.name] = key.frame;
    else
      out[field.name] = JsonNumber(Load<float>(bytes + field.offset));
  }
  return out;
}

// What one JSON value of a key may be: each reader stores into out or says why it cannot.
bool ReadInteger(const json& value, int64_t low, int64_t high, int64_t& out, std::string& reason) {
  const std::string range = "must be from " + std::to_string(low) + " to " + std::to_string(high);
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      reason = range;
      return false;
    }
    out = static_cast<int64_t>(value.get<uint64_t>());
  } else if (value.is_number_integer()) {
    out = value.get<int64_t>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    if (d != std::floor(d)) {
      reason = "must be a whole number";
      return false;
    }
    if (d < static_cast<double>(low) || d > static_cast<double>(high)) {
      reason = range;
      return false;
    }
    out = static_cast<int64_t>(d);
  } else {
    reason = "must be a whole number";
    return false;
  }
  if (out < low || out > high) {
    reason = range;
    return false;
  }
  return true;
}

bool ReadFloat(const json& value, float& out, std::string& reason) {
  if (!value.is_number()) {
    reason = "must be a number";
    return false;
  }
  // info prints the largest float as its shortest text, 3.4028235e38, which is a little above
  // it as a double; that text and anything up to it is the largest float.
  constexpr double kLargestPrinted = 3.4028235e38;
  const double d = value.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > kLargestPrinted) {
    reason = "is too large for a 32-bit float";
    return false;
  }
  out = ToShowFloat(d);
  return true;
}

// A JSON text as the show's Windows-1252, at most limit bytes.
bool ReadText(const json& value, size_t limit, std::string& out, std::string& reason) {
  if (!value.is_string()) {
    reason = "must be a string";
    return false;
  }
  if (!Utf8ToWindows1252Exactly(value.get_ref<const std::string&>(), out)) {
    reason = "holds a character that Windows-1252, the show's code page, lacks";
    return false;
  }
  if (out.find('\0') != std::string::npos) {
    reason = "must not hold NUL";
    return false;
  }
  if (out.size() > limit) {
    reason = "is " + std::to_string(out.size()) + " bytes long, the show holds at most " + std::to_string(limit);
    return false;
  }
  return true;
}

// A path as given, made absolute as the show stores them; empty for no file.
bool ReadPath(const json& value, FileSpec& spec, std::string& reason) {
  if (!value.is_string()) {
    reason = "must be a string (a path, or \"\" for no file)";
    return false;
  }
  std::string path = value.get<std::string>();
  spec = FileSpec{};
  if (path.empty())
    return true;
  if (path.find('\0') != std::string::npos) {
    reason = "must not hold NUL";
    return false;
  }
  // A relative path means one from where the script runs; a Windows path ("C:\\...") from a
  // show made there stays as it is.
  const bool relative = path[0] != '/' && path[0] != '\\' && !(path.size() > 1 && path[1] == ':');
  if (relative) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    if (!absolute.empty())
      path = absolute.lexically_normal().string();
  }
  if (!spec.SetPath(path.c_str())) {
    reason = "'" + path + "' is longer than 255 bytes";
    return false;
  }
  return true;
}

bool ReadFont(const json& value, FontSpec& font, std::string& reason) {
  if (!value.is_object()) {
    reason = "must be an object {size, style, face, colour}";
    return false;
  }
  for (const auto& [member, v] : value.items()) {
    std::string why;
    bool ok = true;
    int64_t n = 0;
    if (member == "size") {
      ok = ReadFloat(v, font.size, why);
      if (ok && !(font.size > 0)) {
        why = "must be above 0";
        ok = false;
      }
    } else if (member == "style") {
      ok = ReadInteger(v, 0, kFontStyles, n, why);
      if (ok && (n & ~static_cast<int64_t>(kFontStyles))) {
        why = "holds bits other than 1 bold, 2 italic, 4 underline and 4096 lit";
        ok = false;
      }
      font.style = static_cast<int32_t>(n);
    } else if (member == "face") {
      std::string face;
      ok = ReadText(v, sizeof(font.face) - 1, face, why);
      if (ok) {
        std::memset(font.face, 0, sizeof(font.face));
        std::memcpy(font.face, face.data(), face.size());
      }
    } else if (member == "colour") {
      ok = ReadInteger(v, 0, kMostColour, n, why);
      font.colour = static_cast<PackedColour>(n);
    } else {
      why = "is not a member of a font (size, style, face, colour)";
      ok = false;
    }
    if (!ok) {
      reason = "." + member + ": " + why;
      return false;
    }
  }
  return true;
}

bool ReadElement(SettingKind kind, int64_t low, int64_t high, const json& value, unsigned char* bytes,
                 std::string& reason) {
  int64_t n = 0;
  switch (kind) {
  case SettingKind::kInteger:
    if (!ReadInteger(value, low, high, n, reason))
      return false;
    Store(bytes, static_cast<int32_t>(n));
    return true;
  case SettingKind::kColour:
    if (!ReadInteger(value, 0, kMostColour, n, reason)) {
      reason += " (a packed colour: red + 256 * green + 65536 * blue)";
      return false;
    }
    Store(bytes, static_cast<PackedColour>(n));
    return true;
  case SettingKind::kNumber: {
    float f = 0;
    if (!ReadFloat(value, f, reason))
      return false;
    Store(bytes, f);
    return true;
  }
  case SettingKind::kFlag:
    if (!value.is_boolean()) {
      reason = "must be true or false";
      return false;
    }
    bytes[0] = value.get<bool>() ? 1 : 0;
    return true;
  case SettingKind::kFont: {
    auto font = Load<FontSpec>(bytes);
    if (!ReadFont(value, font, reason))
      return false;
    Store(bytes, font);
    return true;
  }
  case SettingKind::kText: {
    std::string text;
    if (!ReadText(value, kTextSize - 1, text, reason))
      return false;
    std::memset(bytes, 0, kTextSize);
    std::memcpy(bytes, text.data(), text.size());
    return true;
  }
  case SettingKind::kPath: {
    FileSpec spec;
    if (!ReadPath(value, spec, reason))
      return false;
    Store(bytes, spec);
    return true;
  }
  default:
    reason = "cannot be set";
    return false;
  }
}

// An array of exactly count values, each read by element (which gets its index).
template <typename Element>
bool ReadArray(const json& value, size_t count, const char* what, Element element, std::string& reason) {
  if (!value.is_array() || value.size() != count) {
    reason = std::string("must be an array of ") + std::to_string(count) + " " + what;
    if (value.is_array())
      reason += ", not " + std::to_string(value.size());
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    std::string why;
    if (!element(value[i], i, why)) {
      reason = "[" + std::to_string(i) + "]" + (why.size() && why[0] == '[' ? "" : ": ") + why;
      return false;
    }
  }
  return true;
}

bool ReadKeyFrames(const CShow& show, const json& value, KeyFrame* keys, int& count, std::string& reason) {
  if (!value.is_array() || value.empty() || value.size() > static_cast<size_t>(kMaxKeyFrames)) {
    reason = "must be an array of 1 to " + std::to_string(kMaxKeyFrames) + " keyframes";
    return false;
  }
  // What a keyframe leaves out is what a new show's first keyframe holds.
  KeyFrame start;
  ResetKeyFrame(start);
  for (size_t i = 0; i < value.size(); ++i) {
    const json& object = value[i];
    const std::string at = "[" + std::to_string(i) + "]";
    if (!object.is_object()) {
      reason = at + ": must be an object {frame, x, y, widthScale, heightScale, spin, tilt, ease, dataSet}";
      return false;
    }
    KeyFrame key = start;
    auto* bytes = reinterpret_cast<unsigned char*>(&key);
    bool framed = false;
    for (const auto& [member, v] : object.items()) {
      const ShowSetting* field = nullptr;
      for (const ShowSetting& f : KeyFrameSettings())
        if (member == f.name)
          field = &f;
      std::string why;
      if (!field) {
        reason = at + "." + member + ": is not a member of a keyframe";
        return false;
      }
      bool ok = true;
      if (field->offset == offsetof(KeyFrame, frame)) {
        int64_t frame = 0;
        const int64_t earliest = i == 0 ? 0 : keys[i - 1].frame;
        const int64_t latest = i == 0 ? 0 : show.maxFrame;
        ok = ReadInteger(v, earliest, latest, frame, why);
        if (!ok && i == 0)
          why = "the first keyframe stays at frame 0";
        else if (!ok)
          why +=
              " (keyframes go in frame order, on a timeline that ends at frame " + std::to_string(show.maxFrame) + ")";
        key.frame = static_cast<int32_t>(frame);
        framed = true;
      } else {
        float f = 0;
        ok = ReadFloat(v, f, why);
        if (ok && !SettingAllows(*field, f)) {
          why = field->offset == offsetof(KeyFrame, dataSet) ? "must be 0 (all sets) or a set from 1 to 4"
                                                             : "must be a whole number from " + RangeText(*field);
          ok = false;
        }
        Store(bytes + field->offset, f);
      }
      if (!ok) {
        reason = at + "." + member + ": " + why;
        return false;
      }
    }
    if (!framed) {
      reason = at + ": needs its frame";
      return false;
    }
    keys[i] = key;
  }
  count = static_cast<int>(value.size());
  return true;
}

} // namespace

json ShowKeyToJson(const CShow& show, const ShowSetting& key) {
  switch (key.kind) {
  case SettingKind::kShowId:
    return show.showId;
  case SettingKind::kKeyFrames: {
    json keys = json::array();
    for (int i = 0; i < show.keyFrameCount && i < kMaxKeyFrames; ++i)
      keys.push_back(KeyFrameToJson(show.keyFrames[i]));
    return keys;
  }
  case SettingKind::kValues: {
    json sets = json::array();
    for (int set = 0; set < kMaxSets; ++set) {
      json row = json::array();
      for (int label = 0; label < kMaxLabels; ++label)
        row.push_back(JsonNumber(show.values[set][label]));
      sets.push_back(row);
    }
    return sets;
  }
  default:
    break;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(&show.settings) + key.offset;
  if (key.count == 0)
    return ElementToJson(key.kind, bytes);
  json out = json::array();
  for (int i = 0; i < key.count; ++i)
    out.push_back(ElementToJson(key.kind, bytes + i * SettingElementSize(key.kind)));
  return out;
}

bool ShowKeyFromJson(CShow& show, const ShowSetting& key, const json& value, std::string& reason) {
  std::string why;
  bool ok = false;
  switch (key.kind) {
  case SettingKind::kShowId: {
    int64_t ignored = 0;
    ok = ReadInteger(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), ignored, why);
    break;
  }
  case SettingKind::kKeyFrames: {
    KeyFrame keys[kMaxKeyFrames];
    int count = 0;
    ok = ReadKeyFrames(show, value, keys, count, why);
    if (ok) {
      for (int i = 0; i < kMaxKeyFrames; ++i)
        show.keyFrames[i] = i < count ? keys[i] : KeyFrame{};
      show.keyFrameCount = count;
    }
    break;
  }
  case SettingKind::kValues: {
    float values[kMaxSets][kMaxLabels] = {};
    ok = ReadArray(
        value, kMaxSets, "sets",
        [&](const json& set, size_t s, std::string& r) {
          return ReadArray(
              set, kMaxLabels, "values",
              [&](const json& v, size_t l, std::string& r2) { return ReadFloat(v, values[s][l], r2); }, r);
        },
        why);
    if (ok)
      for (int s = 0; s < kMaxSets; ++s)
        for (int l = 0; l < kMaxLabels; ++l)
          show.values[s][l] = values[s][l];
    break;
  }
  default: {
    auto* field = reinterpret_cast<unsigned char*>(&show.settings) + key.offset;
    const size_t size = SettingElementSize(key.kind);
    const size_t count = key.count == 0 ? 1 : static_cast<size_t>(key.count);
    // Read into a copy, so that a fault in the last element leaves the first ones as they were.
    std::string staged(reinterpret_cast<const char*>(field), size * count);
    auto* bytes = reinterpret_cast<unsigned char*>(staged.data());
    if (key.count == 0) {
      ok = ReadElement(key.kind, static_cast<int64_t>(key.low), static_cast<int64_t>(key.high), value, bytes, why);
    } else {
      const char* what = key.kind == SettingKind::kColour ? "colours"
                         : key.kind == SettingKind::kPath ? "paths"
                                                          : "texts";
      ok = ReadArray(
          value, count, what,
          [&](const json& v, size_t i, std::string& r) {
            return ReadElement(key.kind, static_cast<int64_t>(key.low), static_cast<int64_t>(key.high), v, bytes + i * size, r);
          },
          why);
    }
    if (ok)
      std::memcpy(field, bytes, staged.size());
    break;
  }
  }
  if (!ok)
    reason = std::string(key.name) + (why.size() && (why[0] == '[' || why[0] == '.') ? "" : ": ") + why;
  return ok;
}

bool ApplyChangeText(CShow& show, const std::string& text, std::string& reason) {
  json changes;
  if (!ParseChanges(text, changes, reason))
    return false;
  // What arrives on a control connection must not end the play-out, whatever it holds.
  try {
    return ApplyKeys(show, changes, reason);
  } catch (const std::exception& e) {
    reason = std::string("cannot be applied: ") + e.what();
    return false;
  }
}
