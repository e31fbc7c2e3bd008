// Stand-in for the VideoToaster file library.
#include "Common/Movie/CompanionAbi.h"
#include "StandIn.h"

extern "C" {

int32_t VTOpen(const char* path, int32_t width, int32_t height,
                                                      int32_t bitsPerPixel) {
  StandInRecord("VTOpen %s %d %d %d", path, width, height, bitsPerPixel);
  return StandInFails("VTOpen") ? 0 : 1;
}

int32_t VTWrite(const char* path, int32_t frame, int32_t width,
                                                       int32_t height, const void* rows) {
  const auto* bytes = static_cast<const unsigned char*>(rows);
  StandInRecord("VTWrite %s %d %d %d %u", path, frame, width, height, bytes[0]);
  return StandInFails("VTWrite") ? 0 : 1;
}

int32_t VTClose(const char* path) {
  StandInRecord("VTClose %s", path);
  return StandInFails("VTClose") ? 0 : 1;
}
}
