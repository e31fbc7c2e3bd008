// Frame descriptions as a renderer process is sent them: CFrameWireReader on each message of the
// input in turn, on one reader (so a message may show the picture an earlier one brought), then
// what was read written again, read back by a fresh reader and written once more, the same bytes.
// Input: messages, each a four-byte little-endian length and that many bytes (the last one takes
// what is left).
#include "FuzzInput.h"

#include "Chart/Doc/FrameWire.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_framewire: %s\n", why);
  std::abort();
}

// Every byte of every picture the descriptions show, so a picture smaller than it says is caught.
void TouchPictures(const FrameDescription* frames, int count) {
  for (int i = 0; i < count; ++i) {
    const CDib* picture = frames[i].background;
    if (!picture)
      continue;
    if (!picture->Pixels() || picture->Width() < 1 || picture->Height() < 1)
      Fail("a description shows a picture without pixels");
    unsigned sum = 0;
    const uint8_t* pixels = picture->Pixels();
    const size_t bytes = static_cast<size_t>(picture->RowLength()) * static_cast<size_t>(picture->Height());
    for (size_t b = 0; b < bytes; ++b)
      sum += pixels[b];
    for (int e = 0; e < picture->PaletteSize(); ++e)
      sum += picture->Palette()[e].red;
    volatile unsigned sink = sum;
    (void)sink;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  CFrameWireReader reader;
  while (input.RestSize() > 0) {
    const auto length = static_cast<uint32_t>(input.Int32());
    const size_t take = length < input.RestSize() ? length : input.RestSize();
    // Exactly the message's bytes, so that reading past them is caught.
    std::vector<unsigned char> message(input.Rest(), input.Rest() + take);
    input.Bytes(take);
    FrameDescription frames[kMostFrameDescriptions];
    int count = -1;
    std::string why;
    if (!reader.Read(message.data(), message.size(), frames, count, why)) {
      if (why.empty())
        Fail("a refused message without a reason");
      continue;
    }
    if (count < 1 || count > kMostFrameDescriptions)
      Fail("a description count out of range after a read");
    TouchPictures(frames, count);

    CFrameWireWriter writer;
    std::vector<unsigned char> written;
    if (!writer.Write(frames, count, written))
      Fail("what was read cannot be written");
    CFrameWireReader fresh;
    FrameDescription again[kMostFrameDescriptions];
    int countAgain = 0;
    if (!fresh.Read(written.data(), written.size(), again, countAgain, why) || countAgain != count)
      Fail("what was written does not read back");
    CFrameWireWriter second;
    std::vector<unsigned char> rewritten;
    if (!second.Write(again, countAgain, rewritten) || rewritten != written)
      Fail("writing what was read back changed its bytes");
  }
  return 0;
}
