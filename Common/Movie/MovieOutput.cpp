#include "MovieOutput.h"

#include "../CrossPlatform/FileSpec.h"

#include <cerrno>

bool CMovieOutput::Open(std::unique_ptr<CMovieWriter> writer, const std::string& path, const CDib& image,
                        const MovieWriterOptions& options) {
  Discard();
  path_ = path;
  writing_ = path;
  writer_ = std::move(writer);
  fault_ = MovieFault::None;
  why_.clear();
  if (!IsStreamedMoviePath(path) && MovieKindForPath(path.c_str()) != kMovieSequence &&
      !PrepareFileBeside(path.c_str(), target_, writing_)) {
    why_ = FileErrorText(errno);
    fault_ = MovieFault::CannotCreateFile;
    target_.clear();
  } else {
    fault_ = writer_ ? writer_->Open(writing_.c_str(), image, options) : MovieFault::CannotCreateFile;
  }
  if (fault_ != MovieFault::None)
    target_.clear(); // nothing was made: the writer removed what it had begun
  return fault_ == MovieFault::None;
}

bool CMovieOutput::Close() {
  if (!IsOpen())
    return true;
  return Took(writer_->Close());
}

bool CMovieOutput::Place(bool replace) {
  if (!target_.empty() && !PlaceFileBeside(writing_, target_, replace)) {
    why_ = errno == EEXIST ? "another file took the name while the movie was made (--force replaces it)"
                           : FileErrorText(errno);
    fault_ = MovieFault::CannotCreateFile;
    return false;
  }
  target_.clear();
  writer_.reset(); // finished and in place: nothing left to discard
  return true;
}

void CMovieOutput::Discard() {
  if (writer_)
    writer_->Discard();
  writer_.reset();
  target_.clear();
}

std::string CMovieOutput::Reason() const {
  if (!why_.empty())
    return why_;
  return writer_ ? writer_->Reason(fault_) : MovieFaultText(fault_);
}
