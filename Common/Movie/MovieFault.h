// Why a movie could not be opened, written or finished. The writers keep to their bool results;
// the fault of the last operation is kept beside them so the batch tool can say why.
#pragma once

enum class MovieFault {
  None,
  NotOpen,             // a frame or a close without an open movie
  BadFrameRate,        // below 0.01 frames per second: no stream rate can describe it
  BadImage,            // no pixels, or not 24 or 32 bits
  ImageSizeChanged,    // every frame must have the movie's size and depth
  UnknownCodec,        // the four-character code names no compressor of this container
  CodecHasNoAlpha,     // alpha was asked of a compressor that drops it
  CodecUnavailable,    // the compressor exists but this system's libavcodec lacks it
  CodecRejectedSize,   // the compressor cannot take this frame size (H.264 wants even sides)
  EncoderFailed,
  CannotCreateFile,
  WriteFailed,
  DiskFull,            // the file system is out of room (or the user out of quota)
  FileTooLarge,        // more OpenDML segments than the header has room for
  DpsSize,             // DPS takes 720 x 576 at 25 fps or 720 x 486 at other rates only
  DpsLibrary,          // OpenDps failed; its error number says where
  DpsFrame,            // AddDpsFrame failed
  RtvMissing,          // KelvoRTV is not installed
  RtvLibrary,          // KelvoRTV lacks an entry or refused
  QuickTime,           // libavformat refused the movie
};

// A short lower-case reason, for "cannot write FILE: reason".
const char* MovieFaultText(MovieFault fault);

// The fault of a write the system refused with error (an errno value; 0 when unknown).
MovieFault WriteFaultFor(int error);

// Removes the half-made movie a failed open leaves, when path is a regular file (never a device
// such as /dev/null that the user chose to write to).
void RemovePartialMovie(const char* path);

// True when something of that name exists (a file the movie would replace).
bool MovieFileExists(const char* path);
