#include "Show.h"

#include "Panes.h"
#include "UndoHistory.h"

#include <algorithm>
#include <cstring>

namespace {
// Changed bytes this close together are kept as one run: a run's own bookkeeping costs more.
constexpr size_t kJoinGap = 16;
} // namespace

void CUndoHistory::Clear(const HistoryImage& image) {
  steps_.clear();
  position_ = 0;
  saved_ = 0;
  base_ = image;
}

bool CUndoHistory::Record(const char* name, const HistoryImage& image) {
  Step step;
  step.name = name ? name : "";
  const size_t size = std::min(base_.size(), image.size());
  for (size_t i = 0; i < size;) {
    if (base_[i] == image[i]) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    for (size_t same = 0; end < size && same <= kJoinGap; ++end)
      same = base_[end] == image[end] ? same + 1 : 0;
    // end is past the last byte looked at; the run stops after its last changed byte.
    while (end > i && base_[end - 1] == image[end - 1])
      --end;
    Change change;
    change.offset = static_cast<uint32_t>(i);
    change.before.assign(base_.begin() + static_cast<long>(i), base_.begin() + static_cast<long>(end));
    change.after.assign(image.begin() + static_cast<long>(i), image.begin() + static_cast<long>(end));
    step.changes.push_back(std::move(change));
    i = end;
  }
  base_ = image;
  if (step.changes.empty())
    return false;
  // A new step after undoing: what was undone no longer follows it.
  if (position_ < steps_.size()) {
    steps_.erase(steps_.begin() + static_cast<long>(position_), steps_.end());
    if (saved_ > static_cast<long>(position_))
      saved_ = -1;
  }
  steps_.push_back(std::move(step));
  ++position_;
  if (steps_.size() > static_cast<size_t>(kMostSteps)) {
    steps_.pop_front();
    --position_;
    // The state before the forgotten step can no longer be reached.
    saved_ = saved_ > 0 ? saved_ - 1 : -1;
  }
  return true;
}

bool CUndoHistory::Undo(HistoryImage& image) {
  if (!CanUndo())
    return false;
  const Step& step = steps_[--position_];
  for (const Change& change : step.changes)
    if (change.offset + change.before.size() <= image.size())
      std::copy(change.before.begin(), change.before.end(), image.begin() + change.offset);
  base_ = image;
  return true;
}

bool CUndoHistory::Redo(HistoryImage& image) {
  if (!CanRedo())
    return false;
  const Step& step = steps_[position_++];
  for (const Change& change : step.changes)
    if (change.offset + change.after.size() <= image.size())
      std::copy(change.after.begin(), change.after.end(), image.begin() + change.offset);
  base_ = image;
  return true;
}

size_t CUndoHistory::HeldBytes() const {
  size_t bytes = base_.capacity() + sizeof(*this);
  for (const Step& step : steps_) {
    bytes += sizeof(Step) + step.name.capacity() + step.changes.capacity() * sizeof(Change);
    for (const Change& change : step.changes)
      bytes += change.before.capacity() + change.after.capacity();
  }
  return bytes;
}

namespace {
// The image: the chart settings block, the data table, the keyframe count and all 64 keyframe
// slots, as they lie in memory. What a frame's evaluation writes (currentValues, the evaluated
// state), the file's name and id and the clipboard are not part of it.
constexpr size_t kImageSettings = 0;
constexpr size_t kImageValues = kImageSettings + sizeof(ChartSettings);
constexpr size_t kImageCount = kImageValues + sizeof(float) * kTableSets * kTableLabels;
constexpr size_t kImageKeys = kImageCount + sizeof(int32_t);
constexpr size_t kImageBytes = kImageKeys + sizeof(KeyFrame) * kMaxKeyFrames;
} // namespace

HistoryImage CShow::Image() const {
  HistoryImage image(kImageBytes);
  std::memcpy(image.data() + kImageSettings, &settings, sizeof settings);
  std::memcpy(image.data() + kImageValues, values, sizeof values);
  std::memcpy(image.data() + kImageCount, &keyFrameCount, sizeof keyFrameCount);
  std::memcpy(image.data() + kImageKeys, keyFrames, sizeof keyFrames);
  return image;
}

void CShow::PutImage(const HistoryImage& image) {
  if (image.size() != kImageBytes)
    return;
  std::memcpy(&settings, image.data() + kImageSettings, sizeof settings);
  std::memcpy(values, image.data() + kImageValues, sizeof values);
  std::memcpy(&keyFrameCount, image.data() + kImageCount, sizeof keyFrameCount);
  std::memcpy(keyFrames, image.data() + kImageKeys, sizeof keyFrames);
  keyFrameCount = std::clamp<int32_t>(keyFrameCount, 1, kMaxKeyFrames);
}

void CShow::SetModified(bool on) {
  modified = on;
  // Only the program's own show has an Edit menu and a title; copies made for movies and play-out
  // tell no pane.
  if (this == gShow && gPanes)
    gPanes->HistoryChanged();
}

void CShow::ClearHistory() {
  history_.Clear(Image());
  SetModified(false);
}

void CShow::BeginEdit() { history_.StartFrom(Image()); }

bool CShow::EndEdit(const char* name) {
  if (!history_.Record(name, Image()))
    return false;
  SetModified(!history_.AtSaved());
  return true;
}

void CShow::MarkSaved() {
  history_.MarkSaved();
  SetModified(false);
}

bool CShow::CanUndo() const { return history_.CanUndo(); }
bool CShow::CanRedo() const { return history_.CanRedo(); }
std::string CShow::UndoName() const { return history_.UndoName(); }
std::string CShow::RedoName() const { return history_.RedoName(); }
const CUndoHistory& CShow::History() const { return history_; }

bool CShow::MoveHistory(bool back) {
  HistoryImage image = Image();
  const FileSpec background = settings.background;
  if (!(back ? history_.Undo(image) : history_.Redo(image)))
    return false;
  PutImage(image);
  // The picture or movie behind the chart follows its reference; one that can no longer be read
  // leaves a black background and the reference as the step left it.
  if (std::strcmp(background.name, settings.background.name) != 0)
    SetBackground(settings.background);
  SetModified(!history_.AtSaved());
  return true;
}

void CShow::Undo() { MoveHistory(true); }
void CShow::Redo() { MoveHistory(false); }
