#include "Common/CrossPlatform/FileSpec.h"
#include "SpecialFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
