#include "FuzzInput.h"

#include "Common/CrossPlatform/Messages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

int32_t FuzzInput::Int32() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(Byte()) << (8 * i);
  return static_cast<int32_t>(value);
}

std::string FuzzInput::Bytes(size_t maximum) {
  const size_t count = RestSize() < maximum ? RestSize() : maximum;
  std::string result(reinterpret_cast<const char*>(data_ + position_), count);
  position_ += count;
  return result;
}

bool SaveSeed(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && std::fclose(file) != 0)
    return false;
  if (!ok)
    std::fprintf(stderr, "can't write the seed %s\n", path.c_str());
  return ok;
}

namespace {

std::string gScratchFolder;

void RemoveScratchFolder() {
  std::error_code ignored;
  if (!gScratchFolder.empty())
    std::filesystem::remove_all(gScratchFolder, ignored);
}

} // namespace

const std::string& ScratchFolder() {
  if (gScratchFolder.empty()) {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    pattern += "/plotvane-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    gScratchFolder = pattern;
    std::atexit(RemoveScratchFolder);
  }
  return gScratchFolder;
}

namespace {

struct QuietMessages : MessageHandler {
  void Show(const char*) override {}
  int AskYesNoCancel(const char*, const char*) override { return 0; }
  bool AskYesNo(const char*, const char*) override { return false; }
};

} // namespace

std::string WriteScratchFile(const uint8_t* data, size_t size, const char* name) {
  static std::string lastPath;
  std::string path = ScratchFolder() + "/" + name;
  if (!lastPath.empty() && lastPath != path)
    std::remove(lastPath.c_str());
  lastPath = path;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

void SilenceMessages() {
  static QuietMessages quiet;
  SetMessageHandler(&quiet);
}
