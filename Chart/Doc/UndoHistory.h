// The show's one undo history: every edit in the order it was made, each step kept as the bytes it
// changed in the show's image (CShow::Image), with the bytes before and after. A step of a slider
// drag holds four bytes each way, an import a few hundred; a whole image is under 10 KB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using HistoryImage = std::vector<unsigned char>;

class CUndoHistory {
public:
  // The most steps kept; recording one more forgets the oldest.
  static constexpr int kMostSteps = 100;

  // Forgets every step: image is where the history starts, and it is the saved state.
  void Clear(const HistoryImage& image);
  // The next step starts from image (an edit that may follow changes made outside the history,
  // such as the chart width a frame's evaluation writes, takes its own start).
  void StartFrom(const HistoryImage& image) { base_ = image; }
  // Records the change from the start to image as a step named name (the Edit menu's "Undo
  // name"), which then is the start of the next one. False, recording nothing, when no byte
  // changed. Steps that were undone are forgotten.
  bool Record(const char* name, const HistoryImage& image);
  // Puts the newest step's bytes before it (Undo) or the next undone step's bytes after it (Redo)
  // into image, the show's image as it is now; false when there is nothing to undo or redo.
  bool Undo(HistoryImage& image);
  bool Redo(HistoryImage& image);

  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < steps_.size(); }
  // The names of the step Undo and Redo would apply; empty when there is none.
  std::string UndoName() const { return CanUndo() ? steps_[position_ - 1].name : std::string(); }
  std::string RedoName() const { return CanRedo() ? steps_[position_].name : std::string(); }

  // The show as it is now was saved; AtSaved is true until the history moves away from it.
  void MarkSaved() { saved_ = static_cast<long>(position_); }
  bool AtSaved() const { return saved_ == static_cast<long>(position_); }

  int StepCount() const { return static_cast<int>(steps_.size()); }
  // The bytes the steps and the start image hold, for measuring what the history costs.
  size_t HeldBytes() const;

private:
  // A run of changed bytes at offset in the image.
  struct Change {
    uint32_t offset = 0;
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
  };
  struct Step {
    std::string name;
    std::vector<Change> changes;
  };
  std::deque<Step> steps_;
  size_t position_ = 0; // steps applied; Undo takes back steps_[position_ - 1]
  long saved_ = 0;      // the position of the saved state, -1 when no move of the history reaches it
  HistoryImage base_;
};
