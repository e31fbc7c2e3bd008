#include "Startup.h"

#include "../../Common/CrossPlatform/Events.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Platform.h"
#include "../../Common/MovieReader/BackgroundMovie.h"
#include "../../Common/Utilities/Globals.h"
#include "../Doc/Show.h"
#include "../Main/MainWindow.h"
#include "ProgramPanes.h"
#include "Version.h"

#include <filesystem>
#include <new>
#include <ostream>
#include <system_error>

namespace {
const char kUsage[] = "usage: plotvane [SHOW.pvn]\n"
                      "       plotvane --help | --version\n"
                      "\n"
                      "Opens Plotvane's main window, with SHOW.pvn loaded when one is named.\n"
                      "plotvane-cli makes, inspects and renders shows without a display.\n";
} // namespace

ProgramArgs ParseProgramArgs(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  ProgramArgs args;
  auto usageError = [&](const std::string& why) {
    err << "plotvane: " << why << " (try plotvane --help)\n";
    args.exitNow = true;
    args.status = 1;
    return args;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      out << kUsage;
      args.exitNow = true;
      return args;
    } else if (!optionsEnded && arg == "--version") {
      out << "Kelvoworks Plotvane " PV_VERSION "\n";
      args.exitNow = true;
      return args;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else if (arg.empty()) {
      return usageError("an empty show name");
    } else if (!args.showPath.empty()) {
      return usageError("one show at a time: " + args.showPath + " and " + arg);
    } else {
      args.showPath = arg;
    }
  }
  return args;
}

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

void OpenNamedShow(const char* path) {
  if (!gMainWindow || !path || !*path)
    return;
  // The show keeps its file by full path, as the file dialog gives it.
  std::error_code failed;
  const std::filesystem::path full = std::filesystem::absolute(path, failed).lexically_normal();
  const std::string name = failed ? std::string(path) : full.string();
  FileSpec file;
  if (!file.SetPath(name.c_str())) {
    ShowMessage(("That path is too long: Plotvane takes paths of at most 255 bytes. " + name).c_str());
    return;
  }
  gMainWindow->OpenShow(file);
  gMainWindow->Draw();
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

int RunProgram(const char* showPath) {
  if (!StartProgram())
    return 1;
  if (showPath)
    OpenNamedShow(showPath);
  RunEventLoop();
  EndProgram();
  return 0;
}
