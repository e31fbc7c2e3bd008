// Show files from anywhere: CShow::ReadShow on the file's bytes as Load Show hands them over,
// then evaluation at a few frames and a save and reload that must give the same file again.
// Input: the file.
#include "FuzzInput.h"

#include "Chart/Doc/Show.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr long kBackgroundName = 808 + offsetof(ChartSettings, background) + offsetof(FileSpec, name);

void Fail(const char* why) {
  std::fprintf(stderr, "fuzz_show: %s\n", why);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SilenceMessages();
  if (static_cast<long>(size) > kShowReadBytes) // Load Show reads no more
    return 0;
  // Exactly the file's bytes, so that reading past them is caught.
  std::vector<unsigned char> file(data, data + size);
  // The stored background is opened by path; point it where nothing can open, keeping the rest
  // of the name's bytes (terminated or not) as they were.
  static const char kNowhere[] = "/nonexistent/";
  if (static_cast<long>(size) > kBackgroundName && file[kBackgroundName] != 0) {
    const size_t room = std::min(sizeof(kNowhere) - 1, size - kBackgroundName);
    std::memcpy(&file[kBackgroundName], kNowhere, room);
  }

  CShow show;
  show.Reset();
  if (!show.ReadShow(file.data(), static_cast<long>(file.size()), false))
    return 0;
  if (show.keyFrameCount < 0 || show.keyFrameCount > kMaxKeyFrames)
    Fail("keyframe count out of range after a read");
  if (show.modified || show.CanUndo() || show.CanRedo())
    Fail("a read show must be unmodified with no undo history");

  const int lastKey = show.keyFrameCount > 0 ? show.keyFrames[show.keyFrameCount - 1].frame : 0;
  for (int frame : {0, lastKey / 2, lastKey, lastKey + 1, show.maxFrame})
    show.GoToFrame(frame, false);

  std::vector<unsigned char> saved(kMaxShowBytes);
  const long savedSize = show.WriteShow(saved.data());
  if (savedSize <= 0 || savedSize > kMaxShowBytes)
    Fail("WriteShow gave a size outside its buffer");
  saved.resize(savedSize);

  CShow again;
  again.Reset();
  if (!again.ReadShow(saved.data(), savedSize, false))
    Fail("a saved show does not read back");
  std::vector<unsigned char> resaved(kMaxShowBytes);
  const long resavedSize = again.WriteShow(resaved.data());
  if (resavedSize != savedSize)
    Fail("saving a reloaded show changed its size");
  // Bytes 2 and 3 hold the show id, which every save chooses anew.
  if (std::memcmp(saved.data(), resaved.data(), 2) != 0 ||
      std::memcmp(saved.data() + 4, resaved.data() + 4, savedSize - 4) != 0)
    Fail("saving a reloaded show changed its bytes");
  return 0;
}
