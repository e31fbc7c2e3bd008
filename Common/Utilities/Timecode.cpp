#include "Timecode.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
// Whole frames per second, and per minute as the timecode counts them; never below 1 so a
// nonsense rate from a settings file cannot divide by zero.
int64_t RoundedRate(int rate) {
  const int64_t rounded = int64_t(rate) + 50;
  return rounded >= 200 ? rounded / 100 : 1;
}
int64_t FramesPerMinute(int rate) { return rate >= 2 ? int64_t(rate) * 60 / 100 : 1; }
} // namespace

void FrameToTimecode(char* text, int frame, bool shortForm, int rate) {
  if (!text)
    return;
  const int64_t fps = RoundedRate(rate);
  const int64_t fpm = FramesPerMinute(rate);
  const int64_t fph = rate >= 1 ? int64_t(rate) * 36 : 1;
  const char sep = frame < 0 ? '.' : ':';
  int64_t n = frame < 0 ? -int64_t(frame) : int64_t(frame);
  const int64_t hours = (n / fph) % 12;
  n -= fph * hours;
  const int64_t minutes = (n / fpm) % 60;
  n -= fpm * minutes;
  const int64_t seconds = (n / fps) % 60;
  const int64_t frames = (n % fps) % 60;
  // Every field is below 60, so the text is 8 or 11 characters.
  char out[48];
  if (shortForm)
    std::snprintf(out, sizeof(out), "%02d:%02d%c%02d", int(minutes), int(seconds), sep, int(frames));
  else
    std::snprintf(out, sizeof(out), "%02d:%02d:%02d%c%02d", int(hours), int(minutes), int(seconds), sep, int(frames));
  std::memcpy(text, out, std::strlen(out) + 1);
}

void TimecodeToFrame(int& frame, const char* text, int rate) {
  if (!text)
    return;
  const int64_t fps = RoundedRate(rate);
  const int64_t old = frame;
  const int64_t scale[4] = {1, fps, fps * 60, fps * 3600};
  int64_t parsed = old;
  int found = 0;
  for (long i = static_cast<long>(std::strlen(text)) - 1; i >= 0;) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      --i;
      continue;
    }
    int value = text[i] - '0';
    if (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1])))
      value += 10 * (text[i - 1] - '0');
    if (found == 0)
      parsed = value;
    else if (found < 4)
      parsed += value * scale[found];
    ++found;
    i -= 2;
  }
  if (text[0] == '+')
    parsed = old + parsed;
  else if (text[0] == '-')
    parsed = old - parsed;
  if (parsed > INT32_MAX)
    parsed = INT32_MAX;
  if (parsed < INT32_MIN)
    parsed = INT32_MIN;
  frame = static_cast<int>(parsed);
}

std::string TimecodeText(int frame, int rate) {
  char text[16];
  FrameToTimecode(text, frame, false, rate);
  return text;
}
