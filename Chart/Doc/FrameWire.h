// The checked form in which frame descriptions cross to another process (a renderer process):
// every field written explicitly, little-endian; texts as a length and their bytes; a picture
// behind the chart as width, height, bits, palette and pixels. The reader trusts none of it:
// every count, length and size is checked against its field and against the bytes received
// before anything is copied or made, and a message that does not add up is refused whole with
// a reason.
#pragma once

#include "FrameDescription.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Writes the descriptions sent over one channel. A picture goes over with the first
// description that shows it; later ones showing the same picture (the same image at the same
// size) refer to it instead, so the pictures must stay as they are while the channel lasts
// (a movie's still background does).
class CFrameWireWriter {
public:
  // Appends the message for count descriptions (1 to kMostFrameDescriptions) to out; false
  // when count is out of range or memory runs out (out as it was then).
  bool Write(const FrameDescription* frames, int count, std::vector<unsigned char>& out);
  // The reader starts afresh (a new renderer process): every picture goes over again.
  void Forget();

private:
  const CDib* sent_ = nullptr;
  int sentWidth_ = 0;
  int sentHeight_ = 0;
  int sentBits_ = 0;
};

// Reads what a CFrameWireWriter wrote. The descriptions point at pictures the reader rebuilt
// and keeps until the next successful Read.
class CFrameWireReader {
public:
  // Reads one message of size bytes into frames (room for kMostFrameDescriptions) and count.
  // False with why saying what did not add up; frames, count and the pictures kept then stay
  // as they were.
  bool Read(const unsigned char* bytes, size_t size, FrameDescription* frames, int& count, std::string& why);

private:
  std::shared_ptr<const CDib> last_;               // the picture "the same as before" means
  std::vector<std::shared_ptr<const CDib>> shown_; // the pictures the last message's descriptions show
};
