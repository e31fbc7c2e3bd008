#include "Startup.h"

#include "../../Common/CrossPlatform/Events.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../Main/MainWindow.h"
#include "Program.h"
#include "Version.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

namespace {
const char kUsage[] = "usage: plotvane [SHOW.pvn]\n"
                      "       plotvane --help | --version\n"
                      "\n"
                      "Opens Plotvane's main window, with SHOW.pvn loaded when one is named.\n"
                      "plotvane-cli makes, inspects and renders shows without a display.\n";

// The running program between StartProgram and EndProgram.
std::unique_ptr<CProgram> gProgram;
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

bool StartProgram(CPanes* panes) {
  gProgram = std::make_unique<CProgram>();
  if (gProgram->Start(panes))
    return true;
  gProgram.reset();
  return false;
}

namespace {
// Lets the window and its panes place and paint themselves from what start-up queued, so a
// message about the named show appears over the program rather than over a blank window.
void SettleWindows() {
  constexpr int kMostEvents = 256;
  Event event;
  for (int i = 0; i < kMostEvents && QueuedEventCount() > 0 && PollEvent(event); ++i) {
    if (event.message == WM_QUIT)
      return; // still queued: the loop ends at once
    DispatchEvent(event);
  }
}
} // namespace

void OpenNamedShow(const char* path) {
  if (!gMainWindow || !path || !*path)
    return;
  SettleWindows();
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

void EndProgram() { gProgram.reset(); }

int RunProgram(const char* showPath) {
  if (!StartProgram())
    return 1;
  if (showPath)
    OpenNamedShow(showPath);
  RunEventLoop();
  EndProgram();
  return 0;
}
