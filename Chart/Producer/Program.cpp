#include "Program.h"

#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Platform.h"
#include "../../Common/MovieReader/BackgroundMovie.h"
#include "../../Common/Utilities/Globals.h"
#include "../Doc/Show.h"
#include "../Main/ControlStrip.h"
#include "../Main/MainWindow.h"
#include "../Scene/SceneView.h"
#include "../Tab/TabPanel.h"
#include "../Time/Timeline.h"
#include "MakeMovieCommand.h"
#include "PlayOutCommand.h"

#include <new>

CProgram::CProgram() = default;

CProgram::~CProgram() {
  End();
}

bool CProgram::Start(CPanes* panes) {
  End();
  started_ = true;
  PlatformInit("Plotvane", 101);
  gPanes = panes ? panes : this;
  // The rate is read once; the timeline is ten minutes at it, fixed for the run.
  gFrameRate = ReadFrameRateSetting();
  show_.reset(new (std::nothrow) CShow(gFrameRate));
  gShow = show_.get();
  menuBar_.reset(new (std::nothrow) CMenuBar);
  gMenuBar = menuBar_.get();
  if (show_ && menuBar_)
    mainWindow_.reset(new (std::nothrow) CMainWindow);
  gMainWindow = mainWindow_.get();
  if (!mainWindow_ || !mainWindow_->Handle()) {
    ShowMessage("Plotvane could not open its main window.");
    End();
    return false;
  }
  mainWindow_->makeMovie = &MakeMovie;
  mainWindow_->playOut = PlayOutCommands{&PlayOut, &StopPlayOut, &PlayOutTick};
  if (!panes)
    MakePanes();
  return true;
}

void CProgram::MakePanes() {
  // The strip first: the panes draw on it as soon as they exist. The tab panel places itself
  // beside the scene view, so it comes last. A pane whose window could not be made stays unset.
  gControlStrip.Attach(mainWindow_.get());
  sceneView_.reset(new (std::nothrow) CSceneView(mainWindow_.get()));
  gSceneView = sceneView_ && sceneView_->Handle() ? sceneView_.get() : nullptr;
  timeline_.reset(new (std::nothrow) CTimeline(mainWindow_.get()));
  gTimeline = timeline_ && timeline_->Handle() ? timeline_.get() : nullptr;
  tabPanel_.reset(new (std::nothrow) CTabPanel(mainWindow_.get()));
  gTabPanel = tabPanel_ && tabPanel_->Handle() ? tabPanel_.get() : nullptr;
}

void CProgram::DeletePanes() {
  gSceneView = nullptr;
  sceneView_.reset();
  gTimeline = nullptr;
  timeline_.reset();
  gTabPanel = nullptr;
  tabPanel_.reset();
  gControlStrip.Detach();
}

void CProgram::End() {
  if (!started_)
    return;
  started_ = false;
  // What is on air stops cleanly before anything it was copied from goes.
  StopPlayOut();
  // The renderers kept between movies go first, while the layer and the show still stand.
  ReleaseMovieRenderers();
  DeletePanes();
  gMainWindow = nullptr;
  mainWindow_.reset();
  gMenuBar = nullptr;
  menuBar_.reset();
  gPanes = nullptr;
  gShow = nullptr;
  show_.reset();
  PlatformShutdown();
  CloseBackgroundMovie();
}

void CProgram::FrameChanged(int frame) {
  // Every edit redraws the chart: what it changed goes on air too.
  PlayOutShowEdited();
  if (gSceneView)
    gSceneView->Draw();
  if (gTimeline)
    gTimeline->ScrollToCurrent();
  // The frame rewrote the chart width, height and set the Style and Sets pages show.
  if (gTabPanel)
    gTabPanel->DrawPage();
  gControlStrip.DrawFrameDisplay(frame);
}

void CProgram::ShowChanged() {
  PlayOutShowEdited();
  if (gSceneView)
    gSceneView->Draw();
}

void CProgram::ModifiedChanged() {
  if (!gMainWindow)
    return;
  gMainWindow->UpdateTitleMark();
  gMainWindow->UpdateEditMenu();
}

void CProgram::SelectionChanged() {
  if (gMainWindow)
    gMainWindow->UpdateEditMenu();
}

void CProgram::ModeChanged(int mode) {
  if (gSceneView)
    gSceneView->SetMode(mode);
}

void CProgram::Repaint(PanePart part, int frame) {
  switch (part) {
  case PanePart::SceneView:
    PlayOutShowEdited();
    if (gSceneView)
      gSceneView->Draw();
    break;
  case PanePart::Timeline:
    if (gTimeline)
      gTimeline->Draw();
    break;
  case PanePart::TimelineFrame:
    if (gTimeline)
      gTimeline->ScrollToCurrent();
    break;
  case PanePart::TabPage:
    if (gTabPanel)
      gTabPanel->DrawPage();
    break;
  case PanePart::ControlStrip:
    gControlStrip.Draw();
    break;
  case PanePart::FrameDisplay:
    gControlStrip.DrawFrameDisplay(frame);
    break;
  }
}

void CProgram::Beep() {
  ::Beep(0);
}

CWindow* CProgram::Window(PaneId pane) {
  switch (pane) {
  case PaneId::SceneView:
    return gSceneView;
  case PaneId::Timeline:
    return gTimeline;
  case PaneId::TabPanel:
    return gTabPanel;
  case PaneId::MainWindow:
    return gMainWindow;
  }
  return nullptr;
}

int CProgram::Mode() {
  return gSceneView ? gSceneView->Mode() : kModeMove;
}

void CProgram::SelectedCell(int& column, int& row) {
  column = gSceneView ? gSceneView->grid.selectedColumn : -1;
  row = gSceneView ? gSceneView->grid.selectedRow : -1;
}

void CProgram::SetDisplaySwitches(bool showTVSafe, bool drawFast) {
  if (!gSceneView)
    return;
  gSceneView->showTVSafe = showTVSafe;
  gSceneView->drawFast = drawFast;
}
