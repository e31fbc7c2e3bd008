// The program's one owner: the show, the main window with its menu bar and the three panes live
// here from start-up to teardown, and gShow, gMenuBar, gMainWindow, gSceneView, gTimeline and
// gTabPanel are plain pointers it sets while they exist. It is also the one CPanes: the panes
// and the document reach each other only through it.
#pragma once

#include "../Doc/Panes.h"

#include <memory>

class CMainWindow;
class CMenuBar;
class CSceneView;
class CShow;
class CTabPanel;
class CTimeline;

class CProgram : public CPanes {
public:
  CProgram();
  // Teardown, when Start made anything.
  ~CProgram() override;
  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  // Start-up in its fixed order: the layer (loading the settings), the show, the main window with
  // its menus, then the control strip, the scene view, the timeline and the tab panel. panes
  // stands in for the program's own (tests of the main window alone): then no pane is made. False
  // when the main window could not be made (a message was shown and everything made is gone).
  bool Start(CPanes* panes = nullptr);
  // Teardown in its fixed order: the panes, the main window (saving the settings), the show, the
  // layer (saving again) and any background movie. Nothing when nothing was started.
  void End();

  void FrameChanged(int frame) override;
  void ShowChanged() override;
  void SelectionChanged() override;
  void ModifiedChanged() override;
  void ModeChanged(int mode) override;
  void Repaint(PanePart part, int frame = 0) override;
  void Beep() override;
  CWindow* Window(PaneId pane) override;
  int Mode() override;
  void SelectedCell(int& column, int& row) override;
  void SetDisplaySwitches(bool showTVSafe, bool drawFast) override;

private:
  void MakePanes();
  void DeletePanes();

  bool started_ = false;
  std::unique_ptr<CShow> show_;
  std::unique_ptr<CMenuBar> menuBar_;
  std::unique_ptr<CMainWindow> mainWindow_;
  std::unique_ptr<CSceneView> sceneView_;
  std::unique_ptr<CTimeline> timeline_;
  std::unique_ptr<CTabPanel> tabPanel_;
};
