// Stand-in for the DPS file library: writes the frames it is given one after another.
#include "Common/Movie/CompanionAbi.h"
#include "StandIn.h"

#include <cstdio>

namespace {

struct Maker {
  const DpsMakerOps* ops = nullptr;
  std::FILE* file = nullptr;
};

int32_t WriteFrame(void* self, const void* data, uint32_t size) {
  StandInRecord("writeFrame %u", size);
  auto* maker = static_cast<Maker*>(self);
  if (StandInFails("writeFrame") || std::fwrite(data, 1, size, maker->file) != size)
    return 1;
  return 0;
}
void Release(void* self) {
  StandInRecord("releaseMaker");
  auto* maker = static_cast<Maker*>(self);
  std::fclose(maker->file);
  delete maker;
}
const DpsMakerOps kOps = {nullptr, WriteFrame, Release};

} // namespace

extern "C" int32_t CreateDpsMaker5(const char* path, int32_t lines,
                                                                          int32_t frameCount, int32_t mode,
                                                                          void** maker) {
  StandInRecord("CreateDpsMaker5 %s %d %d %d", path, lines, frameCount, mode);
  if (StandInFails("CreateDpsMaker5"))
    return 1;
  std::FILE* file = std::fopen(path, "wb");
  if (!file)
    return 2;
  *maker = new Maker{&kOps, file};
  return 0;
}
