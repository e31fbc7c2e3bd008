#include "MovieFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Small records gather up to this much before they are written on their own.
constexpr size_t kBufferBytes = 256 * 1024;
// Room is reserved this far ahead at a time: enough for a few dozen full frames.
constexpr int64_t kReserveStep = int64_t{32} << 20;

} // namespace

bool CMovieFile::Create(const char* path) {
  Close();
  failed_ = false;
  error_ = 0;
  position_ = 0;
  reserved_ = 0;
  canReserve_ = true;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  if (!path || !*path)
    return false;
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // The headers are finished in place at the end, which a pipe cannot take: fail at the first
  // record rather than after the last frame.
  if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_CUR) < 0)
    failed_ = true;
  return fd_ >= 0;
}

// Writes every part, going on after a partial write or an interrupted call.
bool CMovieFile::WriteAll(iovec* parts, int count) {
  while (count > 0) {
    const ssize_t wrote = ::writev(fd_, parts, count);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0) {
      error_ = wrote < 0 ? errno : ENOSPC;
      return false;
    }
    size_t left = static_cast<size_t>(wrote);
    while (count > 0 && left >= parts->iov_len) {
      left -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + left;
      parts->iov_len -= left;
    }
  }
  return true;
}

// Reserves room up to at least end. Only a hint: where the file system cannot, writing finds its
// blocks as usual, and a full disk is still reported by the write that meets it.
void CMovieFile::ReserveFor(int64_t end) {
  if (!canReserve_ || end <= reserved_)
    return;
  const int64_t upTo = end + kReserveStep;
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reserved_, upTo - reserved_) == 0)
    reserved_ = upTo;
  else
    canReserve_ = false;
}

bool CMovieFile::Flush() {
  if (failed_ || buffer_.empty())
    return !failed_;
  ReserveFor(position_);
  iovec part{buffer_.data(), buffer_.size()};
  failed_ = !WriteAll(&part, 1);
  buffer_.clear();
  return !failed_;
}

bool CMovieFile::Put(const void* data, size_t size) {
  if (failed_ || fd_ < 0)
    return false;
  if (buffer_.size() + size > kBufferBytes && !Flush())
    return false;
  if (size > kBufferBytes) {
    ReserveFor(position_ + static_cast<int64_t>(size));
    iovec part{const_cast<void*>(data), size};
    failed_ = !WriteAll(&part, 1);
  } else {
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
  }
  position_ += static_cast<int64_t>(size);
  return !failed_;
}

bool CMovieFile::PutChunk(uint32_t code, const void* data, uint32_t size) {
  if (failed_ || fd_ < 0)
    return false;
  const uint32_t header[2] = {code, size};
  static const uint8_t kPad = 0;
  iovec parts[4] = {{buffer_.data(), buffer_.size()},
                    {const_cast<uint32_t*>(header), sizeof header},
                    {const_cast<void*>(data), size},
                    {const_cast<uint8_t*>(&kPad), size & 1u}};
  const int64_t chunk = static_cast<int64_t>(sizeof header) + size + (size & 1u);
  ReserveFor(position_ + chunk);
  failed_ = !WriteAll(parts, 4);
  buffer_.clear();
  position_ += chunk;
  return !failed_;
}

bool CMovieFile::PutAt(int64_t offset, const void* data, size_t size) {
  if (failed_ || fd_ < 0)
    return false;
  if (offset < 0 || offset + static_cast<int64_t>(size) > position_) {
    failed_ = true;
    return false;
  }
  // Bytes still in the buffer are patched there; the rest is already in the file.
  const int64_t buffered = position_ - static_cast<int64_t>(buffer_.size());
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t inFile = size;
  if (offset + static_cast<int64_t>(size) > buffered) {
    const int64_t from = offset > buffered ? offset : buffered;
    const size_t skip = static_cast<size_t>(from - offset);
    std::memcpy(buffer_.data() + (from - buffered), bytes + skip, size - skip);
    inFile = skip;
  }
  size_t done = 0;
  while (done < inFile) {
    const ssize_t wrote = ::pwrite(fd_, bytes + done, inFile - done, static_cast<off_t>(offset) + done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0) {
      error_ = wrote < 0 ? errno : ENOSPC;
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

bool CMovieFile::Close() {
  if (fd_ < 0)
    return false;
  bool ok = Flush();
  // Room reserved past the end is given back. Failing to is no fault of the movie, which is
  // whole either way: only the room would stay set aside.
  if (reserved_ > position_) {
    const int trimmed = ::ftruncate(fd_, static_cast<off_t>(position_));
    static_cast<void>(trimmed);
  }
  if (::close(fd_) != 0) {
    if (ok)
      error_ = errno;
    ok = false;
  }
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return ok && !failed_;
}
