// plotvane-cli-manpage: writes the manual page plotvane-cli(1) to the file it is given, at build
// time, from the same texts as plotvane-cli --help.
#include "Manual.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: plotvane-cli-manpage OUT.1\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  WriteManPage(out);
  out.close();
  if (!out) {
    std::cerr << "plotvane-cli-manpage: " << argv[1] << ": could not be written\n";
    return 2;
  }
  return 0;
}
