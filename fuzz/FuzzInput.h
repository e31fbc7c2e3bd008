// What every fuzz program shares: a reader that takes choices off the front of the input, a
// scratch file the readers under test can open by name, and a message handler that stays quiet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Hands out the input's bytes front to back; past the end every choice reads as 0.
class FuzzInput {
public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  // A number from 0 to count - 1 (count at most 256).
  int Choice(int count) { return count > 0 ? Byte() % count : 0; }
  int32_t Int32();
  // Up to maximum bytes, as a string (it may hold NULs).
  std::string Bytes(size_t maximum);
  // Everything not taken yet.
  const uint8_t* Rest() const { return data_ + position_; }
  size_t RestSize() const { return size_ - position_; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// This process's own scratch folder (on a memory file system where there is one); it is removed
// at exit.
const std::string& ScratchFolder();
// Writes the bytes to the named file in the scratch folder, removing the file written before
// under another name, and returns its full path.
std::string WriteScratchFile(const uint8_t* data, size_t size, const char* name);

// Writes a seed file for the seed makers; false, with a message, when it cannot.
bool SaveSeed(const std::string& path, const std::vector<unsigned char>& bytes);

// Swallows every message box, answering No, so that loading a bad file neither prints nor waits.
void SilenceMessages();
