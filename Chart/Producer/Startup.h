// Start-up and teardown of the desktop program, in their fixed order.
#pragma once

#include <iosfwd>
#include <string>

class CPanes;

// What the command line asks for: a show to open, or only a text to print.
struct ProgramArgs {
  std::string showPath; // empty: start with the default show
  bool exitNow = false; // --help, --version or a usage error: nothing more to do
  int status = 0;       // the exit status when exitNow
};
// Reads plotvane [SHOW.pvn], --help and --version. Help and version go to out, a usage error
// (an unknown option, a second file) to err with status 1. Needs no display.
ProgramArgs ParseProgramArgs(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Makes the program (CProgram) and starts it: the layer (loading the settings), the show and the
// main window with its panes. panes stands in for the program's own (null: the scene view,
// timeline, tab panel and control strip). False when the window could not be made (a message was
// shown and everything made so far is gone again).
bool StartProgram(CPanes* panes = nullptr);
// Opens the show named on the command line as Load Show opens a chosen file: a file that is not
// a show or cannot be read gets its message and the program goes on with the default show. A
// relative path is taken from the current folder.
void OpenNamedShow(const char* path);
// Ends the program StartProgram made: deletes the panes, the main window (saving the settings),
// the show, ends the layer (saving again) and closes any background movie.
void EndProgram();
// StartProgram, the named show when there is one, the event loop until the quit event,
// EndProgram. Returns the exit status.
int RunProgram(const char* showPath = nullptr);
