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
  DeleteSelected("Cut Keyframe");
}

void CShow::DeleteKey() { DeleteSelected("Delete Keyframe"); }

void CShow::DeleteSelected(const char* step) {
  if (selectedKeyFrame < 1 || selectedKeyFrame >= keyFrameCount)
    return;
  BeginEdit();
  DeleteKeyFrame(selectedKeyFrame);
  GoToFrame(gCurrentFrame, true);
  EndEdit(step);
  Beep();
}

void CShow::PasteKey() {
  // An empty clipboard would overwrite the keyframe with zeros.
  if (clipKeyFrame.frame == kNoClip)
    return;
  const int f = gCurrentFrame;
  // Pasting is one step, the keyframe it may have to add first included.
  BeginEdit();
  int k;
  if (selectedKeyFrame < 0 || selectedKeyFrame >= keyFrameCount) {
    StoreKey();
    k = FindKeyNear(f);
  } else {
    Beep();
    k = selectedKeyFrame;
  }
  if (k < 0) {
    EndEdit("Paste Keyframe");
    return;
  }
  KeyFrame& key = keyFrames[k];
  const KeyFrame target = key;
  key = clipKeyFrame;
  key.frame = target.frame;
  key.reserved13 = target.reserved13;
  key.selectedMark = target.selectedMark;
  GoToFrame(f, true);
  EndEdit("Paste Keyframe");
}

void CShow::UndoCommand() { HistoryCommand(true); }
void CShow::RedoCommand() { HistoryCommand(false); }

void CShow::HistoryCommand(bool back) {
  // The data editor's open cell is an edit like any other: leaving the editor stores it as its own
  // step (so Undo takes back the typing first), and entering it again shows the data the step put
  // back.
  const bool editing = gPanes && gPanes->Mode() == kModeEditData;
  if (editing)
    gPanes->ModeChanged(kModeSpin);
  if (back)
    Undo();
  else
    Redo();
  if (editing)
    gPanes->ModeChanged(kModeEditData);
  GoToFrame(gCurrentFrame, true);
}
