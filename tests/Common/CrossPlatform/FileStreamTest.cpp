#include "Common/CrossPlatform/FileSpec.h"
#include "SpecialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(PV_BINARY_DIR) / "test-tmp" / (std::string("FileStream.") + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

TEST(FileSpec, PathsAreCutTo255Bytes) {
  FileSpec spec;
  EXPECT_TRUE(spec.IsEmpty());
  EXPECT_TRUE(spec.SetPath("/a/b.pvn"));
  EXPECT_STREQ(spec.name, "/a/b.pvn");
  EXPECT_FALSE(spec.SetPath(std::string(300, 'x').c_str()));
  EXPECT_EQ(std::strlen(spec.name), 255u);
  EXPECT_TRUE(spec.SetPath(nullptr));
  EXPECT_TRUE(spec.IsEmpty());
}

TEST(FileStream, ModesSeekAndClosedStreams) {
  const fs::path dir = TestDir();
  FileSpec spec;
  spec.SetPath((dir / "f.bin").c_str());
  FileStream stream;
  EXPECT_EQ(stream.Read(nullptr, 4), -1);
  EXPECT_EQ(stream.Write("x", 1), -1);
  EXPECT_FALSE(stream.Seek(0, kSeekStart));
  EXPECT_FALSE(stream.Open(spec, kFileRead)) << "reading needs an existing file";
  EXPECT_FALSE(stream.IsOpen());

  ASSERT_TRUE(stream.Open(spec, kFileWrite));
  EXPECT_EQ(stream.Write("abcdef", 6), 6);
  stream.Close();
  ASSERT_TRUE(stream.Open(spec, kFileAppend));
  EXPECT_EQ(stream.Write("gh", 2), 2);
  stream.Close();
  EXPECT_EQ(Slurp(dir / "f.bin"), "abcdefgh");

  ASSERT_TRUE(stream.Open(spec, kFileRead));
  EXPECT_EQ(stream.Length(), 8);
  char buf[8] = {};
  EXPECT_TRUE(stream.Seek(-2, kSeekEnd));
  EXPECT_EQ(stream.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "gh");
  EXPECT_TRUE(stream.Seek(1, kSeekStart));
  EXPECT_TRUE(stream.Seek(2, kSeekCurrent));
  EXPECT_EQ(stream.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 'd');
  EXPECT_FALSE(stream.Seek(0, 7)) << "unknown origin";
  EXPECT_STREQ(stream.Spec().name, spec.name);
  EXPECT_TRUE(stream.Close());
  EXPECT_FALSE(stream.Open(spec, 3)) << "unknown mode";
}

TEST(FileStream, ReadingRefusesWhatIsNoRegularFileWithoutOpeningIt) {
  const fs::path dir = TestDir();
  {
    std::ofstream(dir / "plain.txt") << "text";
  }
  fs::create_symlink(dir / "plain.txt", dir / "link.txt");
  fs::create_directories(dir / "folder");
  specialfiles::WatchedFifo fifo((dir / "pipe.bmp").string());
  specialfiles::BoundSocket socket;
  const struct {
    std::string path;
    bool opens;
  } cases[] = {
      {(dir / "plain.txt").string(), true}, {(dir / "link.txt").string(), true},
      {fifo.Path(), false},                 {"/dev/zero", false},
      {(dir / "folder").string(), false},   {socket.Path(), false},
      {(dir / "missing").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileSpec spec;
    spec.SetPath(c.path.c_str());
    EXPECT_EQ(IsRegularFile(c.path.c_str()), c.opens);
    FileStream stream;
    EXPECT_EQ(stream.Open(spec, kFileRead), c.opens);
    EXPECT_EQ(stream.IsOpen(), c.opens);
    if (c.opens) {
      char text[8] = {};
      EXPECT_EQ(stream.Read(text, 8), 4);
    }
  }
  EXPECT_FALSE(fifo.ReaderOpened());
  // Writing goes where the user points, a device included.
  FileSpec null;
  null.SetPath("/dev/null");
  FileStream out;
  EXPECT_TRUE(out.Open(null, kFileWrite));
}

TEST(ByteOrder, BytesToIntAndReverseBytes) {
  const unsigned char two[] = {0x12, 0x34};
  EXPECT_EQ(BytesToInt(two, 2, true), 0x1234);
  EXPECT_EQ(BytesToInt(two, 2, false), 0x3412);
  const unsigned char four[] = {0xff, 0xff, 0xff, 0xfe};
  EXPECT_EQ(BytesToInt(four, 4, true), -2);
  EXPECT_EQ(BytesToInt(four, 1, false), 0xff) << "fewer than 4 bytes are not sign-extended";
  EXPECT_EQ(BytesToInt(four, 0, true), 0);
  EXPECT_EQ(BytesToInt(four, 5, true), 0);
  unsigned char bytes[] = {1, 2, 3, 4, 5};
  ReverseBytes(bytes, 5);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[4], 1);
  ReverseBytes(bytes, 0);
  EXPECT_EQ(bytes[0], 5);
}

TEST(WriteFileSafely, ReplacesTheFileAndLeavesNoTemporary) {
  const fs::path dir = TestDir();
  FileSpec spec;
  spec.SetPath((dir / "show.pvn").c_str());
  std::ofstream(spec.name) << "old";
  ASSERT_TRUE(WriteFileSafely(spec, "new content", 11));
  EXPECT_EQ(Slurp(spec.name), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
  EXPECT_EQ(fs::status(spec.name).permissions() & fs::perms::others_write, fs::perms::none);
  EXPECT_NE(fs::status(spec.name).permissions() & fs::perms::owner_read, fs::perms::none);

  // A name near the length limit still has room for the temporary beside it.
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  FileSpec longSpec;
  ASSERT_TRUE(longSpec.SetPath(std::string(250, 'n').c_str()));
  EXPECT_TRUE(WriteFileSafely(longSpec, "x", 1));
  fs::current_path(here);
  EXPECT_EQ(Slurp(dir / std::string(250, 'n')), "x");

  FileSpec nowhere;
  nowhere.SetPath((dir / "missing" / "x.pvn").c_str());
  EXPECT_FALSE(WriteFileSafely(nowhere, "x", 1));
  EXPECT_FALSE(WriteFileSafely(FileSpec{}, "x", 1));
}

namespace {
size_t EntriesIn(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
} // namespace

TEST(WriteFileSafely, RefusesWhatIsNoRegularFileAndLeavesItAsItWas) {
  const fs::path dir = TestDir();
  const fs::path fifo = dir / "fifo.pvn";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.pvn");
  std::vector<fs::path> targets = {fifo, dir / "folder.pvn"};
  // A device node as /dev/null is, where we may make one.
  if (mknod((dir / "null.pvn").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.push_back(dir / "null.pvn");
  // Through a link too: the link's file is what counts.
  fs::create_symlink(fifo, dir / "link-to-fifo.pvn");
  targets.push_back(dir / "link-to-fifo.pvn");
  for (const fs::path& target : targets) {
    const fs::file_type before = fs::symlink_status(target).type();
    FileSpec spec;
    spec.SetPath(target.c_str());
    errno = 0;
    EXPECT_FALSE(WriteFileSafely(spec, "x", 1)) << target;
    EXPECT_EQ(errno, fs::is_directory(target) ? EISDIR : kErrorNotRegularFile) << target;
    EXPECT_EQ(fs::symlink_status(target).type(), before) << target;
  }
  EXPECT_EQ(EntriesIn(dir), targets.size());
  EXPECT_NE(std::string(FileErrorText(kErrorNotRegularFile)).find("not a regular file"), std::string::npos);
}

TEST(WriteFileSafely, WritesThroughSymbolicLinksAndKeepsTheMode) {
  const fs::path dir = TestDir();
  fs::create_directory(dir / "real");
  const fs::path real = dir / "real" / "show.pvn";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/show.pvn", dir / "relative.pvn");
  fs::create_symlink(dir / "relative.pvn", dir / "chain.pvn");
  // A link made before its file: the save makes the file the link names.
  fs::create_symlink("real/later.pvn", dir / "dangling.pvn");
  struct Case {
    fs::path link;
    fs::path file;
  } cases[] = {{dir / "relative.pvn", real}, {dir / "chain.pvn", real}, {dir / "dangling.pvn", dir / "real/later.pvn"}};
  for (const Case& c : cases) {
    FileSpec spec;
    spec.SetPath(c.link.c_str());
    const std::string content = "new through " + c.link.filename().string();
    ASSERT_TRUE(WriteFileSafely(spec, content.data(), static_cast<long>(content.size()))) << c.link;
    EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
    EXPECT_EQ(Slurp(c.file), content) << c.link;
  }
  // The 0600 show stays 0600 after every save.
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(EntriesIn(dir / "real"), 2u);
  EXPECT_EQ(EntriesIn(dir), 4u);

  // A loop of links is an error, not a hang.
  fs::create_symlink("loop-b.pvn", dir / "loop-a.pvn");
  fs::create_symlink("loop-a.pvn", dir / "loop-b.pvn");
  FileSpec loop;
  loop.SetPath((dir / "loop-a.pvn").c_str());
  errno = 0;
  EXPECT_FALSE(WriteFileSafely(loop, "x", 1));
  EXPECT_EQ(errno, ELOOP);
}

TEST(WriteFileSafely, AKilledSaveLeavesNothingTheNextSaveDoesNotRemove) {
  const fs::path dir = TestDir();
  FileSpec spec;
  spec.SetPath((dir / "show.pvn").c_str());
  ASSERT_TRUE(WriteFileSafely(spec, "first", 5));
  // Saves killed at random points: each may at most leave one of our temporaries.
  const std::string big(1 << 20, 'b');
  for (int attempt = 0; attempt < 20; ++attempt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;)
        WriteFileInPlaceOf(spec, big.data(), static_cast<long>(big.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + attempt));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  // A temporary of a process still running, and files that only look like ours, stay.
  const std::string mine = ".show.pvn.pvtmp-" + std::to_string(getpid()) + "-1";
  for (const char* name : {".show.pvn.XXXXXX", ".show.pvn.pvtmp-x", "other.pvtmp-1-2"})
    std::ofstream(dir / name) << "not ours";
  std::ofstream(dir / mine) << "being written";
  // One of a process that has ended goes, as any the killed saves left.
  const pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  waitpid(gone, nullptr, 0);
  std::ofstream(dir / (".show.pvn.pvtmp-" + std::to_string(gone) + "-7")) << "stale";
  ASSERT_TRUE(WriteFileSafely(spec, "last", 4));
  EXPECT_EQ(Slurp(spec.name), "last");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir))
    left.push_back(entry.path().filename().string());
  std::vector<std::string> kept = {".show.pvn.XXXXXX", ".show.pvn.pvtmp-x", mine, "other.pvtmp-1-2", "show.pvn"};
  std::sort(left.begin(), left.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
}

TEST(WriteFileSafely, SaysWhenTheFolderAloneIsNotWritable) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes into any folder";
  const fs::path dir = TestDir();
  fs::create_directory(dir / "locked");
  const fs::path file = dir / "locked" / "show.pvn";
  std::ofstream(file) << "old";
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  FileSpec spec;
  spec.SetPath(file.c_str());
  errno = 0;
  EXPECT_FALSE(WriteFileSafely(spec, "x", 1));
  EXPECT_EQ(errno, kErrorFolderNotWritable);
  EXPECT_NE(std::string(FileErrorText(errno)).find("folder is not writable"), std::string::npos);
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(Slurp(file), "old");
}
