// plotvane-cli run from a benchmark as a farm task or a user would run it: spawned (posix_spawn,
// so the child does not start as a copy of the benchmark's own memory), its standard output
// thrown away, timed or watched for the peak memory of its process tree.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// This build's plotvane-cli.
std::string ToolPath();

// Starts program (a path, or a name looked up on PATH) with args, its standard output into the
// file out (made or emptied); -1 when it could not be started.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out);
// Starts plotvane-cli with args, its standard output thrown away; -1 when it could not be started.
pid_t StartTool(const std::vector<std::string>& args);
// Waits for a child started here; true when it exited with 0.
bool WaitTool(pid_t child);

// Seconds for plotvane-cli with args, from its start to its exit; negative when it failed.
double RunTool(const std::vector<std::string>& args);
// The same for program, its standard output into out.
double RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out);

// The processes under pid (its renderer processes), pid itself first.
std::vector<pid_t> ProcessTree(pid_t pid);

struct TreePeak {
  double pssMegabytes = -1; // the tree's proportional set size: shared pages split between them
  double rssMegabytes = -1; // each process's resident memory added up
};
// The peak memory of plotvane-cli with args, its renderer processes included: the tree is
// sampled every 10 ms. Both figures stay negative when the run failed.
TreePeak ToolTreePeak(const std::vector<std::string>& args);
