/*
 * Checks the conversion of frame numbers to timecode and back. Rates are in hundredths of a frame
 * per second. At 2997 the two directions aren't exact inverses: display starts the second minute
 * at frame 1798, while parsing counts 30 whole frames a second and gives 1800.
 */
#include "Common/Utilities/Timecode.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Code(int frame, bool shortForm, int rate) {
  char text[12];
  FrameToTimecode(text, frame, shortForm, rate);
  return text;
}
// The old frame matters: signed input is relative to it, and unreadable text leaves it unchanged.
int Parse(int old, const char* text, int rate) {
  int frame = old;
  TimecodeToFrame(frame, text, rate);
  return frame;
}
} // namespace

TEST(FrameToTimecode, Forms) {
  struct Case {
    int frame;
    bool shortForm;
    int rate;
    const char* text;
  } cases[] = {
      {0, false, 3000, "00:00:00:00"},
      {0, true, 3000, "00:00:00"},
      {108000, false, 3000, "01:00:00:00"},
      {-45, false, 3000, "00:00:01.15"},
      {1499, true, 2500, "00:59:24"},
      {1798, true, 2997, "01:00:00"}, // a minute at 29.97 is 1798 frames
      {1800, true, 2997, "01:00:02"},
      {108000 * 12, false, 3000, "00:00:00:00"}, // hours wrap at 12
      {108000 * 13 + 31, false, 3000, "01:00:01:01"},
      {89, false, 2397, "00:00:03:17"},
  };
  // A negative frame shows no minus sign but a dot before the frames: -45 is 1 second and 15
  // frames.
  for (const Case& c : cases)
    EXPECT_EQ(Code(c.frame, c.shortForm, c.rate), c.text) << c.frame << " at " << c.rate;
}

TEST(FrameToTimecode, FieldsStayTwoDigitsForAnyFrame) {
  for (int frame : {INT32_MIN, INT32_MAX, -1, 12345678}) {
    // INT32_MIN has no positive int counterpart, so plain negation would overflow.
    const std::string text = Code(frame, false, 2997);
    EXPECT_EQ(text.size(), 11u) << frame;
  }
  EXPECT_EQ(Code(100, false, 0).size(), 11u) << "a nonsense rate does not divide by zero";
}

TEST(TimecodeToFrame, Parses) {
  struct Case {
    int old;
    const char* text;
    int frame;
  } cases[] = {
      {0, "1:02:03", 3 + 2 * 30 + 60 * 30},
      {0, "15", 15},
      {0, "1234", 34 + 12 * 30},
      {100, "+10", 110},
      {100, "-10", 90},
      {7, "abc", 7},
      {7, "+", 14},
      {7, "-", 0},
      {0, "01:00:00:00", 30 * 3600},
      {0, "5:3", 3 + 5 * 30},
      {0, "9:9:9:9:9", 9 + 9 * 30 + 9 * 1800 + 9 * 108000}, // a fifth group is ignored
  };
  // Digits without colons pair up from the right, so "1234" is 12 seconds and 34 frames.
  for (const Case& c : cases)
    EXPECT_EQ(Parse(c.old, c.text, 2997), c.frame) << c.text;
  EXPECT_EQ(Parse(0, "1:00", 2500), 25);
}
