#include "FileSpec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool FileSpec::SetPath(const char* path) {
  const size_t length = path ? std::strlen(path) : 0;
  const size_t kept = length < sizeof(name) ? length : sizeof(name) - 1;
  if (kept)
    std::memcpy(name, path, kept);
  name[kept] = 0;
  return kept == length;
}

bool FileStream::Open(const FileSpec& spec, int mode) {
  Close();
  spec_ = spec;
  const char* how = nullptr;
  switch (mode) {
  case kFileRead:
    how = "rb";
    break;
  case kFileWrite:
    how = "wb";
    break;
  case kFileAppend:
    how = "ab";
    break;
  default:
    return false;
  }
  if (spec.IsEmpty())
    return false;
  if (mode == kFileRead)
    return OpenRegularForReading(spec.name);
  file_ = std::fopen(spec.name, how);
  return file_ != nullptr;
}

bool FileStream::OpenRegularForReading(const char* path) {
  // Refused before anything is opened: opening a FIFO waits for a writer forever, /dev/zero never
  // ends and a device may act on being opened. The descriptor is opened without waiting and
  // checked again, in case the path was replaced in between.
  if (!IsRegularFile(path))
    return false;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return false;
  }
  file_ = fdopen(fd, "rb");
  if (!file_)
    ::close(fd);
  return file_ != nullptr;
}

bool IsRegularFile(const char* path) {
  struct stat info {};
  return path && path[0] && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool FileStream::Seek(long offset, int origin) {
  if (!file_)
    return false;
  int whence = 0;
  switch (origin) {
  case kSeekStart:
    whence = SEEK_SET;
    break;
  case kSeekEnd:
    whence = SEEK_END;
    break;
  case kSeekCurrent:
    whence = SEEK_CUR;
    break;
  default:
    return false;
  }
  return std::fseek(file_, offset, whence) == 0;
}

long FileStream::Read(void* buffer, long count) {
  if (!file_)
    return -1;
  if (count <= 0)
    return 0;
  return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

long FileStream::Write(const void* buffer, long count) {
  if (!file_)
    return -1;
  if (count <= 0)
    return 0;
  return static_cast<long>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
}

long FileStream::Tell() const { return file_ ? std::ftell(file_) : -1; }

long FileStream::Length() {
  if (!file_)
    return -1;
  const long here = std::ftell(file_);
  if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0)
    return -1;
  const long length = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  return length;
}

bool FileStream::Flush() {
  if (!file_)
    return false;
  if (std::fflush(file_) != 0)
    return false;
  return fsync(fileno(file_)) == 0;
}

bool FileStream::Close() {
  if (!file_)
    return false;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

int32_t BytesToInt(const unsigned char* bytes, int count, bool bigEndian) {
  if (!bytes || count < 1 || count > 4)
    return 0;
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int index = bigEndian ? i : count - 1 - i;
    value = (value << 8) | bytes[index];
  }
  return static_cast<int32_t>(value);
}

void ReverseBytes(void* buffer, int count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    const unsigned char t = bytes[i];
    bytes[i] = bytes[j];
    bytes[j] = t;
  }
}

namespace {

// Writes all of size bytes to fd; false with errno set (ENOSPC for a write that took nothing).
bool WriteAll(int fd, const unsigned char* bytes, long size) {
  long done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (n == 0)
        errno = ENOSPC;
      return false;
    }
    done += n;
  }
  return true;
}

// The file named by spec made by fill(fd) without ever losing the old file: fill writes a
// temporary file beside it, which is flushed to disk and renamed over the target. On any failure
// the target is untouched, the temporary is removed and false comes back with errno telling why.
template <typename Fill> bool WriteThroughTemporary(const FileSpec& spec, Fill fill) {
  if (spec.IsEmpty())
    return false;
  // The temporary sits in the target's folder (so the rename cannot cross file systems) under a
  // short hidden name, so a target whose name is near the length limit can still be saved.
  const std::string target = spec.name;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "." + base.substr(0, 64) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0)
    return false;
  bool ok = fill(fd);
  int error = ok ? 0 : errno; // the first failure's errno, which the clean-up must not overwrite
  auto step = [&](bool passed) {
    if (ok && !passed) {
      ok = false;
      error = errno;
    }
  };
  // mkstemp makes the file private; a saved file gets the usual permissions. The mask can only
  // be read by setting it, so it is read once: writers on several threads must not race on it.
  static const mode_t mask = [] {
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  step(!ok || fchmod(fd, 0666 & ~mask) == 0);
  step(!ok || fsync(fd) == 0);
  step(close(fd) == 0);
  step(!ok || std::rename(temp.c_str(), spec.name) == 0);
  if (!ok) {
    std::remove(temp.c_str());
    errno = error;
  }
  return ok;
}

} // namespace

bool WriteFileSafely(const FileSpec& spec, const void* data, long size) {
  if (size < 0)
    return false;
  return WriteThroughTemporary(spec, [&](int fd) { return WriteAll(fd, static_cast<const unsigned char*>(data), size); });
}

bool CopyFileSafely(const char* from, const FileSpec& to) {
  if (!IsRegularFile(from))
    return false;
  const int source = open(from, O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return false;
  const bool ok = WriteThroughTemporary(to, [&](int fd) {
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
      const ssize_t n = read(source, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        return false;
      if (n == 0)
        return true;
      if (!WriteAll(fd, buffer.data(), n))
        return false;
    }
  });
  const int error = errno;
  close(source);
  errno = error;
  return ok;
}

const char* FileErrorText(int error) {
  switch (error) {
  case 0:
    return "the system gave no reason";
  case EACCES:
  case EPERM:
    return "permission denied";
  case EROFS:
    return "the file system is read-only";
  case ENOSPC:
  case EDQUOT:
    return "the disk is full";
  case ENOENT:
  case ENOTDIR:
    return "the folder does not exist";
  default:
    return std::strerror(error);
  }
}
