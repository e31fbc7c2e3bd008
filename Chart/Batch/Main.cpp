// plotvane-cli: makes, inspects and updates shows from scripts, without a display.
#include "Commands.h"

#include <iostream>

int main(int argc, char** argv) { return RunBatch(argc, argv, std::cout, std::cerr); }
