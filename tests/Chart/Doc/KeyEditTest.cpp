#include "Chart/Doc/Show.h"
#include "Common/CrossPlatform/Messages.h"
#include "Common/Utilities/Globals.h"
#include "RecordingPanes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KeyEdit : public ::testing::Test {
protected:
  void SetUp() override {
    gPanes = &panes;
    gFrameRate = 2997;
    show.maxFrame = MaxFrameForRate(2997);
  }
  void TearDown() override {
    gPanes = nullptr;
    gFrameRate = 2997;
  }
  // Sets a key at frame with the chart moved to x.
  bool KeyAt(int frame, float x) {
    gCurrentFrame = frame;
    show.GoToFrame(frame, false);
    show.currentState.x = x; // as a drag in the scene view would
    return show.SetKey();
  }
  std::vector<int> Frames() const {
    std::vector<int> frames;
    for (int i = 0; i < show.keyFrameCount; ++i)
      frames.push_back(show.keyFrames[i].frame);
    return frames;
  }
  RecordingPanes panes;
  CShow show;
};

} // namespace

TEST_F(KeyEdit, NearFramesReplaceFarFramesAdd) {
  EXPECT_TRUE(KeyAt(10, 0.1f));
  EXPECT_EQ(gCurrentFrame, 40) << "a new key moves one second ahead at NTSC";
  EXPECT_FALSE(KeyAt(13, 0.2f));
  EXPECT_EQ(gCurrentFrame, 13) << "a replaced key keeps the frame";
  EXPECT_EQ(Frames(), (std::vector<int>{0, 13}));
  EXPECT_EQ(show.keyFrames[1].x, 0.2f);
  EXPECT_FALSE(KeyAt(17, 0.3f)) << "four frames away is near";
  EXPECT_TRUE(KeyAt(22, 0.4f)) << "five frames away is far";
  EXPECT_EQ(Frames(), (std::vector<int>{0, 17, 22}));
  EXPECT_EQ(show.keyFrames[2].ease, kEaseAuto);
  EXPECT_TRUE(show.modified);
  EXPECT_EQ(panes.beeps, 4);
}

TEST_F(KeyEdit, OneSecondAheadFollowsTheRate) {
  struct Case {
    int rate, step;
  } cases[] = {{2997, 30}, {2500, 25}, {2397, 24}};
  for (const Case& c : cases) {
    CShow fresh;
    fresh.maxFrame = 100000;
    gFrameRate = c.rate;
    gCurrentFrame = 100;
    fresh.SetKey();
    EXPECT_EQ(gCurrentFrame, 100 + c.step) << c.rate;
  }
}

TEST_F(KeyEdit, FirstKeyStaysAtFrameZero) {
  EXPECT_FALSE(KeyAt(2, 0.5f));
  EXPECT_EQ(show.keyFrames[0].frame, 0);
  EXPECT_EQ(show.keyFrames[0].x, 0.5f);
  EXPECT_EQ(gCurrentFrame, 32) << "replacing keyframe 0 also moves one second ahead";
}

TEST_F(KeyEdit, SetKeyAtTheEndOfTheTimelineStepsBackOne) {
  show.maxFrame = 500;
  gCurrentFrame = 500;
  show.SetKey();
  EXPECT_EQ(show.keyFrames[1].frame, 499);
}

TEST_F(KeyEdit, FullListChangesNothingAndSaysSo) {
  struct Messages : MessageHandler {
    std::vector<std::string> shown;
    void Show(const char* text) override { shown.emplace_back(text); }
    int AskYesNoCancel(const char*, const char*) override { return -1; }
    bool AskYesNo(const char*, const char*) override { return false; }
  } messages;
  MessageHandler* previous = SetMessageHandler(&messages);
  show.keyFrameCount = 63;
  for (int i = 0; i < 63; ++i)
    show.keyFrames[i].frame = i * 10;
  gCurrentFrame = 1000;
  EXPECT_TRUE(show.SetKey()) << "the 64th, as a show file holds";
  EXPECT_EQ(show.keyFrameCount, kMaxKeyFrames);
  EXPECT_TRUE(messages.shown.empty());
  const int undos = show.History().StepCount();
  gCurrentFrame = 1500;
  EXPECT_FALSE(show.SetKey());
  EXPECT_EQ(show.keyFrameCount, kMaxKeyFrames);
  EXPECT_EQ(gCurrentFrame, 1500);
  EXPECT_EQ(show.History().StepCount(), undos);
  EXPECT_EQ(messages.shown, std::vector<std::string>{kKeyFrameLimitText});
  // Near a keyframe the full list still takes a change.
  messages.shown.clear();
  gCurrentFrame = 1002;
  EXPECT_FALSE(show.SetKey());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(show.History().StepCount(), undos + 1);
  SetMessageHandler(previous);
}

TEST_F(KeyEdit, FindKeyNearIsWithinThreeFrames) {
  show.keyFrameCount = 2;
  show.keyFrames[1].frame = 50;
  EXPECT_EQ(show.FindKeyNear(53), 1);
  EXPECT_EQ(show.FindKeyNear(47), 1);
  EXPECT_EQ(show.FindKeyNear(54), -1);
  EXPECT_EQ(show.FindKeyNear(3), 0);
}

TEST_F(KeyEdit, SortOrdersByFrame) {
  show.keyFrameCount = 4;
  const int frames[4] = {0, 90, 30, 60};
  for (int i = 0; i < 4; ++i)
    show.keyFrames[i].frame = frames[i];
  show.SortKeyFrames();
  EXPECT_EQ(Frames(), (std::vector<int>{0, 30, 60, 90}));
}

TEST_F(KeyEdit, AddUndoRedo) {
  KeyAt(60, 0.7f);
  show.UndoCommand();
  EXPECT_EQ(Frames(), (std::vector<int>{0}));
  show.RedoCommand();
  ASSERT_EQ(Frames(), (std::vector<int>{0, 60}));
  EXPECT_EQ(show.keyFrames[1].x, 0.7f);
}

TEST_F(KeyEdit, ReplaceUndoRestoresTheFormerValues) {
  KeyAt(30, 0.1f);
  KeyAt(60, 0.2f);
  KeyAt(61, 0.9f); // replaces keyframe 2
  EXPECT_EQ(show.keyFrames[2].x, 0.9f);
  show.Undo();
  EXPECT_EQ(show.keyFrames[2].x, 0.2f);
  EXPECT_EQ(show.keyFrames[2].frame, 60);
  show.Redo();
  EXPECT_EQ(show.keyFrames[2].x, 0.9f);
  EXPECT_EQ(show.keyFrames[2].frame, 61);
}

TEST_F(KeyEdit, HistoryKeepsTheNewestHundredSteps) {
  KeyAt(100, 1); // the step that falls out
  for (int i = 2; i <= 101; ++i)
    KeyAt(100, static_cast<float>(i));
  ASSERT_EQ(show.keyFrameCount, 2);
  for (int i = 0; i < CUndoHistory::kMostSteps; ++i)
    show.Undo();
  EXPECT_EQ(show.keyFrameCount, 2) << "adding the key is beyond the history";
  EXPECT_EQ(show.keyFrames[1].x, 1);
  EXPECT_FALSE(show.CanUndo());
  show.Undo();
  EXPECT_EQ(show.keyFrames[1].x, 1);
  for (int i = 0; i < CUndoHistory::kMostSteps; ++i)
    show.Redo();
  EXPECT_EQ(show.keyFrames[1].x, 101);
  EXPECT_FALSE(show.CanRedo());
}

TEST_F(KeyEdit, NewActionClearsRedo) {
  KeyAt(100, 1);
  KeyAt(200, 2);
  show.Undo(); // the key at 200 goes
  KeyAt(300, 3);
  EXPECT_FALSE(show.CanRedo());
  show.Redo();
  EXPECT_EQ(Frames(), (std::vector<int>{0, 100, 300}));
}

TEST_F(KeyEdit, AMoveOnTheTimelinePastAnotherKeyUndoesInPlace) {
  KeyAt(100, 1);
  KeyAt(200, 2);
  // As the timeline moves a key past another: one step, then a re-sort.
  show.BeginEdit();
  show.keyFrames[1].frame = 300;
  show.SortKeyFrames();
  show.EndEdit("Move Keyframe");
  EXPECT_EQ(Frames(), (std::vector<int>{0, 200, 300}));
  EXPECT_EQ(show.UndoName(), "Move Keyframe");
  show.Undo();
  EXPECT_EQ(Frames(), (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(show.keyFrames[1].x, 1);
  EXPECT_EQ(show.keyFrames[2].x, 2) << "the other key was not touched";
  show.Redo();
  EXPECT_EQ(Frames(), (std::vector<int>{0, 200, 300}));
  EXPECT_EQ(show.keyFrames[2].x, 1);
}

TEST_F(KeyEdit, ReplacedEntryFollowsItsKeyThroughAnEarlierDelete) {
  KeyAt(100, 1);
  KeyAt(200, 2);
  KeyAt(201, 5); // replaces keyframe 2, recorded as slot 2
  show.selectedKeyFrame = 1;
  show.DeleteKey(); // keyframe 2 becomes keyframe 1
  show.Undo();      // the delete
  show.Undo();      // the replace: keyframe 2 (frame 201) gets x 2 back
  EXPECT_EQ(Frames(), (std::vector<int>{0, 100, 200}));
  EXPECT_EQ(show.keyFrames[1].x, 1);
  EXPECT_EQ(show.keyFrames[2].x, 2);
}

TEST_F(KeyEdit, CopyCutDeletePaste) {
  KeyAt(100, 1);
  // The first keyframe is never cut or deleted.
  show.selectedKeyFrame = 0;
  show.CutKey();
  show.DeleteKey();
  EXPECT_EQ(show.keyFrameCount, 2);
  EXPECT_EQ(show.clipKeyFrame.frame, kNoClip);

  // Paste with an empty clipboard changes nothing.
  show.selectedKeyFrame = 1;
  show.PasteKey();
  EXPECT_EQ(show.keyFrames[1].x, 1);

  show.CutKey();
  EXPECT_EQ(show.keyFrameCount, 1);
  EXPECT_EQ(show.clipKeyFrame.x, 1);
  EXPECT_EQ(show.clipKeyFrame.frame, 100);

  // Pasting where there is no key sets one there and fills it, keeping its frame.
  gCurrentFrame = 400;
  show.selectedKeyFrame = -1;
  show.PasteKey();
  ASSERT_EQ(Frames(), (std::vector<int>{0, 400}));
  EXPECT_EQ(show.keyFrames[1].x, 1);
  EXPECT_EQ(gCurrentFrame, 400);
  show.Undo();
  EXPECT_EQ(Frames(), (std::vector<int>{0}));

  // Pasting onto the selected keyframe 0 keeps frame 0.
  show.clipKeyFrame.spin = 45;
  show.selectedKeyFrame = 0;
  show.PasteKey();
  EXPECT_EQ(show.keyFrames[0].frame, 0);
  EXPECT_EQ(show.keyFrames[0].spin, 45);
  EXPECT_EQ(show.UndoName(), "Paste Keyframe") << "pasting over a key is a step too";
  show.Undo();
  EXPECT_EQ(show.keyFrames[0].spin, 0);
  show.Redo();
  show.CopyKey();
  EXPECT_EQ(show.clipKeyFrame.frame, 0);
}

TEST_F(KeyEdit, ResetAndLoadClearTheHistory) {
  KeyAt(100, 1);
  std::vector<unsigned char> file(kMaxShowBytes);
  const long size = show.WriteShow(file.data());
  KeyAt(200, 2);
  ASSERT_TRUE(show.CanUndo());
  ASSERT_TRUE(show.ReadShow(file.data(), size, false, false));
  EXPECT_FALSE(show.CanUndo());
  EXPECT_FALSE(show.modified);
  KeyAt(300, 3);
  show.Undo();
  EXPECT_FALSE(show.CanUndo());
  EXPECT_TRUE(show.CanRedo());
  show.Reset();
  EXPECT_FALSE(show.CanUndo());
  EXPECT_FALSE(show.CanRedo());
}
