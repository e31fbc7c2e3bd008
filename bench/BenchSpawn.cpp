#include "BenchSpawn.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The processes under pid (its renderer processes), pid itself first.
std::vector<pid_t> ProcessTree(pid_t pid) {
  std::vector<pid_t> tree{pid};
  for (size_t at = 0; at < tree.size(); ++at) {
    const std::string tasks = "/proc/" + std::to_string(tree[at]) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream in(task.path() / "children");
      for (pid_t child = 0; in >> child;)
        tree.push_back(child);
    }
  }
  return tree;
}

namespace {

// A smaps_rollup figure of pid in kB ("Rss:", "Pss:"); 0 when it is gone.
long RollupKilobytes(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string word;
  long value = 0;
  while (in >> word)
    if (word == key && in >> value)
      return value;
  return 0;
}

bool Succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

} // namespace

std::string ToolPath() { return std::string(PV_SOURCE_DIR) + "/build/Chart/Batch/plotvane-cli"; }

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

pid_t StartTool(const std::vector<std::string>& args) { return StartProgram(ToolPath(), args, "/dev/null"); }

bool WaitTool(pid_t child) {
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && Succeeded(status);
}

double RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out) {
  const auto started = std::chrono::steady_clock::now();
  if (!WaitTool(StartProgram(program, args, out)))
    return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

double RunTool(const std::vector<std::string>& args) { return RunProgram(ToolPath(), args, "/dev/null"); }

TreePeak ToolTreePeak(const std::vector<std::string>& args) {
  TreePeak peak;
  const pid_t child = StartTool(args);
  if (child < 0)
    return peak;
  long pss = 0;
  long rss = 0;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    long treePss = 0;
    long treeRss = 0;
    for (pid_t pid : ProcessTree(child)) {
      treePss += RollupKilobytes(pid, "Pss:");
      treeRss += RollupKilobytes(pid, "Rss:");
    }
    pss = std::max(pss, treePss);
    rss = std::max(rss, treeRss);
    usleep(10000);
  }
  if (!Succeeded(status))
    return peak;
  peak.pssMegabytes = static_cast<double>(pss) / 1024.0;
  peak.rssMegabytes = static_cast<double>(rss) / 1024.0;
  return peak;
}
