#include "CDib.h"

#include "../CrossPlatform/Messages.h"

int CDib::LoadFile(const FileSpec& spec, bool showMessages) {
  if (!HasHeader())
    return kLoadFileFailed;
  FileStream stream;
  if (!stream.Open(spec, kFileRead)) {
    if (showMessages) {
      ShowMessage("Can't open graphics file");
      return kLoadFileFailed;
    }
    return kLoadFileFailedQuietly;
  }
  const int result = Load(stream);
  stream.Close();
  if (result == kLoadOk)
    return kLoadFileLoaded;
  if (!showMessages)
    return kLoadFileFailedQuietly;
  char text[64];
  switch (result) {
  case kLoadCompressed:
    ShowMessage("Can't read compressed images");
    break;
  case kLoadTooLarge:
    std::snprintf(text, sizeof(text), "Images must be smaller than %d pixels", kMaxImageSide);
    ShowMessage(text);
    break;
  case kLoadTooFewColours:
    ShowMessage("Images must have 256 colors or more");
    break;
  case kLoadNoMemory:
    ShowMessage("Not enough memory to load image");
    break;
  default:
    ShowMessage("Can't read image file", result);
    break;
  }
  return kLoadFileFailed;
}

// The readers come with their own files; until then nothing is recognised.
int CDib::Load(FileStream&) { return HasHeader() ? kLoadUnreadable : kLoadNoHeader; }
