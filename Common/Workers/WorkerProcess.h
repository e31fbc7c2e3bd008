// The running program started again as a helper process of its own (a movie renderer, say),
// with a socket to talk to it and a block of shared memory for what it hands back.
//
// Only a program whose main asks first thing whether it was started as a helper may be started
// so (EnableWorkerProcesses records that it did); every other program (a test binary, a
// benchmark) keeps its work on threads. The helper is /proc/self/exe, started without a shell
// or a PATH search, with the hidden first argument kWorkerArgument and the parent's process id
// after it. It gets the channel as descriptor kWorkerChannelFd and the shared block as
// kWorkerMemoryFd; every other descriptor of the parent is closed in it, its standard input and
// output are /dev/null, and it inherits standard error (where sanitizers report).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

constexpr const char* kWorkerArgument = "--render-worker";
constexpr int kWorkerChannelFd = 3;
constexpr int kWorkerMemoryFd = 4;

// Called by a main that answers kWorkerArgument, before anything else starts: from now on this
// program may start itself as a helper. False (and nothing recorded) when /proc/self/exe cannot
// be read.
bool EnableWorkerProcesses();
// Whether helpers may be started; tests switch them off to compare with the threads.
bool WorkerProcessesEnabled();
void SetWorkerProcessesEnabled(bool enabled);
// Tests only: the program started instead of this one ("" this one), to see a helper fail.
void SetWorkerProgramForTests(const std::string& path);
// Tests only: the next allowed helper starts succeed, every later one fails as a spawn does when
// the system has no memory or process to give; below 0, no limit.
void SetWorkerStartsLeftForTests(int allowed);

// In the helper, first thing: dies with the parent (SIGKILL once the thread that started it
// ends) and leaves Ctrl+C to the parent, which ends its helpers itself. False when the parent
// named on the command line is gone already.
bool BecomeWorkerProcess(const char* parentPid);

// One message each way: a kind, a value and a payload of length bytes. The helper is always
// this same executable, so records of one build go over as plain bytes.
struct WorkerMessage {
  uint32_t kind = 0;
  int32_t value = 0;
  std::vector<unsigned char> payload;
};
bool SendWorkerMessage(int fd, uint32_t kind, int32_t value, const void* payload = nullptr, size_t length = 0);
// False at the end of the channel (the other side closed it or died) or on a broken message.
bool ReceiveWorkerMessage(int fd, WorkerMessage& message, size_t mostBytes);

// A block of memory both processes map: memfd_create'd by the parent, passed to the helper.
class CSharedBlock {
public:
  CSharedBlock() = default;
  ~CSharedBlock();
  CSharedBlock(const CSharedBlock&) = delete;
  CSharedBlock& operator=(const CSharedBlock&) = delete;

  // A fresh block of bytes bytes (close-on-exec); false when it cannot be made.
  bool Create(size_t bytes);
  // Maps the block the helper was given (kWorkerMemoryFd) of bytes bytes.
  bool Attach(int fd, size_t bytes);
  unsigned char* Data() const { return data_; }
  size_t Size() const { return size_; }
  int Fd() const { return fd_; }

private:
  int fd_ = -1;
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// One helper process: started, talked to over the channel, ended and reaped by the destructor.
class CWorkerProcess {
public:
  CWorkerProcess() = default;
  // Closes the channel (the helper ends at its end) and waits for the helper; one that does not
  // end within a few seconds is killed. No zombie is left.
  ~CWorkerProcess();
  CWorkerProcess(const CWorkerProcess&) = delete;
  CWorkerProcess& operator=(const CWorkerProcess&) = delete;

  // Starts the helper with memory as its shared block and environment additions extraEnv
  // ("NAME=value", each kept out when NAME is already set). False when it cannot be started.
  bool Start(const CSharedBlock& memory, const std::vector<std::string>& extraEnv);
  int Channel() const { return channel_; }
  pid_t Pid() const { return pid_; }
  // What the destructor does, now: true when the helper ended by itself with status 0.
  bool Stop();
  // Ends the helper at once (SIGKILL works on a stopped one too); any thread may call it while
  // the helper runs. Stop still reaps it.
  void Kill();
  // How the helper ended, once Stop reaped it: "exited with status 3", "killed by signal 9";
  // "" before.
  std::string EndText() const;

private:
  int channel_ = -1;
  std::atomic<pid_t> pid_{-1};
  std::mutex killLock_; // Kill against the reaping in Stop
  int status_ = 0;
  bool reaped_ = false;
};
