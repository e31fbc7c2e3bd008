#include "Prefs.h"

#include "FileSpec.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

char gPrefs[kPrefsMaxChars + 1] = {};
char gAppName[64] = "Plotvane";

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg)
    return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config";
}

void ResetToHeader() { std::snprintf(gPrefs, sizeof(gPrefs), "[%s]\r\n", gAppName); }

// Finds "key=" in the settings text; returns the first character of the value and, through
// end, the CR that ends it (null when the line has none). Null when the key is absent.
char* FindValue(const char* key, char** end) {
  *end = nullptr;
  if (!key || !*key)
    return nullptr;
  std::string search = std::string(key) + "=";
  char* at = std::strstr(gPrefs, search.c_str());
  if (!at)
    return nullptr;
  char* value = at + search.size();
  *end = std::strchr(value, '\r');
  return value;
}

} // namespace

void SetPrefsApplicationName(const char* name) {
  std::snprintf(gAppName, sizeof(gAppName), "%s", name ? name : "");
}

std::string PrefsFilePath() { return ConfigFolder() + "/" + gAppName + ".ini"; }

void LoadPrefs() {
  std::memset(gPrefs, 0, sizeof(gPrefs));
  const std::string path = PrefsFilePath();
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    const size_t got = std::fread(gPrefs, 1, kPrefsMaxChars, file);
    gPrefs[got] = 0;
    std::fclose(file);
  }
  gPrefs[kPrefsMaxChars] = 0;
  if (!std::strstr(gPrefs, gAppName))
    ResetToHeader();
}

bool SavePrefs() {
  const std::string folder = ConfigFolder();
  // A fresh account may have no ~/.config yet.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  FileSpec spec;
  if (!spec.SetPath(PrefsFilePath().c_str()))
    return false;
  return WriteFileSafely(spec, gPrefs, static_cast<long>(std::strlen(gPrefs)));
}

void ReadPrefString(const char* key, const char* defaultText, char* out, int capacity) {
  if (!out || capacity < 0)
    return;
  char* end = nullptr;
  const char* value = FindValue(key, &end);
  const char* from = defaultText ? defaultText : "";
  size_t length = std::strlen(from);
  if (value && end) {
    from = value;
    length = static_cast<size_t>(end - value);
  }
  if (length > static_cast<size_t>(capacity))
    length = static_cast<size_t>(capacity);
  std::memmove(out, from, length); // out may be the default text itself
  out[length] = 0;
}

void WritePrefString(const char* key, const char* value) {
  if (!key || !*key)
    return;
  std::string stored;
  const char* v = value ? value : "";
  for (size_t i = 0; i < 512 && v[i]; ++i)
    if (v[i] != '\r' && v[i] != '\n')
      stored += v[i];

  const size_t length = std::strlen(gPrefs);
  char* end = nullptr;
  char* old = FindValue(key, &end);
  if (old) {
    if (!end)
      return;
    const size_t oldLength = static_cast<size_t>(end - old);
    if (length - oldLength + stored.size() > static_cast<size_t>(kPrefsMaxChars))
      return; // dropped, like an append that would not fit
    std::memmove(old + stored.size(), end, std::strlen(end) + 1);
    std::memcpy(old, stored.data(), stored.size());
    return;
  }
  if (length + std::strlen(key) + 1 + stored.size() > static_cast<size_t>(kPrefsMaxChars - 2))
    return;
  std::string line = std::string(key) + "=" + stored + "\r\n";
  std::memcpy(gPrefs + length, line.c_str(), line.size() + 1);
}

int32_t ReadPrefInt(const char* key, int32_t defaultValue) {
  char text[256];
  std::snprintf(text, sizeof(text), "%ld", static_cast<long>(defaultValue));
  ReadPrefString(key, text, text, 255);
  // atol's rules, kept inside 32 bits.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

void WritePrefInt(const char* key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
  WritePrefString(key, text);
}

const char* PrefsText() { return gPrefs; }

void ClearPrefs() { std::memset(gPrefs, 0, sizeof(gPrefs)); }
