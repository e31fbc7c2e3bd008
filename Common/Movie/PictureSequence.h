// A movie written as numbered pictures, one a frame, for compositing programs: PNG, Targa or
// TIFF, with alpha when the frames have it. Each picture is written as a file without a name
// (or under a temporary name) beside its own and takes its name only when whole, so it is there
// whole or not at all, and a kill leaves nothing under a picture's name.
#pragma once

#include "../CDib/CDib.h"
#include "../CDib/ImageWrite.h"
#include "MovieFault.h"
#include "MovieWriter.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// True when the path names a picture sequence: it ends in .png, .tga, .tif or .tiff (any case).
bool IsPictureSequencePath(const char* path);

// The name of picture index of the sequence path names. A "%0Nd" (N from 1 to 9) in the file's
// name is replaced by index with N digits; otherwise the ending gets "_" and five digits before
// it: clip.png gives clip_00000.png, clip_00001.png, ... Any other "%" is taken as it stands.
std::string SequencePictureName(const std::string& path, long index);

// The name of the first of the sequence's count pictures that exists already, or "" when none
// does: what a front end asks about before it replaces pictures.
// (Pictures first to first + count - 1 for a segment of the sequence.)
std::string FirstExistingPicture(const std::string& path, long count, long first = 0);

// Pictures are encoded and written on a few threads of their own while the next frames are
// rendered, as a movie's compressor works beside the rendering; the frame is copied first.
class CPictureSequence : public CMovieWriter {
public:
  CPictureSequence() = default;
  ~CPictureSequence() override;
  CPictureSequence(const CPictureSequence&) = delete;
  CPictureSequence& operator=(const CPictureSequence&) = delete;

  MovieKind Kind() const override { return kMovieSequence; }
  // The pictures' kind comes from the path's ending; the options' display aspect goes into each
  // picture as the pixel's shape.
  MovieFault Open(const char* path, const CDib& image, const MovieWriterOptions& options = {}) override;
  // Hands image over as the next picture. A picture that could not be written is reported by
  // the next call (and by Close).
  MovieFault AddFrame(const CDib& image) override;
  // Waits until every picture handed over is written.
  MovieFault Close() override;
  bool IsOpen() const override { return open_; }
  // The pictures written stay, each one whole; the name itself is no file of ours.
  void Discard() override;
  // A picture that could not be written is named with the system's reason.
  std::string Reason(MovieFault fault) const override;
  // Pictures handed over so far.
  long PicturesAdded() const { return added_; }

private:
  struct Job {
    long index = 0;
    std::unique_ptr<CDib> image;
  };
  void Work();
  // Encodes image and writes it as picture index; error gets errno when the file failed.
  MovieFault Write(long index, const CDib& image, int& error) const;
  // Keeps the first picture that failed.
  void Failed(MovieFault fault, long index, int error);
  void Stop();
  // Gives back the numbers this sequence holds (see Open).
  void Unlock();

  ImageFormat format_ = ImageFormat::Unknown;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 0;
  PixelShape shape_;
  long added_ = 0;
  long firstNumber_ = 0; // the number of the first picture
  bool open_ = false;
  bool replace_ = true;
  std::string lockPath_;     // the hidden file whose bytes stand for the picture numbers
  int lockFd_ = -1;          // holds the bytes of this sequence's numbers while it is open
  bool numbersTaken_ = false; // Open found another render writing these numbers

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;                  // handed over, not yet taken by a worker
  std::vector<std::unique_ptr<CDib>> spare_; // images of finished jobs, to be used again
  int busy_ = 0;                          // jobs being written
  bool stopping_ = false;
  MovieFault fault_ = MovieFault::None;   // the first picture that failed
  long faultIndex_ = -1;                  // its number, when the system said why (faultErrno_)
  int faultErrno_ = 0;
  std::vector<std::thread> workers_;
};
