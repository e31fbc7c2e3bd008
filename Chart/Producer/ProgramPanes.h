// The program's own panes behind the main window's pane hooks: the scene view, the timeline,
// the tab panel and the control strip with its playback. Start-up installs the one instance.
#pragma once

#include "../Main/Panes.h"

class CProgramPanes : public CPaneHooks {
public:
  void CreatePanes(CMainWindow& main) override;
  void DeletePanes() override;
  CWindow* SceneWindow() override;
  CWindow* TimelineWindow() override;
  CWindow* TabPanelWindow() override;
  KeyFrame* SceneState() override;
  bool ToggleTVSafe() override;
  bool ToggleDrawFast() override;
  int SceneMode() override;
  void SetSceneMode(int mode) override;
  void SelectedCell(int& column, int& row) override;
  void RedrawPanes(int frame) override;
  void DrawControlStrip(const KeyFrame& state) override;
  void StripMouse(uint32_t message, uint32_t wParam, int32_t lParam) override;
  void Play(int direction) override;
  void TestRendering() override;
};

extern CProgramPanes gProgramPanes;
