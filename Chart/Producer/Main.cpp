// The desktop program: no arguments are read; the settings file is its only configuration.
#include "Startup.h"

int main() { return RunProgram(); }
