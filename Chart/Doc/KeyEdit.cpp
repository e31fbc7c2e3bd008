#include "Show.h"

#include "Panes.h"

#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/Utilities/Globals.h"

#include <cstdlib>
#include <utility>

namespace {
// A keyframe as it is stored: the selection mark never goes into the list.
KeyFrame Stored(const KeyFrame& key) {
  KeyFrame k = key;
  k.selectedMark = 0;
  return k;
}
} // namespace

bool CShow::SetKey() {
  BeginEdit();
  const int count = keyFrameCount;
  const bool added = StoreKey();
  EndEdit(keyFrameCount > count ? "Add Keyframe" : "Set Keyframe");
  return added;
}

bool CShow::StoreKey() {
  if (gCurrentFrame >= maxFrame)
    gCurrentFrame = maxFrame - 1;
  int slot = -1;
  for (int i = 0; i < keyFrameCount; ++i) {
    if (std::abs(static_cast<long>(keyFrames[i].frame) - gCurrentFrame) < 5) {
      slot = i;
      break;
    }
  }
  const bool added = slot < 0;
  if (added) {
    if (keyFrameCount >= kMaxKeyFrames) {
      ShowMessage(kKeyFrameLimitText);
      return false;
    }
    slot = keyFrameCount++;
  }
  if (gPanes)
    gPanes->Beep();

  // The chart as shown, with the placement the user dragged in the scene view.
  KeyFrame& key = keyFrames[slot];
  key = Stored(currentState);
  key.frame = slot == 0 ? 0 : gCurrentFrame;
  if (added)
    key.ease = kEaseAuto;

  SortKeyFrames();
  if (added || slot == 0)
    GoToFrame(gCurrentFrame + (gFrameRate + 50) / 100, true);
  else
    GoToFrame(gCurrentFrame, true);
  return added;
}

void CShow::DeleteKeyFrame(int index) {
  // The first keyframe holds frame 0 and is never removed.
  if (index < 1 || index >= keyFrameCount)
    return;
  for (int i = index; i + 1 < keyFrameCount; ++i)
    keyFrames[i] = keyFrames[i + 1];
  --keyFrameCount;
}

void CShow::SortKeyFrames() {
  for (int i = 0; i < keyFrameCount; ++i) {
    int smallest = i;
    for (int j = i + 1; j < keyFrameCount; ++j)
      if (keyFrames[j].frame < keyFrames[smallest].frame)
        smallest = j;
    if (smallest != i)
      std::swap(keyFrames[i], keyFrames[smallest]);
  }
}

int CShow::FindKeyNear(int frame) const {
  for (int i = 0; i < keyFrameCount; ++i)
    if (std::abs(static_cast<long>(keyFrames[i].frame) - frame) < 4)
      return i;
  return -1;
}
