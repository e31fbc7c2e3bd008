// File references and a small file stream: the only way the program opens files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#pragma pack(push, 1)
// A file reference as the show file stores it: 262 bytes, packed. An empty name means no file.
struct FileSpec {
  int16_t volume = 0;
  int32_t parentId = 0;
  char name[256] = {};

  bool IsEmpty() const { return name[0] == 0; }
  // Copies path into name, truncated to 255 bytes; returns false when it did not fit.
  bool SetPath(const char* path);
};
#pragma pack(pop)
static_assert(sizeof(FileSpec) == 262, "FileSpec is stored in show files");

// Stream modes as the program passes them.
constexpr int kFileRead = 1;
constexpr int kFileWrite = 2;
constexpr int kFileAppend = 8;

// Seek origins.
constexpr int kSeekStart = 0;
constexpr int kSeekEnd = 1;
constexpr int kSeekCurrent = 2;

// An open C library stream and the FileSpec it was opened with. Closed at construction and destruction.
class FileStream {
public:
  FileStream() = default;
  ~FileStream() { Close(); }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Reading takes regular files only (symbolic links to them included): a FIFO, device,
  // directory or socket is refused without being opened.
  bool Open(const FileSpec& spec, int mode);
  bool Seek(long offset, int origin);
  // Transfer up to count bytes; the number transferred, or -1 when the stream is closed.
  long Read(void* buffer, long count);
  long Write(const void* buffer, long count);
  // Current position in bytes, or -1 when closed.
  long Tell() const;
  // Length of the file in bytes, or -1 when closed; keeps the position.
  long Length();
  // Flushes buffered writes and forces them to disk; false when that failed.
  bool Flush();
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  const FileSpec& Spec() const { return spec_; }
  std::FILE* Handle() { return file_; }

private:
  bool OpenRegularForReading(const char* path);

  std::FILE* file_ = nullptr;
  FileSpec spec_;
};

// True when path names a regular file, or a symbolic link to one. Readers that open paths by
// other means (the background movie reader) refuse anything else with it, as FileStream does.
bool IsRegularFile(const char* path);

// Combines count bytes (1 to 4) into a signed 32-bit integer; big-endian puts the first byte on top.
int32_t BytesToInt(const unsigned char* bytes, int count, bool bigEndian);
// Reverses the order of count bytes in place.
void ReverseBytes(void* buffer, int count);

// Writes size bytes to the file named by spec without ever losing the old file: the data goes
// to a new file in the target's folder (unnamed where the file system allows), is flushed to
// disk and renamed over the target. A symbolic link is written through to the file it names;
// a target that exists but is no regular file is refused (kErrorNotRegularFile); a replaced file
// keeps its mode, and its owner and group where the system lets us. On any failure the target is
// untouched, nothing is left behind and false comes back with errno telling why.
// Our own temporaries that a killed save left beside the target are removed first.
bool WriteFileSafely(const FileSpec& spec, const void* data, long size);
// The same with the bytes of the regular file from, read as they are written (a movie may be
// larger than memory).
bool CopyFileSafely(const char* from, const FileSpec& to);
// The same without looking for stale temporaries, for writers that save many files into one
// folder and clean it once (RemoveStaleTemporaries). Without replace the file takes its name only
// while the name is free: false with EEXIST when another file is there, or takes it meanwhile.
bool WriteFileInPlaceOf(const FileSpec& spec, const void* data, long size, bool replace = true);
// Removes the temporaries that saves of path (or any file of path's folder named like it, when
// path ends in "/") left when their process was killed; never a file of a process still running.
void RemoveStaleTemporaries(const char* path);

// For files written by other means (movies): resolves path's symbolic links to target, refuses a
// target that is no regular file (false, errno as WriteFileSafely gives), removes the stale
// temporaries beside it and names temp, a new temporary beside target that keeps target's name
// in it (so the kind of movie a name gives stays the same).
bool PrepareFileBeside(const char* path, std::string& target, std::string& temp);
// Moves the finished temp to target in one step; without replace only while target's name is
// free (false with EEXIST when another file took it meanwhile).
bool PlaceFileBeside(const std::string& temp, const std::string& target, bool replace);

// Reasons beyond the system's error numbers that the saves give in errno.
constexpr int kErrorNotRegularFile = 0x10001;
constexpr int kErrorFolderNotWritable = 0x10002;

// The reason for a failed file operation in words, from its errno ("permission denied",
// "the disk is full", ...); points to static text.
const char* FileErrorText(int error);
// The reason a file could not be opened for reading, from errno after the failed open: "not a
// regular file" (readers refuse those unopened), else the system's text; points to static text.
const char* ReadErrorText(const char* path, int error);
