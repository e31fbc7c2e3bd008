// plotvane-cli as a test runs it: the command in-process, its output captured, inside a folder
// of the test's own with a settings file of its own.
#pragma once

#include "Chart/Batch/Commands.h"
#include "Common/CrossPlatform/Prefs.h"
#include "Common/Utilities/Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

struct BatchResult {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs plotvane-cli with args (without the program name).
inline BatchResult RunBatchCommand(std::vector<std::string> args) {
  args.insert(args.begin(), "plotvane-cli");
  std::vector<const char*> argv;
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = RunBatch(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

// Two show files' bytes alike apart from the show id (bytes 2 and 3), which every save draws
// anew; else the first offset where they differ.
inline ::testing::AssertionResult SameShowButId(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && i != 2 && i != 3)
      return ::testing::AssertionFailure() << "they differ first at byte " << i;
  return ::testing::AssertionSuccess();
}

// Each test gets test-tmp/<suite>.<test> under the build folder, emptied before and removed
// after, with XDG_CONFIG_HOME pointing at its "config" folder and the NTSC rate.
class BatchFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::path(PV_BINARY_DIR) / "test-tmp" /
          (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    gFrameRate = 2997;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    unsetenv("XDG_CONFIG_HOME");
    ClearPrefs();
    gFrameRate = 2997;
  }
  static BatchResult Run(std::vector<std::string> args) { return RunBatchCommand(std::move(args)); }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  // The file's bytes, empty when it cannot be read.
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir;
};
