#include "ScenePaneFixture.h"

#include "Chart/Time/TimelineGeometry.h"

using namespace timeline;

namespace {
int MenuFlags(int id) {
  char text[64];
  int flags = -1;
  gMenuBar->GetMenuItem(id, text, sizeof text, flags);
  return flags;
}
} // namespace

class TimelinePaneTest : public PanesTest {
protected:
  int XOf(int frame) const { return FrameToX(frame, timeline->scale) - timeline->GetHScrollPos(); }
};

TEST_F(TimelinePaneTest, PaintFindsTheSelectedKeyframeAndUpdatesTheEditMenu) {
  KeyAt(60);
  KeyAt(120);
  ASSERT_EQ(gShow->keyFrameCount, 3);
  gShow->GoToFrame(0, true);
  EXPECT_EQ(gShow->selectedKeyFrame, 0);
  EXPECT_EQ(MenuFlags(9000), 0) << "Copy";
  EXPECT_EQ(MenuFlags(9001), 2) << "Cut";
  EXPECT_EQ(MenuFlags(9003), 2) << "Delete";
  EXPECT_EQ(MenuFlags(9002), 2) << "Paste, with nothing copied";
  EXPECT_EQ(MenuFlags(9004), 0) << "Undo, after two keys";
  EXPECT_EQ(MenuFlags(9005), 2) << "Redo";
  gShow->GoToFrame(120, true);
  EXPECT_EQ(gShow->selectedKeyFrame, 2);
  EXPECT_EQ(MenuFlags(9001), 0);
  EXPECT_EQ(MenuFlags(9003), 0);
  gShow->GoToFrame(90, true);
  EXPECT_EQ(gShow->selectedKeyFrame, -1);
  EXPECT_EQ(MenuFlags(9000), 2);
}

TEST_F(TimelinePaneTest, DraggingAMarkerRetimesItAndTheStartDeletesIt) {
  KeyAt(60);
  KeyAt(120);
  const int undos = gShow->History().StepCount();
  Drag(timeline, XOf(60), 22, XOf(90), 22);
  EXPECT_EQ(gShow->keyFrames[1].frame, 90);
  EXPECT_EQ(gShow->History().StepCount(), undos + 1);
  EXPECT_EQ(gCurrentFrame, 90) << "the release moves the current frame";

  // Past its neighbour: the list is sorted again.
  Drag(timeline, XOf(90), 22, XOf(150), 22);
  EXPECT_EQ(gShow->keyFrames[1].frame, 120);
  EXPECT_EQ(gShow->keyFrames[2].frame, 150);

  // To the very start: removed, and keyframe 0 stays.
  Drag(timeline, XOf(120), 22, XOf(2), 22);
  ASSERT_EQ(gShow->keyFrameCount, 2);
  EXPECT_EQ(gShow->keyFrames[0].frame, 0);
  EXPECT_EQ(gShow->keyFrames[1].frame, 150);
}

TEST_F(TimelinePaneTest, KeyframeZeroNeverMovesAndScrubbingFollowsThePointer) {
  KeyAt(60);
  Drag(timeline, XOf(0) + 4, 22, XOf(40), 22);
  EXPECT_EQ(gShow->keyFrames[0].frame, 0);
  EXPECT_EQ(gCurrentFrame, 40);

  // Outside the markers the press scrubs: every move goes to its frame.
  Post(timeline, WM_LBUTTONDOWN, XOf(200), 40, MK_LBUTTON);
  Post(timeline, WM_MOUSEMOVE, XOf(250), 40, MK_LBUTTON);
  Pump();
  EXPECT_EQ(gCurrentFrame, 250);
  PackedColour cursor = 0;
  ASSERT_TRUE(timeline->ReadPixel(XOf(250), 22, cursor));
  EXPECT_EQ(cursor, 0x0000ffu) << "the red frame cursor follows the scrub";
  Post(timeline, WM_LBUTTONUP, XOf(300), 40);
  Pump();
  EXPECT_EQ(gCurrentFrame, 300);
  EXPECT_EQ(gShow->keyFrames[1].frame, 60);
}

TEST_F(TimelinePaneTest, HoldsAreDrawnBetweenKeyframesThatDoNotChange) {
  KeyAt(120); // same placement as keyframe 0: a hold
  gShow->GoToFrame(240, false);
  gShow->currentState.spin = 40;
  gShow->SetKey(); // turned: no hold
  gShow->GoToFrame(0, true);
  PackedColour held = 0, moving = 0;
  // Just right of keyframe 0's marker, and just right of keyframe 1's.
  ASSERT_TRUE(timeline->ReadPixel(XOf(0) + 18, 22, held));
  ASSERT_TRUE(timeline->ReadPixel(XOf(120) + 10, 22, moving));
  EXPECT_EQ(held, 0x000000u);
  EXPECT_EQ(moving, 0xffff00u) << "the plain cyan lane";
}

TEST_F(TimelinePaneTest, FollowingTheFrameRedrawsOnlyItsColumnsAndLeavesWhatAFullDrawWould) {
  KeyAt(60);
  gShow->GoToFrame(0, true);
  Rect client;
  timeline->GetClientRect(client);
  const auto Picture = [&] { return Pixels(*timeline); };
  // Frame by frame past the keyframes' markers (red while under the line), then a jump.
  for (int frame : {1, 2, 3, 8, 9, 10, 58, 59, 60, 61, 62, 200}) {
    gCurrentFrame = frame;
    timeline->FollowCurrentFrame();
    const std::vector<PackedColour> followed = Picture();
    const int selected = gShow->selectedKeyFrame;
    timeline->Draw();
    const std::vector<PackedColour> drawn = Picture();
    size_t at = 0;
    while (at < drawn.size() && drawn[at] == followed[at])
      ++at;
    EXPECT_EQ(at, drawn.size()) << "frame " << frame << ": first difference at x " << at % client.right << ", y "
                                << at / client.right;
    EXPECT_EQ(selected, gShow->selectedKeyFrame) << "frame " << frame;
  }
}

TEST_F(TimelinePaneTest, TheLastFrameOfTheTenMinutesCanBeScrolledToAndClicked) {
  ASSERT_EQ(gShow->maxFrame, 17980) << "ten minutes at 29.97";
  // Page right until the bar stops, as a user holding the bar's page area would.
  int position = -1;
  for (int i = 0; i < 1000 && position != timeline->GetHScrollPos(); ++i) {
    position = timeline->GetHScrollPos();
    PostEvent(timeline->Handle(), WM_HSCROLL, SB_PAGEDOWN, 0);
    Pump();
  }
  Rect client;
  timeline->GetClientRect(client);
  // The rightmost 7 pixels are the grey band; the pixel left of it lies past the last frame.
  const int x = client.right - 8;
  EXPECT_GE(XToFrame(x + timeline->GetHScrollPos(), timeline->scale), gShow->maxFrame);
  Click(timeline, x, 40);
  EXPECT_EQ(gCurrentFrame, gShow->maxFrame);
  EXPECT_LT(XOf(gShow->maxFrame), client.right - 7) << "the frame line is drawn left of the band";
}
