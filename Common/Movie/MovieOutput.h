// One movie file as a job writes it (a render's fill or key, a join's movie): written under a
// temporary name beside its own, which keeps the name in it so the kind of file stays, and
// given its name only once it is whole. A movie that fails, or a run that is killed, leaves
// what was at the name as it was and at most a temporary that the next movie written beside it
// removes. Standard output ("-") is streamed as it is made; a picture sequence writes each
// picture whole under its own name. What is at the name and is no regular file (a FIFO, a
// device) is refused before anything is opened.
#pragma once

#include "MovieWriter.h"

#include <memory>
#include <string>

class CMovieOutput {
public:
  CMovieOutput() = default;
  ~CMovieOutput() { Discard(); }
  CMovieOutput(const CMovieOutput&) = delete;
  CMovieOutput& operator=(const CMovieOutput&) = delete;

  // Opens writer (made for path) for frames like image; false (nothing of this file left) when
  // it cannot be, Reason says why.
  bool Open(std::unique_ptr<CMovieWriter> writer, const std::string& path, const CDib& image,
            const MovieWriterOptions& options);
  bool IsOpen() const { return writer_ && writer_->IsOpen(); }
  // The next frame, to encode or (AddPacket) as a segment of this movie holds it compressed.
  bool AddFrame(const CDib& image) { return Took(writer_->AddFrame(image)); }
  bool AddPacket(const unsigned char* data, int size, bool key) { return Took(writer_->AddPacket(data, size, key)); }
  // Finishes the movie, still under its temporary name; false when it could not be.
  bool Close();
  // The finished movie takes its name in one step; without replace only while the name is free
  // (another run may have put a file there meanwhile). False when it could not.
  bool Place(bool replace);
  // Gives the movie up: every file it made goes, finished or not.
  void Discard();
  // Why the last step failed, in the user's words.
  std::string Reason() const;
  const std::string& Path() const { return path_; }
  CMovieWriter* Writer() const { return writer_.get(); }

private:
  bool Took(MovieFault fault) {
    fault_ = fault;
    return fault == MovieFault::None;
  }

  std::string path_;
  std::string writing_; // the temporary the movie is written to, or path_ itself
  std::string target_;  // where the finished movie goes (path_'s links followed); "" once there
  std::string why_;     // a reason of our own, else the writer's
  std::unique_ptr<CMovieWriter> writer_;
  MovieFault fault_ = MovieFault::None;
};
