#include "Startup.h"

#include "../../Common/CrossPlatform/Events.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Platform.h"
#include "../../Common/MakeMovieQT/BackgroundMovie.h"
#include "../../Common/Utilities/Globals.h"
#include "../Doc/Show.h"
#include "../Main/MainWindow.h"
#include "ProgramPanes.h"

#include <new>

bool StartProgram(CPaneHooks* panes) {
  PlatformInit("Plotvane", 101);
  gPaneHooks = panes ? panes : &gProgramPanes;
  // The rate is read once; the timeline is ten minutes at it, fixed for the run.
  gFrameRate = ReadFrameRateSetting();
  gShow = new (std::nothrow) CShow(gFrameRate);
  gMainWindow = gShow ? new (std::nothrow) CMainWindow : nullptr;
  if (!gMainWindow || !gMainWindow->Handle()) {
    ShowMessage("Plotvane could not open its main window.");
    EndProgram();
    return false;
  }
  return true;
}

void EndProgram() {
  delete gMainWindow;
  gMainWindow = nullptr;
  gPaneHooks = nullptr;
  delete gShow;
  gShow = nullptr;
  PlatformShutdown();
  CloseBackgroundMovie();
}

int RunProgram() {
  if (!StartProgram())
    return 1;
  RunEventLoop();
  EndProgram();
  return 0;
}
