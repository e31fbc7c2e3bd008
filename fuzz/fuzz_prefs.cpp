// Settings files kept for years and edited by hand: LoadPrefs on the file, then a run of reads and
// writes with the program's own keys and with odd ones, and a save and reload that must keep the
// text. Input: two bytes giving the file's length, the file, then operations (one byte each,
// followed by what they take).
#include "FuzzInput.h"

#include "Common/CrossPlatform/Prefs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kKeys[] = {"AspectMode", "FieldSwap", "FrameRate", "ShowTVSafe", "DrawFast", "TimeScale",
                             "InitialFolder", "InitialVrefnum", "InitialParID", "TextureFolder",
                             "TextureVrefnum", "TextureParID", "CodecType", "MovieWid", "MovieHgt",
                             "MovieStart", "MovieHold", "MovieFPS", "MovieQuality", "MovieFields",
                             "MovieReverse", "MovieType"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_prefs: %s\n", why);
  std::abort();
}

// One of the program's keys, or (one time in four) up to 16 bytes of the input.
std::string Key(FuzzInput& input) {
  const int choice = input.Choice(kKeyCount * 4 / 3);
  if (choice < kKeyCount)
    return kKeys[choice];
  std::string key = input.Bytes(input.Choice(17));
  return key.substr(0, key.find('\0'));
}

std::string Text(FuzzInput& input, size_t maximum) {
  const size_t length = input.Byte() | (input.Byte() << 8);
  std::string text = input.Bytes(length % (maximum + 1));
  return text.substr(0, text.find('\0'));
}

void CheckText() {
  if (std::strlen(PrefsText()) > static_cast<size_t>(kPrefsMaxChars))
    Fail("the settings text grew past its limit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] { return setenv("XDG_CONFIG_HOME", ScratchFolder().c_str(), 1) == 0; }();
  if (!once)
    Fail("can't point the settings folder at the scratch folder");
  FuzzInput input(data, size);
  const size_t fileLength = (input.Byte() | (input.Byte() << 8)) % 4096;
  const std::string file = input.Bytes(fileLength);
  WriteScratchFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "Plotvane.ini");
  ClearPrefs();
  LoadPrefs();
  CheckText();

  for (int step = 0; step < 64 && input.RestSize() > 0; ++step) {
    switch (input.Choice(6)) {
    case 0: {
      const std::string key = Key(input);
      const std::string fallback = Text(input, 300);
      static const int kCapacities[] = {4, 63, 255, 0, 1};
      const int capacity = kCapacities[input.Choice(5)];
      // Exactly capacity characters and the terminator, so that writing past them is caught.
      std::vector<char> out(capacity + 1, 'x');
      ReadPrefString(key.c_str(), fallback.c_str(), out.data(), capacity);
      if (std::memchr(out.data(), 0, out.size()) == nullptr)
        Fail("ReadPrefString left its output unterminated");
      break;
    }
    case 1: {
      // The output may be the default text's own buffer, as the movie options pass it.
      const std::string key = Key(input);
      std::vector<char> inPlace(256, 0);
      const std::string fallback = Text(input, 255);
      std::memcpy(inPlace.data(), fallback.data(), fallback.size());
      ReadPrefString(key.c_str(), inPlace.data(), inPlace.data(), 255);
      break;
    }
    case 2: {
      const std::string key = Key(input);
      const std::string value = Text(input, 700);
      WritePrefString(key.c_str(), value.c_str());
      break;
    }
    case 3: {
      const std::string key = Key(input);
      ReadPrefInt(key.c_str(), input.Int32());
      break;
    }
    case 4: {
      const std::string key = Key(input);
      WritePrefInt(key.c_str(), input.Int32());
      break;
    }
    case 5: {
      const std::string before = PrefsText();
      if (SavePrefs()) {
        ClearPrefs();
        LoadPrefs();
        if (before.find("Plotvane") != std::string::npos && before != PrefsText())
          Fail("a saved settings text did not load back the same");
      }
      break;
    }
    }
    CheckText();
  }
  return 0;
}
