// plotvane-cli: the batch tool. One subcommand a file (Cmd*.cpp); each is one row of the table
// in Commands.cpp. Commands take their arguments after the subcommand name and write to the
// streams they are given, so tests can run them in-process.
//
// Exit status: 0 success, 1 a usage error (unknown option, malformed value), 2 bad input (a
// file missing, unreadable or not a show, a write that failed). Every failure prints one line
// on stderr naming the file or option and the reason, and writes no file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

using BatchArgs = std::vector<std::string>;

struct BatchCommand {
  const char* name;
  const char* usage;   // the arguments, as the help text shows them
  const char* summary; // one line
  int (*run)(const BatchArgs& args, std::ostream& out, std::ostream& err);
  // What COMMAND --help and the manual page add: paragraphs as Manual.h describes them.
  const char* details = nullptr;
};

// The table of subcommands, ending with a row whose name is null.
extern const BatchCommand kBatchCommands[];

// Runs plotvane-cli with argv as main receives it. Loads the settings file first.
int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

int RunNew(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunInfo(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunEval(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunApply(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunImport(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunFrame(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunRender(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunCodecs(const BatchArgs& args, std::ostream& out, std::ostream& err);
int RunPlay(const BatchArgs& args, std::ostream& out, std::ostream& err);
