#include "StandIn.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
std::string gLog;
std::string gFailOn;
} // namespace

void StandInRecord(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  gLog += line;
  gLog += "\n";
}

bool StandInFails(const char* entry) { return gFailOn == entry; }
const char* StandInLog() { return gLog.c_str(); }

void StandInReset(const char* failOn) {
  gLog.clear();
  gFailOn = failOn ? failOn : "";
}
