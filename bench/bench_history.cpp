// What the undo history costs: a full history (100 steps) of one kind of edit, as the tab panel,
// the data editor, an import and Enter make them. Reports the microseconds one step takes to record
// (the show's image taken and compared) and, as counters, the bytes the whole history holds and
// the bytes a step adds.
#include "Chart/Doc/Show.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

// A full import: four named sets of 32 labelled values, new each time.
std::string ImportText(int round) {
  std::string text = "\tNorth\tSouth\tEast\tWest\r\n";
  for (int label = 1; label <= kMaxLabels; ++label) {
    text += "Week " + std::to_string(label);
    for (int set = 0; set < kMaxSets; ++set)
      text += "\t" + std::to_string(100 + (label * 7 + set * 13 + round) % 50) + "." + std::to_string(round % 10);
    text += "\r\n";
  }
  return text;
}

void RunHistory(benchmark::State& state, const std::function<void(CShow&, int)>& edit, const char* step) {
  CShow show;
  show.maxFrame = MaxFrameForRate(2997);
  int round = 0;
  for (auto _ : state) {
    show.BeginEdit();
    edit(show, round++);
    benchmark::DoNotOptimize(show.EndEdit(step));
  }
  // A fresh show with a full history: what a user who made 100 such edits is holding.
  CShow full;
  full.maxFrame = MaxFrameForRate(2997);
  const size_t empty = full.History().HeldBytes();
  for (int i = 0; i < CUndoHistory::kMostSteps; ++i) {
    full.BeginEdit();
    edit(full, i);
    full.EndEdit(step);
  }
  const size_t held = full.History().HeldBytes();
  state.counters["history_bytes"] = static_cast<double>(held);
  state.counters["bytes_per_step"] = static_cast<double>(held - empty) / CUndoHistory::kMostSteps;
  state.counters["image_bytes"] = static_cast<double>(full.Image().size());
}

void BM_HistorySliderDrag(benchmark::State& state) {
  RunHistory(state, [](CShow& show, int i) { show.settings.visibility = i % 101; }, "Visibility");
}
BENCHMARK(BM_HistorySliderDrag)->Unit(benchmark::kMicrosecond);

void BM_HistoryCellTyped(benchmark::State& state) {
  RunHistory(state, [](CShow& show, int i) { show.values[i % 4][i % 32] = 100.0f + static_cast<float>(i); }, "Typing");
}
BENCHMARK(BM_HistoryCellTyped)->Unit(benchmark::kMicrosecond);

void BM_HistoryImport(benchmark::State& state) {
  RunHistory(
      state,
      [](CShow& show, int i) {
        const std::string text = ImportText(i);
        show.ImportText(text.c_str(), static_cast<long>(text.size()), 0, 0);
      },
      "Import");
}
BENCHMARK(BM_HistoryImport)->Unit(benchmark::kMicrosecond);

void BM_HistoryAddKeyframe(benchmark::State& state) {
  RunHistory(
      state,
      [](CShow& show, int i) {
        // Keyframes at 60 frames apart until the list is full, then replaced one by one.
        KeyFrame key = show.keyFrames[0];
        key.frame = 60 * (1 + i % (kMaxKeyFrames - 1));
        key.x = 0.01f * static_cast<float>(i);
        const int slot = show.FindKeyNear(key.frame);
        if (slot >= 0)
          show.SetKeyFrame(slot, key);
        else if (show.keyFrameCount < kMaxKeyFrames)
          show.SetKeyFrame(show.keyFrameCount++, key);
        show.SortKeyFrames();
      },
      "Add Keyframe");
}
BENCHMARK(BM_HistoryAddKeyframe)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
