// Timecode at frame rates a settings file may hold but the menus never set.
#include "Common/Utilities/Timecode.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(TimecodeRates, OddRatesCountWholeSecondsWithoutOverflow) {
  struct Case {
    int rate;
    int framesPerSecond;
  };
  // Rates below 1.5 frames per second count one frame a second; the largest one must not wrap.
  const Case cases[] = {{2997, 30}, {0, 1}, {-5, 1}, {INT_MIN, 1}, {INT_MAX, 21474836}};
  for (const Case& c : cases) {
    int frame = 0;
    TimecodeToFrame(frame, "01:00", c.rate);
    EXPECT_EQ(frame, c.framesPerSecond) << c.rate;
  }
  char text[12];
  FrameToTimecode(text, 21474836, false, INT_MAX);
  EXPECT_EQ(std::string(text), "00:00:01:00");
}
