#include "ProgramPanes.h"

#include "../Main/ControlStrip.h"
#include "../Main/MainWindow.h"
#include "../Scene/SceneView.h"
#include "../Tab/TabPanel.h"
#include "../Time/Timeline.h"

CProgramPanes gProgramPanes;

void CProgramPanes::CreatePanes(CMainWindow& main) {
  // The strip first: the panes draw on it as soon as they exist. The tab panel places itself
  // beside the scene view, so it comes last.
  gControlStrip.Attach(&main);
  new CSceneView(&main); // each pane stores itself in its pointer; the main window owns them
  new CTimeline(&main);
  new CTabPanel(&main);
}

void CProgramPanes::DeletePanes() {
  delete gSceneView;
  gSceneView = nullptr;
  delete gTimeline;
  gTimeline = nullptr;
  delete gTabPanel;
  gTabPanel = nullptr;
  gControlStrip.Detach();
}

CWindow* CProgramPanes::SceneWindow() { return gSceneView; }
CWindow* CProgramPanes::TimelineWindow() { return gTimeline; }
CWindow* CProgramPanes::TabPanelWindow() { return gTabPanel; }
KeyFrame* CProgramPanes::SceneState() { return gSceneView ? &gSceneView->sceneState : nullptr; }

bool CProgramPanes::ToggleTVSafe() {
  if (!gSceneView)
    return false;
  gSceneView->showTVSafe = !gSceneView->showTVSafe;
  return gSceneView->showTVSafe;
}

bool CProgramPanes::ToggleDrawFast() {
  if (!gSceneView)
    return false;
  gSceneView->drawFast = !gSceneView->drawFast;
  return gSceneView->drawFast;
}

int CProgramPanes::SceneMode() { return gSceneView ? gSceneView->Mode() : kModeMove; }

void CProgramPanes::SetSceneMode(int mode) {
  if (gSceneView)
    gSceneView->SetMode(mode);
}

void CProgramPanes::SelectedCell(int& column, int& row) {
  column = gSceneView ? gSceneView->grid.selectedColumn : -1;
  row = gSceneView ? gSceneView->grid.selectedRow : -1;
}

void CProgramPanes::RedrawPanes(int frame) {
  if (gSceneView)
    gSceneView->Draw();
  if (gTimeline)
    gTimeline->ScrollToCurrent();
  // The frame rewrote the chart width, height and set the Style and Sets pages show.
  if (gTabPanel)
    gTabPanel->DrawPage();
  ::DrawFrameDisplay(frame);
}

void CProgramPanes::DrawControlStrip(const KeyFrame& state) { ::DrawControlStrip(state); }

void CProgramPanes::StripMouse(uint32_t message, uint32_t, int32_t lParam) {
  if (message == WM_LBUTTONDOWN)
    gControlStrip.MouseDown(LowSigned(lParam), HighSigned(lParam));
  else if (message == WM_LBUTTONUP)
    gControlStrip.MouseUp(LowSigned(lParam), HighSigned(lParam));
}

void CProgramPanes::Play(int direction) { gControlStrip.Play(direction); }
void CProgramPanes::TestRendering() { gControlStrip.TestRender(); }
