#include "Chart/Main/Progress.h"
#include "Chart/Producer/MakeMovieCommand.h"
#include "Chart/Scene/SceneView.h"
#include "ProgramFixture.h"

TEST(Progress, TimeToGoFollowsTheFractionDone) {
  EXPECT_EQ(SecondsToGo(0.0f, 5000), 0);    // shown as 00:01
  EXPECT_EQ(SecondsToGo(0.5f, 59500), 59);  // 59.5 s left: shown as (59 + 1) = 01:00
  EXPECT_EQ(SecondsToGo(1.0f, 12000), 0);
}

TEST_F(ProgramTest, ProgressBarIsGreenForThePartDone) {
  ASSERT_TRUE(StartProgram());
  const Rect box{10, 10, 310, 80};
  const Rect bar{18, 44, 262, 72};
  for (float fraction : {0.25f, 1.0f}) {
    DrawProgress(*gMainWindow, box, fraction, "Rendering... (Hit Esc key to cancel)", 0);
    const int split = bar.left + static_cast<int>(bar.Width() * fraction);
    PackedColour c = 0;
    ASSERT_TRUE(gMainWindow->ReadPixel(split - 2, 60, c));
    EXPECT_EQ(c, MakeColour(0, 255, 0)) << fraction;
    if (fraction < 1) {
      gMainWindow->ReadPixel(split + 1, 60, c);
      EXPECT_EQ(c, MakeColour(255, 0, 0));
    }
    gMainWindow->ReadPixel(bar.left, 60, c);
    EXPECT_EQ(c, 0u); // the black frame
    gMainWindow->ReadPixel(box.left + 1, box.top + 1, c);
    EXPECT_EQ(c, MakeColour(192, 192, 192));
  }
}

TEST_F(ProgramTest, TheMovieProgressShowsTheTimeToGoInHoldsToo) {
  ASSERT_TRUE(StartProgram());
  ASSERT_NE(gSceneView, nullptr);
  const Rect box{10, 10, 310, 80};
  // The "Time to go" line, between the message and the bar.
  auto textInk = [&] {
    int black = 0;
    for (int y = box.top + 16; y < box.top + 28; ++y)
      for (int x = box.left + 8; x < box.left + 120; ++x) {
        PackedColour c = 1;
        gSceneView->ReadPixel(x, y, c);
        black += c == 0;
      }
    return black;
  };
  CMovieProgressBox progress(box);
  progress.PassStarting(0, 30);
  for (bool inHold : {false, true}) {
    progress.Show(0.5f, inHold);
    EXPECT_GT(textInk(), 20) << (inHold ? "in a hold" : "in the frame loop");
  }
}
