// The AVI writer's file: a write-only descriptor that keeps the small records (headers, chunk
// headers, indexes) in a buffer of its own and sends each frame straight from the caller's
// pixels, together with whatever is buffered, in one writev: a frame is copied once, into the
// system's cache. Room is reserved ahead of the writing (where the file system can), so the
// system does not have to find blocks for every page of a full-frame movie as it arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CMovieFile {
public:
  CMovieFile() = default;
  ~CMovieFile() { Close(); }
  CMovieFile(const CMovieFile&) = delete;
  CMovieFile& operator=(const CMovieFile&) = delete;

  // Creates or empties the file (permissions as any new file). False when it cannot be opened;
  // a target that cannot seek (a pipe) opens but refuses the first Put.
  bool Create(const char* path);
  bool IsOpen() const { return fd_ >= 0; }

  // Append at the end. False once anything has failed: a failed write is never retried, and
  // every later call fails too, so the first fault is the one reported.
  bool Put(const void* data, size_t size);
  // A chunk: its code and size, size bytes from data (not copied, sent as they lie) and the pad
  // byte an odd size needs. Written out before it returns, so a refusal belongs to this chunk.
  bool PutChunk(uint32_t code, const void* data, uint32_t size);
  // Overwrites bytes already put, at offset from the start of the file; the end stays where it is.
  bool PutAt(int64_t offset, const void* data, size_t size);
  // The end of the file: where the next Put lands.
  int64_t Position() const { return position_; }
  bool Failed() const { return failed_; }
  // The errno of the write that failed, 0 when none did or the cause was not the system.
  int Error() const { return error_; }

  // Writes what is buffered, gives back reserved room past the end and closes. False if
  // anything written since Create failed (or the close itself did). Closed afterwards either way.
  bool Close();

private:
  bool Flush();
  bool WriteAll(struct iovec* parts, int count);
  void ReserveFor(int64_t end);

  int fd_ = -1;
  int64_t position_ = 0; // bytes put, buffered ones included
  int64_t reserved_ = 0; // room the file system set aside, from the start of the file
  bool canReserve_ = true;
  bool failed_ = false;
  int error_ = 0;
  std::vector<uint8_t> buffer_; // put but not yet written, ending at position_
};
