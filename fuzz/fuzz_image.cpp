// Image files from anywhere: every reader behind CDib::LoadFile, chosen by the file's bytes and
// by its name (a name with ".jpg" or ".JPG" sends a file without a marker to the JPEG reader).
// Input: one byte choosing the name, then the file.
#include "FuzzInput.h"

#include "Common/CDib/CDib.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"input.bmp", "input.jpg", "input.JPG", "input.tga", "input.tif",
                                       "input.psd", "input.png"};
  SilenceMessages();
  FuzzInput input(data, size);
  const char* name = kNames[input.Choice(7)];
  const std::string path = WriteScratchFile(input.Rest(), input.RestSize(), name);

  FileSpec spec;
  spec.SetPath(path.c_str());
  CDib image(16, 16, 8);
  const int result = image.LoadFile(spec, true);
  if (result != kLoadFileLoaded && result != kLoadFileFailed)
    std::abort();
  if (result == kLoadFileLoaded) {
    // A loaded image must be whole: a header, sides in range and every row addressable.
    if (!image.HasHeader() || image.Width() < 1 || image.Height() < 1 || image.Width() > kMaxImageSide ||
        image.Height() > kMaxImageSide || !image.Row(0) || !image.Row(image.Height() - 1))
      std::abort();
    const uint8_t* last = image.Row(image.Height() - 1);
    volatile uint8_t touch = last[image.RowLength() - 1];
    (void)touch;
  }
  return 0;
}
