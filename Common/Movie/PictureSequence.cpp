#include "PictureSequence.h"

#include "../CrossPlatform/FileSpec.h"
#include "../Workers/ThreadStart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::string FirstExistingPicture(const std::string& path, long count, long first) {
  for (long i = first; i < first + count; ++i) {
    const std::string name = SequencePictureName(path, i);
    struct stat existing {};
    if (lstat(name.c_str(), &existing) == 0)
      return name;
  }
  return {};
}

namespace {

// Writers beside the rendering, one a core up to eight; more would only wait for the disk.
int WorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 2 ? 1 : (cores > 8 ? 8 : static_cast<int>(cores));
}

// Frames waiting to be written take at most this much memory (but two frames always may).
constexpr size_t kQueueBytes = size_t{256} << 20;

// While a sequence is written, the numbers its pictures take are locked: the bytes at those
// offsets of a hidden file beside the pictures, held by a lock of the open file (not of the
// process, so two sequences of one process exclude each other too). A second render of the same
// pictures at once is refused instead of mixing its pictures in; renders of other numbers (a
// farm's segments) go on side by side. Count 0 locks every number from first on. -1 when the
// numbers are taken (error EBUSY) or the file cannot be made (error says why).
int LockNumbers(const std::string& lockPath, long first, long count, int& error) {
  for (int tries = 0; tries < 8; ++tries) {
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      error = errno;
      return -1;
    }
    struct flock numbers {};
    numbers.l_type = F_WRLCK;
    numbers.l_whence = SEEK_SET;
    numbers.l_start = first;
    numbers.l_len = count > 0 ? count : 0;
    if (fcntl(fd, F_OFD_SETLK, &numbers) != 0) {
      error = errno == EAGAIN || errno == EACCES ? EBUSY : errno;
      close(fd);
      return -1;
    }
    // The last render out may have removed the file between the open and the lock: then the
    // lock is on a file nobody else will see, and the name is tried again.
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    close(fd);
  }
  error = EBUSY;
  return -1;
}

} // namespace

CPictureSequence::~CPictureSequence() {
  Stop();
  Unlock();
}

void CPictureSequence::Unlock() {
  if (lockFd_ < 0)
    return;
  // The last one out removes the file, holding all of it so that nobody takes numbers meanwhile.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(lockFd_, F_OFD_SETLK, &whole) == 0)
    unlink(lockPath_.c_str());
  close(lockFd_);
  lockFd_ = -1;
}

void CPictureSequence::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
  workers_.clear();
  jobs_.clear();
  stopping_ = false;
}

MovieFault CPictureSequence::Open(const char* path, const CDib& image, const MovieWriterOptions& options) {
  Stop();
  Unlock();
  open_ = false;
  numbersTaken_ = false;
  added_ = 0;
  // A segment's pictures take their places in the whole movie's numbering.
  firstNumber_ = options.segment.Whole() ? 0 : options.segment.first;
  busy_ = 0;
  fault_ = MovieFault::None;
  if (!image.Pixels() || (image.BitsPerPixel() != 24 && image.BitsPerPixel() != 32))
    return MovieFault::BadImage;
  if (!IsPictureSequencePath(path))
    return MovieFault::CannotCreateFile;
  path_ = path;
  FileSpec spec;
  createError_ = 0;
  if (!spec.SetPath(SequencePictureName(path_, 99999).c_str()))
    return MovieFault::CannotCreateFile;
  // Each picture is made beside its name: a folder that cannot take them fails here, with its
  // reason, rather than at the first frame.
  const std::string name = SequencePictureName(path_, 0);
  const size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0)
    createError_ = errno;
  else if (!S_ISDIR(info.st_mode))
    createError_ = ENOTDIR;
  else if (access(folder.c_str(), W_OK) != 0)
    createError_ = errno;
  if (createError_ != 0)
    return MovieFault::CannotCreateFile;
  // Temporaries of our own that a killed render left among the pictures go, once for all of them.
  RemoveStaleTemporaries((folder + "/").c_str());
  const size_t nameAt = path_.find_last_of('/');
  lockPath_ = folder + "/." + path_.substr(nameAt == std::string::npos ? 0 : nameAt + 1) + ".pvlock";
  const long count = options.segment.Whole() ? options.frameCount : options.segment.last - options.segment.first + 1;
  lockFd_ = LockNumbers(lockPath_, firstNumber_, count, createError_);
  if (lockFd_ < 0) {
    numbersTaken_ = createError_ == EBUSY;
    return MovieFault::CannotCreateFile;
  }
  replace_ = options.replace;
  faultIndex_ = -1;
  faultErrno_ = 0;
  format_ = ImageFormatFor(path);
  width_ = image.Width();
  height_ = image.Height();
  bits_ = image.BitsPerPixel();
  SampleAspectFor(options.picture, width_, height_, shape_.width, shape_.height);
  // Writers the system cannot start now are left out; without any, AddFrame writes each picture.
  const int workers = WorkerCount();
  for (int i = 0; i < workers && StartThread(workers_, [this] { Work(); }); ++i) {
  }
  open_ = true;
  return MovieFault::None;
}

MovieFault CPictureSequence::Write(long index, const CDib& image, int& error) const {
  std::vector<uint8_t> bytes;
  std::string why;
  error = 0;
  if (!EncodeImage(image, format_, bytes, why, shape_))
    return MovieFault::EncoderFailed;
  FileSpec spec;
  if (!spec.SetPath(SequencePictureName(path_, index).c_str()))
    return MovieFault::CannotCreateFile;
  errno = 0;
  if (!WriteFileInPlaceOf(spec, bytes.data(), static_cast<long>(bytes.size()), replace_)) {
    error = errno;
    return error == ENOSPC || error == EDQUOT ? WriteFaultFor(error) : MovieFault::CannotCreateFile;
  }
  return MovieFault::None;
}

void CPictureSequence::Failed(MovieFault fault, long index, int error) {
  if (fault == MovieFault::None || fault_ != MovieFault::None)
    return;
  fault_ = fault;
  faultIndex_ = index;
  faultErrno_ = error;
}

std::string CPictureSequence::Reason(MovieFault fault) const {
  if (fault == MovieFault::CannotCreateFile && numbersTaken_)
    return "another render is writing these pictures now";
  if (fault != MovieFault::CannotCreateFile || faultIndex_ < 0 || faultErrno_ == 0)
    return CMovieWriter::Reason(fault);
  const std::string why = faultErrno_ == EEXIST
                              ? "another file took the name while the pictures were made (--force replaces it)"
                              : FileErrorText(faultErrno_);
  return SequencePictureName(path_, faultIndex_) + ": " + why;
}

void CPictureSequence::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty())
      return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    hold.unlock();
    int error = 0;
    const MovieFault fault = Write(job.index, *job.image, error);
    hold.lock();
    --busy_;
    Failed(fault, job.index, error);
    spare_.push_back(std::move(job.image));
    changed_.notify_all();
  }
}

MovieFault CPictureSequence::AddFrame(const CDib& image) {
  if (!open_)
    return MovieFault::NotOpen;
  if (!image.Pixels() || image.Width() != width_ || image.Height() != height_ || image.BitsPerPixel() != bits_)
    return MovieFault::ImageSizeChanged;
  if (workers_.empty()) {
    int error = 0;
    const MovieFault fault = Write(firstNumber_ + added_, image, error);
    Failed(fault, firstNumber_ + added_, error);
    if (fault != MovieFault::None)
      return fault;
    ++added_;
    return MovieFault::None;
  }
  std::unique_lock<std::mutex> hold(lock_);
  // A few frames wait at most, so memory stays bounded however long the movie and large the frame.
  const size_t frameBytes = static_cast<size_t>(image.RowLength()) * height_;
  const size_t most = std::max<size_t>(2, std::min(workers_.size() * 2, kQueueBytes / frameBytes));
  changed_.wait(hold, [&] { return jobs_.size() < most || fault_ != MovieFault::None; });
  if (fault_ != MovieFault::None)
    return fault_;
  std::unique_ptr<CDib> copy;
  if (!spare_.empty()) {
    copy = std::move(spare_.back());
    spare_.pop_back();
  } else {
    copy = std::make_unique<CDib>(width_, height_, bits_);
  }
  if (!copy->Create(width_, height_, bits_) || !copy->Pixels())
    return MovieFault::BadImage;
  std::memcpy(copy->Pixels(), image.Pixels(), static_cast<size_t>(image.RowLength()) * height_);
  jobs_.push_back(Job{firstNumber_ + added_++, std::move(copy)});
  changed_.notify_all();
  return MovieFault::None;
}

MovieFault CPictureSequence::Close() {
  if (!open_)
    return MovieFault::NotOpen;
  open_ = false;
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return jobs_.empty() && busy_ == 0; });
  }
  Stop();
  Unlock();
  spare_.clear();
  return fault_;
}

void CPictureSequence::Discard() {
  if (open_)
    Close();
}
