#include "Show.h"

#include "Panes.h"

#include "../../Common/Utilities/Globals.h"

namespace {
void Beep() {
  if (gPanes)
    gPanes->Beep();
}
} // namespace

void CShow::CopyKey() {
  if (selectedKeyFrame >= 0 && selectedKeyFrame < keyFrameCount)
    clipKeyFrame = keyFrames[selectedKeyFrame];
}

void CShow::CutKey() {
  if (selectedKeyFrame < 1 || selectedKeyFrame >= keyFrameCount)
    return;
  clipKeyFrame = keyFrames[selectedKeyFrame];
  DeleteKey();
}

void CShow::DeleteKey() {
  if (selectedKeyFrame < 1 || selectedKeyFrame >= keyFrameCount)
    return;
  DeleteKeyFrame(selectedKeyFrame);
  GoToFrame(gCurrentFrame, true);
  Beep();
}

void CShow::PasteKey() {
  // An empty clipboard would overwrite the keyframe with zeros, and pasting records no undo.
  if (clipKeyFrame.frame == kNoClip)
    return;
  const int f = gCurrentFrame;
  int k;
  if (selectedKeyFrame < 0 || selectedKeyFrame >= keyFrameCount) {
    SetKey();
    k = FindKeyNear(f);
  } else {
    Beep();
    k = selectedKeyFrame;
  }
  if (k < 0)
    return;
  KeyFrame& key = keyFrames[k];
  const KeyFrame target = key;
  key = clipKeyFrame;
  key.frame = target.frame;
  key.reserved13 = target.reserved13;
  key.selectedMark = target.selectedMark;
  SetModified(true);
  GoToFrame(f, true);
}

void CShow::UndoCommand() {
  Undo();
  GoToFrame(gCurrentFrame, true);
}

void CShow::RedoCommand() {
  Redo();
  GoToFrame(gCurrentFrame, true);
}
