#include "UndoHistory.h"

#include <algorithm>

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
