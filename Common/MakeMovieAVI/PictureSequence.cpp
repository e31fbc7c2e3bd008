#include "PictureSequence.h"

#include "../CrossPlatform/FileSpec.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool IsPictureSequencePath(const char* path) {
  if (!path)
    return false;
  const ImageFormat format = ImageFormatFor(path);
  return format == ImageFormat::Png || format == ImageFormat::Tga || format == ImageFormat::Tiff;
}

namespace {

// Where "%0Nd" starts in the file's name part, with its digit count; npos when there is none.
size_t FindPattern(const std::string& path, int& digits) {
  const size_t slash = path.find_last_of('/');
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  for (size_t at = path.find('%', from); at != std::string::npos; at = path.find('%', at + 1)) {
    if (at + 3 < path.size() && path[at + 1] == '0' && path[at + 2] >= '1' && path[at + 2] <= '9' &&
        path[at + 3] == 'd') {
      digits = path[at + 2] - '0';
      return at;
    }
  }
  return std::string::npos;
}

std::string Digits(long index, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*ld", digits, index);
  return text;
}

} // namespace

std::string SequencePictureName(const std::string& path, long index) {
  int digits = 0;
  const size_t at = FindPattern(path, digits);
  if (at != std::string::npos)
    return path.substr(0, at) + Digits(index, digits) + path.substr(at + 4);
  const size_t dot = path.find_last_of('.');
  return path.substr(0, dot) + "_" + Digits(index, 5) + path.substr(dot);
}

std::string FirstExistingPicture(const std::string& path, long count) {
  for (long i = 0; i < count; ++i) {
    const std::string name = SequencePictureName(path, i);
    struct stat existing {};
    if (lstat(name.c_str(), &existing) == 0)
      return name;
  }
  return {};
}

MovieFault CPictureSequence::Open(const char* path, const CDib& image) {
  open_ = false;
  written_ = 0;
  if (!image.Pixels() || (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 32))
    return MovieFault::BadImage;
  if (!IsPictureSequencePath(path))
    return MovieFault::CannotCreateFile;
  path_ = path;
  FileSpec spec;
  if (!spec.SetPath(SequencePictureName(path_, 99999).c_str()))
    return MovieFault::CannotCreateFile;
  format_ = ImageFormatFor(path);
  width_ = image.Width();
  height_ = image.Height();
  bits_ = image.BitsPerPixel();
  open_ = true;
  return MovieFault::None;
}

MovieFault CPictureSequence::AddFrame(const CDib& image) {
  if (!open_)
    return MovieFault::NotOpen;
  if (!image.Pixels() || image.Width() != width_ || image.Height() != height_ || image.BitsPerPixel() != bits_)
    return MovieFault::ImageSizeChanged;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodeImage(image, format_, bytes, error))
    return MovieFault::EncoderFailed;
  FileSpec spec;
  if (!spec.SetPath(SequencePictureName(path_, written_).c_str()))
    return MovieFault::CannotCreateFile;
  errno = 0;
  if (!WriteFileSafely(spec, bytes.data(), static_cast<long>(bytes.size())))
    return WriteFaultFor(errno);
  ++written_;
  return MovieFault::None;
}

MovieFault CPictureSequence::Close() {
  if (!open_)
    return MovieFault::NotOpen;
  open_ = false;
  return MovieFault::None;
}
