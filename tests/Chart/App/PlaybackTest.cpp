#include "ScenePaneFixture.h"

#include <chrono>

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
} // namespace

TEST_F(PanesTest, PlayForwardRunsInRealTimeAndStopsPastTheEnd) {
  KeyAt(15);
  gCurrentFrame = 15; // at the last keyframe: playback starts again from 0
  auto start = std::chrono::steady_clock::now();
  gControlStrip.Play(1);
  EXPECT_GE(Seconds(start), 15 / 29.97);
  EXPECT_GE(gCurrentFrame, 16);
  EXPECT_LE(gCurrentFrame, 40);
  EXPECT_EQ(gControlStrip.Direction(), 0);
  EXPECT_EQ(gControlStrip.playForward.State(), kButtonUp);
}

TEST_F(PanesTest, PlayBackwardEndsAtFrameZero) {
  KeyAt(60);
  gShow->GoToFrame(15, false);
  gControlStrip.Play(-1);
  EXPECT_EQ(gCurrentFrame, 0);
  EXPECT_EQ(gControlStrip.playBackward.State(), kButtonUp);
}

TEST_F(PanesTest, AKeyPressStopsPlaybackAndIsNotHandledAgain) {
  KeyAt(3000);
  gShow->GoToFrame(0, false);
  // Space starts playback through the main window's keys; the next key stops it.
  PostEvent(host->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  PostEvent(host->Handle(), WM_KEYDOWN, 'Q', 0);
  PostEvent(host->Handle(), WM_CHAR, 'q', 0);
  auto start = std::chrono::steady_clock::now();
  Pump();
  EXPECT_LT(Seconds(start), 5.0);
  EXPECT_LT(gCurrentFrame, 150);
  EXPECT_EQ(gControlStrip.Direction(), 0);
  EXPECT_EQ(QueuedEventCount(), 0) << "the key that stopped playback and its character are consumed";
}

TEST_F(PanesTest, ClicksOffTheTransportButtonsDoNotStopPlayback) {
  KeyAt(10);
  gShow->GoToFrame(0, false);
  const Rect& key = gControlStrip.Layout().keyFrame;
  Post(host, WM_LBUTTONUP, key.left + 5, key.top + 5);
  Post(host, WM_LBUTTONUP, 5, 5);
  gControlStrip.Play(1);
  EXPECT_GE(gCurrentFrame, 11) << "played to the end";
  EXPECT_EQ(gShow->keyFrameCount, 2) << "the KeyFrame click was dropped";

  // A click on Stop does stop it.
  KeyAt(3000);
  gShow->GoToFrame(0, false);
  const Rect& stop = gControlStrip.Layout().stop;
  Post(host, WM_LBUTTONUP, stop.left + 5, stop.top + 5);
  gControlStrip.Play(1);
  EXPECT_LT(gCurrentFrame, 150);
}

TEST_F(PanesTest, ModeSwitchAndButtonImages) {
  for (int mode : {kModeMove, kModeEditData, kModeSpin}) {
    ClickMode(mode);
    EXPECT_EQ(scene->Mode(), mode);
  }
  // Pressing Stop and releasing elsewhere leaves it pressed until the next paint.
  const Rect& stop = gControlStrip.Layout().stop;
  Post(host, WM_LBUTTONDOWN, stop.left + 3, stop.top + 3, MK_LBUTTON);
  Post(host, WM_LBUTTONUP, 3, 3);
  Pump();
  EXPECT_EQ(gControlStrip.stop.State(), kButtonPressed);
  // The KeyFrame button sets a key at the current frame.
  gShow->GoToFrame(200, false);
  const Rect& key = gControlStrip.Layout().keyFrame;
  Click(host, key.left + 9, key.top + 9);
  EXPECT_EQ(gShow->keyFrameCount, 2);
  EXPECT_EQ(gShow->keyFrames[1].frame, 200);
}

TEST_F(PanesTest, PlaybackTakesItsTickFromTheRateInForce) {
  // Started at NTSC; each rate chosen from the File menu afterwards plays at its own speed.
  const struct {
    uint32_t command;
    int rate;
  } rates[] = {{kCmdPAL, 2500}, {kCmdFilm, 2397}, {kCmdNTSC, 2997}};
  KeyAt(12);
  for (const auto& c : rates) {
    SCOPED_TRACE(c.rate);
    PostEvent(host->Handle(), WM_COMMAND, c.command, 0);
    Pump();
    ASSERT_EQ(gFrameRate, c.rate);
    gShow->GoToFrame(0, false);
    auto start = std::chrono::steady_clock::now();
    gControlStrip.Play(1);
    EXPECT_EQ(gControlStrip.TicksPerFrame(), PerfFrequency() * 100 / c.rate);
    // Twelve frames and the one past the end: never faster than the rate.
    EXPECT_GE(Seconds(start), 12.0 * 100 / c.rate);
  }
}
