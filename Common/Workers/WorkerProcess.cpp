#include "WorkerProcess.h"
#include "ThreadStart.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::mutex gProgramLock;
std::string gProgram;         // this executable, as /proc/self/exe named it at start-up
dev_t gProgramDevice = 0;     // and its file, so a rebuilt or replaced program is never started
ino_t gProgramInode = 0;
std::string gProgramForTests; // started instead, when set
std::atomic<bool> gEnabled{false};
CStartLimit gHelperStarts; // tests' limit on helper starts

#pragma pack(push, 1)
struct MessageHeader {
  uint32_t kind;
  int32_t value;
  uint64_t length;
};
#pragma pack(pop)

bool WriteAll(int fd, const void* data, size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (length > 0) {
    // MSG_NOSIGNAL: a helper that died makes the send fail instead of killing us with SIGPIPE.
    const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      return false;
    bytes += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t length) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (length > 0) {
    const ssize_t got = recv(fd, bytes, length, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    bytes += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

// A descriptor of at least 5 (past the two the helper gets), still close-on-exec, so that
// dup2 onto 3 and 4 never meets itself and the closefrom below takes the originals away.
int AboveHelperFds(int fd) {
  if (fd > kWorkerMemoryFd)
    return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kWorkerMemoryFd + 1);
  close(fd);
  return moved;
}

bool SameFile(const std::string& path, dev_t device, ino_t inode) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

} // namespace

bool EnableWorkerProcesses() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  struct stat info {};
  if (length <= 0 || stat("/proc/self/exe", &info) != 0)
    return false;
  path[length] = 0;
  std::lock_guard<std::mutex> lock(gProgramLock);
  gProgram = path;
  gProgramDevice = info.st_dev;
  gProgramInode = info.st_ino;
  gEnabled = true;
  return true;
}

bool WorkerProcessesEnabled() {
  std::lock_guard<std::mutex> lock(gProgramLock);
  return gEnabled && !gProgram.empty();
}

void SetWorkerProcessesEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(gProgramLock);
  gEnabled = enabled;
}

void SetWorkerProgramForTests(const std::string& path) {
  std::lock_guard<std::mutex> lock(gProgramLock);
  gProgramForTests = path;
}

void SetWorkerStartsLeftForTests(int allowed) { gHelperStarts.Set(allowed); }

bool BecomeWorkerProcess(const char* parentPid) {
  // The parent ends its helpers when the movie ends; should it crash or be killed first, the
  // kernel ends this one. Checked after the request: the parent may have gone before it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  char* end = nullptr;
  const long parent = parentPid ? std::strtol(parentPid, &end, 10) : 0;
  if (parent <= 1 || !end || *end || getppid() != static_cast<pid_t>(parent))
    return false;
  // Ctrl+C reaches the whole process group; the parent finishes its movie and then closes the
  // channel, which ends this helper quietly.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  return true;
}

bool SendWorkerMessage(int fd, uint32_t kind, int32_t value, const void* payload, size_t length) {
  const MessageHeader header{kind, value, length};
  return WriteAll(fd, &header, sizeof header) && (length == 0 || WriteAll(fd, payload, length));
}

bool ReceiveWorkerMessage(int fd, WorkerMessage& message, size_t mostBytes) {
  MessageHeader header{};
  if (!ReadAll(fd, &header, sizeof header) || header.length > mostBytes)
    return false;
  message.kind = header.kind;
  message.value = header.value;
  message.payload.resize(static_cast<size_t>(header.length));
  return header.length == 0 || ReadAll(fd, message.payload.data(), message.payload.size());
}

CSharedBlock::~CSharedBlock() {
  if (data_)
    munmap(data_, size_);
  if (fd_ >= 0)
    close(fd_);
}

bool CSharedBlock::Create(size_t bytes) {
  fd_ = memfd_create("plotvane-frame", MFD_CLOEXEC);
  if (fd_ < 0 || bytes == 0 || ftruncate(fd_, static_cast<off_t>(bytes)) != 0)
    return false;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED)
    return false;
  data_ = static_cast<unsigned char*>(mapped);
  size_ = bytes;
  return true;
}

bool CSharedBlock::Attach(int fd, size_t bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || bytes == 0 || static_cast<size_t>(info.st_size) < bytes)
    return false;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED)
    return false;
  fd_ = fd;
  data_ = static_cast<unsigned char*>(mapped);
  size_ = bytes;
  return true;
}

CWorkerProcess::~CWorkerProcess() { Stop(); }

bool CWorkerProcess::Start(const CSharedBlock& memory, const std::vector<std::string>& extraEnv) {
  std::string program;
  {
    std::lock_guard<std::mutex> lock(gProgramLock);
    if (!gEnabled || gProgram.empty())
      return false;
    program = gProgramForTests.empty() ? gProgram : gProgramForTests;
    // The helper reads our records as plain bytes: only this very build may be started.
    if (gProgramForTests.empty() && !SameFile(program, gProgramDevice, gProgramInode))
      return false;
  }
  if (memory.Fd() < 0)
    return false;
  if (!gHelperStarts.Take()) {
    errno = EAGAIN;
    return false;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return false;
  const int ours = ends[0];
  const int theirs = AboveHelperFds(ends[1]);
  const int block = fcntl(memory.Fd(), F_DUPFD_CLOEXEC, kWorkerMemoryFd + 1);
  if (theirs < 0 || block < 0) {
    close(ours);
    if (theirs >= 0)
      close(theirs);
    if (block >= 0)
      close(block);
    return false;
  }

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    env.emplace_back(*e);
  for (const std::string& extra : extraEnv) {
    const std::string name = extra.substr(0, extra.find('=') + 1);
    bool set = false;
    for (const std::string& e : env)
      set = set || e.compare(0, name.size(), name) == 0;
    if (!set)
      env.push_back(extra);
  }
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string argument = kWorkerArgument;
  std::string parent = std::to_string(getpid());
  char* argv[] = {program.data(), argument.data(), parent.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, theirs, kWorkerChannelFd);
  posix_spawn_file_actions_adddup2(&actions, block, kWorkerMemoryFd);
  // Whatever else is open here (the movie being written, a renderer's device) stays ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, kWorkerMemoryFd + 1);
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
    sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(theirs);
  close(block);
  if (failed != 0) {
    close(ours);
    return false;
  }
  channel_ = ours;
  pid_ = pid;
  return true;
}

bool CWorkerProcess::Stop() {
  if (channel_ >= 0) {
    close(channel_);
    channel_ = -1;
  }
  const pid_t pid = pid_;
  if (pid <= 0)
    return true;
  // The helper ends when it reads the end of the channel; one stuck in a frame is killed. The
  // wait is long enough for a leak checker's report at its exit. Kill never signals a process
  // id once reaped here, which the system may have given to another process.
  // A stopped helper could not read the end of its channel.
  kill(pid, SIGCONT);
  int status = 0;
  const auto reap = [&](int flags) {
    const std::lock_guard<std::mutex> lock(killLock_);
    const pid_t reaped = waitpid(pid, &status, flags);
    if (reaped > 0)
      pid_ = -1;
    return reaped;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t reaped = 0;
  while ((reaped = reap(WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (reaped == 0) {
    kill(pid, SIGKILL);
    while ((reaped = reap(0)) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  status_ = status;
  reaped_ = reaped > 0;
  return reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CWorkerProcess::Kill() {
  // Until Stop reaps it the process id stays the helper's, a zombie's at worst.
  const std::lock_guard<std::mutex> lock(killLock_);
  if (const pid_t pid = pid_; pid > 0)
    kill(pid, SIGKILL);
}

std::string CWorkerProcess::EndText() const {
  if (!reaped_)
    return {};
  if (WIFSIGNALED(status_))
    return "killed by signal " + std::to_string(WTERMSIG(status_));
  return "exited with status " + std::to_string(WEXITSTATUS(status_));
}
