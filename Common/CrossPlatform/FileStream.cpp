#include "FileSpec.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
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

// Our temporaries are "." + the target's name (its first 64 bytes) + kTempMark + our process id
// + "-" + a random tail. Only names of that shape are ever removed, and only once the process
// that made them is gone: never a file of another program, nor one another save is still writing.
constexpr char kTempMark[] = ".pvtmp-";
constexpr int kMostLinks = 40; // as the kernel follows at most 40 symbolic links

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempPrefix(const std::string& target) {
  return FolderPart(target) + "." + NamePart(target).substr(0, 64) + kTempMark;
}

std::string NewTempName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const auto tick = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  char tail[48];
  std::snprintf(tail, sizeof tail, "%ld-%08x%04x", static_cast<long>(getpid()), tick, counter++ & 0xFFFFu);
  return TempPrefix(target) + tail;
}

// The file a save of path really writes: the end of its chain of symbolic links (also when that
// file does not exist yet, as a link made before its file). False with errno for a chain too long
// or a folder that cannot be looked into; exists tells whether info describes a file there.
bool ResolveSaveTarget(const std::string& path, std::string& target, struct stat& info, bool& exists) {
  target = path;
  for (int depth = 0; depth <= kMostLinks; ++depth) {
    if (lstat(target.c_str(), &info) != 0) {
      exists = false;
      return errno == ENOENT;
    }
    exists = true;
    if (!S_ISLNK(info.st_mode))
      return true;
    std::string link(4096, '\0');
    const ssize_t n = readlink(target.c_str(), link.data(), link.size() - 1);
    if (n <= 0)
      return false;
    link.resize(static_cast<size_t>(n));
    target = link[0] == '/' ? link : FolderPart(target) + link;
  }
  errno = ELOOP;
  return false;
}

// Writes size bytes from data to fd; false with errno set.
bool WriteAll(int fd, const void* data, long size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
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

// Gives the unnamed file of fd the name path; fails with EEXIST when the name is taken.
bool LinkUnnamed(int fd, const std::string& path) {
  if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  // Without the right to link by descriptor the kernel's name for it serves.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

class SaveFile {
public:
  ~SaveFile() {
    if (fd_ >= 0)
      close(fd_);
    if (!named_.empty())
      unlink(named_.c_str());
  }

  // A new file in target's folder: unnamed where the file system allows, so that a crash leaves
  // nothing behind, else under one of our temporary names.
  bool Open(const std::string& target) {
    const std::string folder = FolderPart(target);
    fd_ = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0)
      return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return false;
    const std::string temp = NewTempName(target);
    fd_ = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0)
      return false;
    named_ = temp;
    return true;
  }

  int Descriptor() const { return fd_; }

  // Gives the written file the target's name. The unnamed file is linked straight under it when
  // the name is free, else under a temporary name that is renamed over the old file in one step.
  // Without replace it takes the name only while it is free (EEXIST else).
  bool Place(const std::string& target, bool exists, bool replace) {
    if (named_.empty()) {
      if (!exists && LinkUnnamed(fd_, target))
        return Finish();
      if ((!exists && errno != EEXIST) || !replace)
        return false;
      const std::string temp = NewTempName(target);
      if (!LinkUnnamed(fd_, temp))
        return false;
      named_ = temp;
    }
    if (!Finish())
      return false;
    if (!PlaceFileBeside(named_, target, replace))
      return false;
    named_.clear();
    return true;
  }

private:
  bool Finish() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || errno == EINTR;
  }

  int fd_ = -1;
  std::string named_;
};

} // namespace

void RemoveStaleTemporaries(const char* path) {
  if (!path || !path[0])
    return;
  const std::string folder = FolderPart(path);
  const bool wholeFolder = NamePart(path).empty();
  const std::string prefix = wholeFolder ? std::string(".") : NamePart(TempPrefix(path));
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0)
      continue;
    size_t at = prefix.size();
    if (wholeFolder) {
      at = name.find(kTempMark, 1);
      if (at == std::string::npos)
        continue;
      at += sizeof kTempMark - 1;
    }
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + at, &end, 10);
    if (pid <= 0 || !end || *end != '-')
      continue;
    // A process that still runs (or that we may not signal) may still be writing it.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    unlink((folder + name).c_str());
  }
  closedir(dir);
}

namespace {

// The file named by spec made by fill(fd) on a new file that takes the old one's place.
template <typename Fill> bool WriteSafelyWith(const FileSpec& spec, bool clean, bool replace, Fill fill) {
  if (spec.IsEmpty())
    return false;
  std::string target;
  struct stat old {};
  bool exists = false;
  if (!ResolveSaveTarget(spec.name, target, old, exists))
    return false;
  // A device, FIFO or folder is never replaced by a file: /dev/null stays /dev/null.
  if (exists && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : kErrorNotRegularFile;
    return false;
  }
  if (exists && !replace) {
    errno = EEXIST;
    return false;
  }
  if (clean) {
    const int kept = errno;
    RemoveStaleTemporaries(target.c_str());
    errno = kept;
  }
  SaveFile file;
  if (!file.Open(target)) {
    // The file itself may be writable while its folder is not: say so, as that is the reason.
    if ((errno == EACCES || errno == EPERM) && exists && access(target.c_str(), W_OK) == 0)
      errno = kErrorFolderNotWritable;
    return false;
  }
  const int fd = file.Descriptor();
  if (!fill(fd))
    return false;
  if (exists) {
    // The new file takes the old one's owner and group where we may give them, then its mode
    // (after the owner, which would clear set-id bits).
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0)
      (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (fchmod(fd, old.st_mode & 07777) != 0)
      return false;
  }
  if (fsync(fd) != 0)
    return false;
  return file.Place(target, exists, replace);
}

bool WriteSafely(const FileSpec& spec, const void* data, long size, bool clean, bool replace) {
  return size >= 0 && WriteSafelyWith(spec, clean, replace, [&](int fd) { return WriteAll(fd, data, size); });
}

} // namespace

bool WriteFileSafely(const FileSpec& spec, const void* data, long size) {
  return WriteSafely(spec, data, size, true, true);
}

bool CopyFileSafely(const char* from, const FileSpec& to) {
  if (!IsRegularFile(from))
    return false;
  const int source = open(from, O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return false;
  const bool ok = WriteSafelyWith(to, true, true, [&](int fd) {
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

bool PrepareFileBeside(const char* path, std::string& target, std::string& temp) {
  struct stat old {};
  bool exists = false;
  if (!path || !path[0] || !ResolveSaveTarget(path, target, old, exists))
    return false;
  if (exists && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : kErrorNotRegularFile;
    return false;
  }
  RemoveStaleTemporaries(target.c_str());
  temp = NewTempName(target);
  return true;
}

bool PlaceFileBeside(const std::string& temp, const std::string& target, bool replace) {
  if (replace)
    return rename(temp.c_str(), target.c_str()) == 0;
  return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

bool WriteFileInPlaceOf(const FileSpec& spec, const void* data, long size, bool replace) {
  return WriteSafely(spec, data, size, false, replace);
}

const char* FileErrorText(int error) {
  switch (error) {
  case 0:
    return "the system gave no reason";
  case kErrorNotRegularFile:
    return "not a regular file (a device, FIFO or socket is never replaced)";
  case kErrorFolderNotWritable:
    return "the folder is not writable (a save writes the new file beside the old one and renames it)";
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

const char* ReadErrorText(const char* path, int error) {
  // The readers refuse anything but regular files before opening them, so errno may say nothing.
  struct stat info {};
  if (path && stat(path, &info) == 0 && !S_ISREG(info.st_mode))
    return S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  return error ? std::strerror(error) : "read failed";
}
