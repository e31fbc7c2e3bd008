// The processes this test process started that are still there (zombies included).
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <set>
#include <string>

inline std::set<pid_t> ChildProcesses() {
  std::set<pid_t> children;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks)
    return children;
  while (const dirent* task = readdir(tasks)) {
    std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/children");
    for (pid_t pid = 0; in >> pid;)
      children.insert(pid);
  }
  closedir(tasks);
  return children;
}
