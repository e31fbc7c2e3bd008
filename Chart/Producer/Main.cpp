// The desktop program: no arguments are read; the settings file is its only configuration.
#include "Startup.h"

#include <csignal>

int main() {
  // Past a file-size limit a save or a movie fails like a full disk instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  return RunProgram();
}
