// plotvane-cli: makes, inspects and updates shows from scripts, without a display.
#include "../Movie/RenderProcess.h"
#include "Commands.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
  // Started again as a renderer process of a movie: no command runs.
  if (int code; RunRenderWorkerIfAsked(argc, argv, code))
    return code;
  // Past a file-size limit (ulimit -f) a write then fails and is reported with its file,
  // instead of the signal killing the tool half-way through a save and leaving its temporary.
  std::signal(SIGXFSZ, SIG_IGN);
  return RunBatch(argc, argv, std::cout, std::cerr);
}
