// The settings store: one small text of "key=value" lines, read from Plotvane.ini once at
// start-up and written back at the end. Every read and write in between works on the text in
// memory. Plain C++: the window layer and the batch tool both use it.
//
// The file lives in $XDG_CONFIG_HOME (or ~/.config when that is unset or empty). Its first line
// is "[" + application name + "]" and every line ends in CR LF. The text never exceeds
// kPrefsMaxChars characters: a write that would make it longer is dropped.
#pragma once

#include <cstdint>
#include <string>

constexpr int kPrefsMaxChars = 1023;

// The name that heads the file and names it ("Plotvane"); cut to 63 characters. Call before
// LoadPrefs when the name is not the default.
void SetPrefsApplicationName(const char* name);
// Full path of the settings file, built afresh from the environment on every call.
std::string PrefsFilePath();

// Reads the file into the settings text; a missing, unreadable or foreign file gives the header
// line alone.
void LoadPrefs();
// Writes the settings text to the file (creating its folder when needed). The old file is kept
// when the write fails; false then, though the program reports nothing.
bool SavePrefs();

// Fills out (capacity characters plus the terminator) with the key's value, or with
// defaultText when the key is absent. out may be the same buffer as defaultText.
void ReadPrefString(const char* key, const char* defaultText, char* out, int capacity);
// Sets the key to value (its first 512 characters, CR and LF removed).
void WritePrefString(const char* key, const char* value);
// The stored value read as a decimal integer; defaultValue when the key is absent.
int32_t ReadPrefInt(const char* key, int32_t defaultValue);
void WritePrefInt(const char* key, int32_t value);

// The settings text as it stands (for tests and diagnostics).
const char* PrefsText();
// Empties the settings text, as before LoadPrefs.
void ClearPrefs();
