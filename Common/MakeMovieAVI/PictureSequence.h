// A movie written as numbered pictures, one a frame, for compositing programs: PNG, Targa or
// TIFF, with alpha when the frames have it. Each picture is written beside its name and renamed
// over it, so it is there whole or not at all.
#pragma once

#include "../CDib/CDib.h"
#include "../CDib/ImageWrite.h"
#include "../MakeMovieQT/MovieFault.h"

#include <string>

// True when the path names a picture sequence: it ends in .png, .tga, .tif or .tiff (any case).
bool IsPictureSequencePath(const char* path);

// The name of picture index of the sequence path names. A "%0Nd" (N from 1 to 9) in the file's
// name is replaced by index with N digits; otherwise the ending gets "_" and five digits before
// it: clip.png gives clip_00000.png, clip_00001.png, ... Any other "%" is taken as it stands.
std::string SequencePictureName(const std::string& path, long index);

// The name of the first of the sequence's count pictures that exists already, or "" when none
// does: what a front end asks about before it replaces pictures.
std::string FirstExistingPicture(const std::string& path, long count);

class CPictureSequence {
public:
  MovieFault Open(const char* path, const CDib& image);
  // Writes image as the next picture.
  MovieFault AddFrame(const CDib& image);
  MovieFault Close();
  bool IsOpen() const { return open_; }
  long PicturesWritten() const { return written_; }

private:
  std::string path_;
  ImageFormat format_ = ImageFormat::Unknown;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 0;
  long written_ = 0;
  bool open_ = false;
};
