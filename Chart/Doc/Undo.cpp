#include "Show.h"

namespace {

// An entry that can no longer be applied either way.
constexpr int16_t kUndoInert = -1;

bool IsSlotCode(int16_t code) { return code >= 0 && code < kMaxKeyFrames; }

int Wrap(int position) { return (position % kUndoSlots + kUndoSlots) % kUndoSlots; }

} // namespace

void CShow::SwapUndoSlots(int a, int b) {
  for (UndoEntry& entry : undoRing) {
    if (entry.code == a)
      entry.code = static_cast<int16_t>(b);
    else if (entry.code == b)
      entry.code = static_cast<int16_t>(a);
  }
}

void CShow::RemoveUndoSlot(int index, int count) {
  // The removed keyframe comes back (if its removal is undone) as the last of count - 1
  // keyframes; later keyframes move down one slot; slots already past the end stay where they are.
  for (UndoEntry& entry : undoRing) {
    if (!IsSlotCode(entry.code) || entry.code >= count)
      continue;
    if (entry.code == index)
      entry.code = static_cast<int16_t>(count - 1);
    else if (entry.code > index)
      --entry.code;
  }
}

void CShow::PushUndo(const KeyFrame& record, int16_t code) {
  if (undoCount < kUndoSlots)
    ++undoCount;
  undoPosition = undoPosition < 0 ? 0 : Wrap(undoPosition + 1);
  undoRing[undoPosition].record = record;
  undoRing[undoPosition].code = code;
  // What was undone no longer follows the newest action.
  redoCount = 0;
}

namespace {

// Applies one entry and turns it into its own inverse.
void ApplyEntry(CShow& show, UndoEntry& entry) {
  if (entry.code == kUndoAdded) {
    int found = -1;
    for (int i = 0; i < show.keyFrameCount; ++i) {
      if (show.keyFrames[i].frame == entry.record.frame) {
        found = i;
        break;
      }
    }
    // The keyframe may have been moved meanwhile; then there is nothing to take away, and
    // nothing to bring back later. The first keyframe is never taken away.
    if (found < 1) {
      entry.code = kUndoInert;
      return;
    }
    entry.record = show.keyFrames[found];
    entry.code = kUndoRemoved;
    show.RemoveUndoSlot(found, show.keyFrameCount);
    for (int i = found; i + 1 < show.keyFrameCount; ++i)
      show.keyFrames[i] = show.keyFrames[i + 1];
    --show.keyFrameCount;
  } else if (entry.code == kUndoRemoved) {
    if (show.keyFrameCount >= kMaxKeyFrames) {
      entry.code = kUndoInert;
      return;
    }
    KeyFrame& slot = show.keyFrames[show.keyFrameCount++];
    slot = entry.record;
    slot.selectedMark = 0;
    entry.code = kUndoAdded;
    show.SortKeyFrames();
  } else if (IsSlotCode(entry.code) && entry.code < show.keyFrameCount) {
    KeyFrame& key = show.keyFrames[entry.code];
    const KeyFrame previous = key;
    key = entry.record;
    key.selectedMark = 0;
    if (entry.code == 0)
      key.frame = 0;
    entry.record = previous;
    // A keyframe moved on the timeline goes back to its old frame, which may change the order.
    show.SortKeyFrames();
  }
}

} // namespace

void CShow::Undo() {
  if (undoCount <= 0 || undoPosition < 0)
    return;
  ApplyEntry(*this, undoRing[undoPosition]);
  undoPosition = Wrap(undoPosition - 1);
  if (redoCount < kUndoSlots)
    ++redoCount;
  --undoCount;
}

void CShow::Redo() {
  if (redoCount <= 0)
    return;
  undoPosition = Wrap(undoPosition + 1);
  ApplyEntry(*this, undoRing[undoPosition]);
  if (undoCount < kUndoSlots)
    ++undoCount;
  --redoCount;
}
