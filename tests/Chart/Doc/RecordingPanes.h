// Panes that only record what the document and the main window tell them, so a part is tested
// without the program's windows.
#pragma once

#include "Chart/Doc/Panes.h"

#include <vector>

struct RecordingPanes : CPanes {
  std::vector<int> frames; // each FrameChanged
  int shows = 0;           // ShowChanged
  int selections = 0;      // SelectionChanged
  int beeps = 0;
  int mode = kModeSpin;
  int column = 1, row = 2; // the selected cell
  void FrameChanged(int frame) override { frames.push_back(frame); }
  void ShowChanged() override { ++shows; }
  void SelectionChanged() override { ++selections; }
  void ModeChanged(int m) override { mode = m; }
  void Repaint(PanePart, int) override {}
  void Beep() override { ++beeps; }
  CWindow* Window(PaneId) override { return nullptr; }
  int Mode() override { return mode; }
  void SelectedCell(int& c, int& r) override { c = column, r = row; }
  void SetDisplaySwitches(bool, bool) override {}
};
