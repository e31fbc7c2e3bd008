// Timecode typed into the Make Movie options and the frame fields: TimecodeToFrame at any rate and
// starting value, then FrameToTimecode of the result into the smallest buffer callers give.
// Input: four bytes of rate, four of the starting frame, then the text.
#include "FuzzInput.h"

#include "Common/Utilities/Timecode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Fail(const char* why, int frame) {
  std::fprintf(stderr, "fuzz_timecode: %s (frame %d)\n", why, frame);
  std::abort();
}

// Exactly 12 bytes, so that writing past them is caught.
void CheckFormat(int frame, int rate) {
  std::vector<char> text(12, 'x');
  for (bool shortForm : {false, true}) {
    FrameToTimecode(text.data(), frame, shortForm, rate);
    if (!std::memchr(text.data(), 0, text.size()))
      Fail("FrameToTimecode left its text unterminated", frame);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  // Mostly the rates the program sets, sometimes whatever a settings file held.
  static const int kRates[] = {2997, 2500, 2397, 3000};
  const int32_t anyRate = input.Int32();
  const int choice = input.Choice(8);
  const int rate = choice < 4 ? kRates[choice] : anyRate;
  int frame = input.Int32();
  std::vector<char> text(input.Rest(), input.Rest() + input.RestSize());
  text.push_back(0);

  CheckFormat(frame, rate);
  TimecodeToFrame(frame, text.data(), rate);
  CheckFormat(frame, rate);

  // At whole-number rates the long form reads back as the same frame within the 12-hour wrap.
  if ((rate == 2500 || rate == 3000) && frame >= 0 && frame < rate * 36 * 12) {
    char shown[12];
    FrameToTimecode(shown, frame, false, rate);
    int back = -1;
    TimecodeToFrame(back, shown, rate);
    if (back != frame)
      Fail("a long timecode does not read back as its frame", frame);
  }
  return 0;
}
