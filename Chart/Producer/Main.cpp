// The desktop program. The command line names at most a show to open (or asks for --help or
// --version, answered without a display); the settings file is its only other configuration.
#include "../Movie/RenderProcess.h"
#include "Startup.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
  // Started again as a renderer process of a movie: nothing else of the program starts.
  if (int code; RunRenderWorkerIfAsked(argc, argv, code))
    return code;
  const ProgramArgs args = ParseProgramArgs(argc, argv, std::cout, std::cerr);
  if (args.exitNow)
    return args.status;
  // Past a file-size limit a save or a movie fails like a full disk instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  return RunProgram(args.showPath.empty() ? nullptr : args.showPath.c_str());
}
