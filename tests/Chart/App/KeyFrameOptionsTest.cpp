// The keyframe options form: its conversions, and the timeline's right click that opens it.
#include "ScenePaneFixture.h"

#include "Chart/Time/KeyFrameOptions.h"
#include "Chart/Time/TimelineGeometry.h"
#include "Common/CrossPlatform/WindowSurface.h"
#include "Common/Utilities/Controls.h"

#include <climits>
#include <string>
#include <vector>

namespace {
std::vector<std::string> Shown(const KeyFrame& key) {
  ItemText values[kKeyFrameItems + 1];
  KeyFrameToItems(key, values);
  return std::vector<std::string>(values, values + kKeyFrameItems);
}
} // namespace

TEST(KeyFrameItems, ShownAndStoredBack) {
  KeyFrame key;
  key.x = 0.1234f;
  key.y = 0.7f; // a hair below 0.7 in single precision
  key.widthScale = 1.15f;
  key.heightScale = 0.5f;
  key.spin = -30.6f;
  key.tilt = 12.9f;
  key.dataSet = 2;
  key.ease = 1025;
  key.frame = 90;
  EXPECT_EQ(Shown(key), (std::vector<std::string>{"123", "700", "115", "50", "-30", "12", "2", "1", "", "", ""}));
  ItemText values[kKeyFrameItems + 1];
  KeyFrameToItems(key, values);
  KeyFrame back = key;
  ItemsToKeyFrame(values, back);
  EXPECT_FLOAT_EQ(back.x, 0.123f);
  EXPECT_EQ(back.y, 0.7f);            // confirming unchanged does not move the chart a step
  EXPECT_EQ(back.widthScale, 1.15f);
  EXPECT_EQ(back.spin, -30.0f);
  EXPECT_EQ(back.tilt, 12.0f);
  EXPECT_EQ(back.ease, 1000.0f);      // the percentage is dropped
  EXPECT_EQ(back.frame, 90);
  std::snprintf(values[1], kItemSlot, "-250");
  ItemsToKeyFrame(values, back);
  EXPECT_FLOAT_EQ(back.y, -0.25f);

  struct Ease {
    float code;
    float stored;
  } eases[] = {{0, 1000}, {1025, 1000}, {1499, 1000}, {1500, 2000}, {2400, 2000},
               {3000, 3000}, {4000, 4000}, {9000, 4000}, {-500, 1000}};
  for (const Ease& e : eases) {
    key.ease = e.code;
    KeyFrameToItems(key, values);
    back = key;
    ItemsToKeyFrame(values, back);
    EXPECT_EQ(back.ease, e.stored) << e.code;
  }

  struct Text {
    const char* text;
    int value;
  } texts[] = {{"12.7", 12}, {"abc", 0}, {"-250", -250}, {"+5", 5}, {" 42", 42}, {"-", 0},
               {"", 0},      {"-3x", -3}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
  for (const Text& t : texts)
    EXPECT_EQ(ReadItemInteger(t.text), t.value) << t.text;
}

class KeyFrameOptionsTest : public PanesTest {
protected:
  int XOf(int frame) const { return timeline::FrameToX(frame, timeline->scale) - timeline->GetHScrollPos(); }
  // Where the form opened from a pointer x on the timeline lies on the scene view.
  ItemDialogLayout FormFrom(int timelineX) {
    Rect mine, view;
    timeline->GetWindowRect(mine);
    scene->GetWindowRect(view);
    CWindowSurface surface(scene);
    return MeasureItemDialog(std::max(mine.left - view.left + timelineX - 250, 8), std::max(view.Height() - 320, 0),
                             kKeyFrameItems, kKeyFrameOptionLabels, "Set KeyFrame Options");
  }
  void Type(const char* text) { PostTyping(scene->Handle(), text); }
  static int RowY(const ItemDialogLayout& f, int row) { return f.RowTop(row) + 8; }
  std::vector<PackedColour> ScenePixels() {
    Rect client;
    scene->GetClientRect(client);
    std::vector<PackedColour> pixels;
    for (int y = 0; y < client.bottom; y += 5)
      for (int x = 0; x < client.right; x += 5) {
        PackedColour c = 0;
        scene->ReadPixel(x, y, c);
        pixels.push_back(c);
      }
    return pixels;
  }
};

TEST_F(KeyFrameOptionsTest, FormOnTheSceneViewKeepsItsLeftEdgeAt8) {
  KeyFrame key = gShow->keyFrames[0];
  key.spin = 10;
  Type("\x1b");
  EXPECT_FALSE(RunKeyFrameOptions(*scene, 30, 40, key, false));
  EXPECT_EQ(key.spin, 10.0f);
  // The form stays drawn until the caller repaints.
  PackedColour c = 0;
  scene->ReadPixel(8, 70, c);
  EXPECT_EQ(c, kWhite) << "the bevel at x = 8";
  scene->ReadPixel(12, 70, c);
  EXPECT_EQ(c, kLightGrey);
  scene->ReadPixel(30, 56, c);
  EXPECT_EQ(c, kBlack) << "title bar";

  // The short form leaves the easing as its keyframe had it, rounded to the thousand.
  key.ease = 3050;
  const ItemDialogLayout bare = [&] {
    CWindowSurface surface(scene);
    return MeasureItemDialog(8, 40, kKeyFrameItemsBare, kKeyFrameOptionLabels, "Set KeyFrame Options");
  }();
  Post(scene, WM_LBUTTONDOWN, bare.left + 20, RowY(bare, bare.count), MK_LBUTTON); // the OK row
  EXPECT_TRUE(RunKeyFrameOptions(*scene, 30, 40, key, true));
  EXPECT_EQ(key.ease, 3000.0f);
  EXPECT_EQ(key.spin, 10.0f);
}

TEST_F(KeyFrameOptionsTest, RightClickOnAMarkerEditsItsKeyframeWithUndo) {
  KeyAt(60);
  ASSERT_EQ(gShow->keyFrameCount, 2);
  gShow->GoToFrame(0, true);
  gShow->modified = false;
  const KeyFrame before = gShow->keyFrames[1];
  const int undos = gShow->History().StepCount();
  const int x = XOf(57); // on the marker, a few frames left of its keyframe
  const ItemDialogLayout form = FormFrom(x);

  // A new spin typed, then OK.
  Post(timeline, WM_RBUTTONDOWN, x, 22, MK_RBUTTON);
  Post(timeline, WM_RBUTTONUP, x, 22);
  Post(scene, WM_LBUTTONDOWN, form.ColumnLeft() + 4, RowY(form, 4), MK_LBUTTON);
  Post(scene, WM_LBUTTONUP, form.ColumnLeft() + 4, RowY(form, 4));
  Type("135");
  Post(scene, WM_LBUTTONDOWN, form.left + 10, RowY(form, form.count), MK_LBUTTON);
  Post(scene, WM_LBUTTONUP, form.left + 10, RowY(form, form.count));
  Pump();
  EXPECT_EQ(gShow->keyFrames[1].spin, 135.0f);
  EXPECT_EQ(gShow->keyFrames[1].frame, 60);
  EXPECT_EQ(gShow->keyFrames[1].ease, 1000.0f);
  EXPECT_TRUE(gShow->modified);
  EXPECT_EQ(gShow->History().StepCount(), undos + 1);
  EXPECT_EQ(gCurrentFrame, 60) << "the keyframe's frame, not the one under the pointer";
  EXPECT_EQ(gShow->selectedKeyFrame, 1);
  EXPECT_EQ(gShow->currentState.spin, 135.0f) << "the chart shows the new spin";

  Key(WM_CHAR, 26); // Ctrl+Z
  EXPECT_EQ(gShow->keyFrames[1].spin, before.spin);
  EXPECT_EQ(gShow->currentState.spin, before.spin);
}

TEST_F(KeyFrameOptionsTest, CancelledFormLeavesNoUndoStepAndARepaintedView) {
  KeyAt(60);
  gShow->GoToFrame(60, true);
  Pump();
  const std::vector<PackedColour> chart = ScenePixels();
  gShow->modified = false;
  const KeyFrame before = gShow->keyFrames[1];
  const int undos = gShow->History().StepCount();
  const int x = XOf(64);
  const ItemDialogLayout form = FormFrom(x);
  Post(timeline, WM_RBUTTONUP, x, 22);
  Post(scene, WM_LBUTTONDOWN, form.ColumnLeft() + 4, RowY(form, 5), MK_LBUTTON);
  Type("45\x1b"); // Esc typed in the field cancels the form
  Post(scene, WM_LBUTTONDOWN, form.left + 10, RowY(form, form.count + 1), MK_LBUTTON); // Cancel
  Pump();
  EXPECT_EQ(std::memcmp(&gShow->keyFrames[1], &before, sizeof before), 0);
  EXPECT_FALSE(gShow->modified);
  EXPECT_EQ(gShow->History().StepCount(), undos);
  EXPECT_TRUE(ScenePixels() == chart) << "the view is painted over the whole form";
  EXPECT_EQ(gCurrentFrame, 60) << "a cancelled form also leaves the keyframe's frame";

  // A right click off the markers opens nothing.
  Post(timeline, WM_RBUTTONUP, XOf(30), 22);
  Type("\x1b");
  Pump();
  EXPECT_EQ(gShow->History().StepCount(), undos);
}
