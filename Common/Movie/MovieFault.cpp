#include "MovieFault.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

const char* MovieFaultText(MovieFault fault) {
  switch (fault) {
  case MovieFault::None:
    return "no fault";
  case MovieFault::NotOpen:
    return "no movie is open";
  case MovieFault::BadFrameRate:
    return "the frame rate must be above 0";
  case MovieFault::BadImage:
    return "the frame image has no 24- or 32-bit pixels";
  case MovieFault::ImageSizeChanged:
    return "a frame differs in size or depth from the first";
  case MovieFault::UnknownCodec:
    return "no such compressor for this kind of file (see plotvane-cli codecs)";
  case MovieFault::CodecHasNoAlpha:
    return "the compressor cannot carry alpha";
  case MovieFault::CodecUnavailable:
    return "this system's libavcodec lacks the compressor";
  case MovieFault::CodecRejectedSize:
    return "the compressor cannot take this frame size";
  case MovieFault::EncoderFailed:
    return "the compressor failed";
  case MovieFault::CannotCreateFile:
    return "the file cannot be created";
  case MovieFault::WriteFailed:
    return "writing the file failed";
  case MovieFault::DiskFull:
    return "the disk is full";
  case MovieFault::FileTooLarge:
    return "the movie is too large for one AVI file";
  case MovieFault::DpsSize:
    return "DPS files take 720 x 576 at 25 fps or 720 x 486 at other rates";
  case MovieFault::DpsLibrary:
    return "the DPS libraries MsMjpgEnc.so and DPSMaker5.so are missing or refused the movie";
  case MovieFault::DpsFrame:
    return "the DPS libraries MsMjpgEnc.so and DPSMaker5.so refused a frame";
  case MovieFault::RtvMissing:
    return "KelvoRTV.so is not installed";
  case MovieFault::RtvLibrary:
    return "the VideoToaster library KelvoRTV.so refused the movie";
  case MovieFault::QuickTime:
    return "libavformat could not write the QuickTime movie";
  }
  return "unknown fault";
}

MovieFault WriteFaultFor(int error) {
  return error == ENOSPC || error == EDQUOT ? MovieFault::DiskFull : MovieFault::WriteFailed;
}

void RemovePartialMovie(const char* path) {
  struct stat info {};
  if (path && lstat(path, &info) == 0 && S_ISREG(info.st_mode))
    std::remove(path);
}

bool MovieFileExists(const char* path) {
  struct stat info {};
  return path && lstat(path, &info) == 0;
}
