#include "CDib.h"

#include "../CrossPlatform/Messages.h"
#include "Readers.h"

#include "../Utilities/TextUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

long LoadResultText(int result, char* text, size_t size) {
  switch (result) {
  case kLoadCompressed:
    std::snprintf(text, size, "Can't read compressed images");
    return kNoNumber;
  case kLoadTooLarge:
    std::snprintf(text, size, "Images must be smaller than %d pixels", kMaxImageSide);
    return kNoNumber;
  case kLoadTooFewColours:
    std::snprintf(text, size, "Images must have 256 colors or more");
    return kNoNumber;
  case kLoadNoMemory:
    std::snprintf(text, size, "Not enough memory to load image");
    return kNoNumber;
  default:
    std::snprintf(text, size, "Can't read image file");
    return result;
  }
}

std::string PictureLoadProblem(const FileSpec& spec, bool& opened) {
  FileStream stream;
  errno = 0;
  opened = stream.Open(spec, kFileRead);
  if (!opened)
    return ReadErrorText(spec.name, errno);
  CDib image(16, 16, 8);
  const int result = image.Load(stream);
  if (result == kLoadOk)
    return {};
  char text[64];
  const long number = LoadResultText(result, text, sizeof text);
  char shown[256];
  FormatMessageText(shown, text, number);
  return shown;
}

int CDib::LoadFile(const FileSpec& spec, bool showMessages) {
  if (!HasHeader())
    return kLoadFileFailed;
  FileStream stream;
  errno = 0;
  if (!stream.Open(spec, kFileRead)) {
    if (showMessages) {
      ShowMessage(("Can't open graphics file " + FileMessage(spec.name, ReadErrorText(spec.name, errno))).c_str());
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
  const long number = LoadResultText(result, text, sizeof text);
  ShowMessage(text, number);
  return kLoadFileFailed;
}

int CDib::Load(FileStream& stream) {
  if (!HasHeader())
    return kLoadNoHeader;
  unsigned char start[14] = {};
  if (!stream.Seek(0, kSeekStart) || stream.Read(start, sizeof(start)) < 0)
    return kLoadUnreadable;
  // Each reader starts again at the beginning of the file.
  if (std::memcmp(start, "8BPS", 4) == 0 || std::memcmp(start, "SPB8", 4) == 0)
    return ReadPhotoshop(*this, stream);
  if ((start[0] == 'I' && start[1] == 'I') || (start[0] == 'M' && start[1] == 'M'))
    return ReadTiff(*this, stream);
  if ((start[0] == 'B' && start[1] == 'M') || (start[0] == 'M' && start[1] == 'B'))
    return ReadBmp(*this, stream);
  if (IsPngSignature(start, sizeof(start)))
    return ReadPng(*this, stream);
  const char* name = stream.Spec().name;
  if (std::memcmp(start + 6, "JFIF", 4) == 0 || std::strstr(name, ".jp") || std::strstr(name, ".JP"))
    return ReadJpeg(*this, stream);
  // Targa files have no signature.
  return ReadTarga(*this, stream);
}
