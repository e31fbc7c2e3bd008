// Background movies: AVI or QuickTime, decoded frame by frame into the show's image. The
// process has one that the scene view, the movie job and the batch tool read (the functions
// below); a thread that must read a movie beside it, a play-out's, has a CBackgroundMovie of its own.
#pragma once

#include "../CDib/CDib.h"
#include "../CrossPlatform/FileSpec.h"

#include <memory>

struct BackgroundReader;

// One movie's reader, used from one thread at a time. Readers share nothing.
class CBackgroundMovie {
public:
  CBackgroundMovie();
  ~CBackgroundMovie();
  CBackgroundMovie(const CBackgroundMovie&) = delete;
  CBackgroundMovie& operator=(const CBackgroundMovie&) = delete;
  // As OpenBackgroundMovie, ReadBackgroundFrame and CloseBackgroundMovie below.
  long Open(const FileSpec& spec, CDib& image);
  bool ReadFrame(int frame, CDib& image);
  void Close();
  bool IsOpen() const;

private:
  std::unique_ptr<BackgroundReader> reader_;
};

// The process's one movie:
// Opens the movie and sizes image for it (without filling it). Non-zero on success: the frame
// count for AVI, 1 for QuickTime. Closes any movie opened before.
long OpenBackgroundMovie(const FileSpec& spec, CDib& image);
// Decodes the movie's n-th picture into image (AVI 24-bit, QuickTime 32-bit, bottom row first),
// whatever time scale a QuickTime track counts in. False past the end or on a decoding fault;
// the image then keeps its previous picture. Reading the frames in order decodes each picture
// once; a step back or far ahead seeks to the nearest key frame.
bool ReadBackgroundFrame(int frame, CDib& image);
// Closes the open movie, if any. Always true.
bool CloseBackgroundMovie();
