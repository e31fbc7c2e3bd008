#include "MovieProbe.h"
#include "Common/Movie/MovieFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace movietest;

namespace {

std::string Bytes(size_t size, int seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) & 0xFF);
  return out;
}

std::string Word(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

} // namespace

// Records, chunks and patches land where they would in one plain stream of bytes, whether the
// patched bytes are still buffered, already written or both.
TEST(MovieFile, WritesWhatAPlainStreamWould) {
  const std::string path = TempPath("plain.bin");
  CMovieFile file;
  ASSERT_TRUE(file.Create(path.c_str()));
  std::string expected;
  auto put = [&](const std::string& bytes) {
    EXPECT_TRUE(file.Put(bytes.data(), bytes.size()));
    expected += bytes;
  };
  auto chunk = [&](uint32_t code, const std::string& bytes) {
    EXPECT_TRUE(file.PutChunk(code, bytes.data(), static_cast<uint32_t>(bytes.size())));
    expected += Word(code) + Word(static_cast<uint32_t>(bytes.size())) + bytes;
    if (bytes.size() & 1)
      expected += '\0';
  };
  auto patch = [&](int64_t at, const std::string& bytes) {
    EXPECT_TRUE(file.PutAt(at, bytes.data(), bytes.size())) << at;
    expected.replace(static_cast<size_t>(at), bytes.size(), bytes);
  };

  put(Bytes(12, 1));
  patch(4, Bytes(4, 2));       // still buffered
  chunk(0x62643030, Bytes(1001, 3)); // odd: a pad byte follows
  patch(4, Bytes(4, 4));       // written with the chunk
  put(Bytes(40, 5));
  patch(static_cast<int64_t>(expected.size()) - 50, Bytes(30, 6)); // half written, half buffered
  put(Bytes(600000, 7));       // larger than the buffer
  chunk(0x63643030, Bytes(0, 8));
  chunk(0x62643030, Bytes(300000, 9));
  put(Bytes(3, 10));
  patch(0, Bytes(8, 11));
  EXPECT_EQ(file.Position(), static_cast<int64_t>(expected.size()));

  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), expected);

  ASSERT_TRUE(file.Create(path.c_str()));
  EXPECT_TRUE(file.Put("abcdef", 6));
  EXPECT_FALSE(file.PutAt(4, "wxyz", 4)) << "past the end";
  EXPECT_FALSE(file.Put("x", 1)) << "a refused call fails every later one";
  EXPECT_FALSE(file.Close());
}

// Room set aside ahead of the frames is given back when the movie is finished.
TEST(MovieFile, ReservedRoomIsGivenBackAtClose) {
  const std::string path = TempPath("reserved.bin");
  CMovieFile file;
  ASSERT_TRUE(file.Create(path.c_str()));
  const std::string frame = Bytes(1 << 20, 1);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(file.PutChunk(0x62643030, frame.data(), static_cast<uint32_t>(frame.size())));
  ASSERT_TRUE(file.Close());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 3 * (8 + (1 << 20)));
  EXPECT_LE(static_cast<int64_t>(info.st_blocks) * 512, info.st_size + (1 << 20))
    << "the file keeps blocks past its end";
}

// The chunk that meets a full disk is the one refused: its call fails, not a later one, and
// nothing afterwards pretends to succeed.
TEST(MovieFile, TheChunkThatDoesNotFitIsTheOneRefused) {
  const std::string path = TempPath("full.bin");
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 10000;
  setrlimit(RLIMIT_FSIZE, &limit);
  CMovieFile file;
  const bool created = file.Create(path.c_str());
  const std::string chunk = Bytes(3000, 1);
  bool results[5] = {};
  for (bool& result : results)
    result = file.PutChunk(0x62643030, chunk.data(), static_cast<uint32_t>(chunk.size()));
  const bool later = file.Put("x", 1);
  const bool closed = file.Close();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_TRUE(created);
  EXPECT_TRUE(results[0] && results[1] && results[2]) << "3 x 3,008 bytes fit in 10,000";
  EXPECT_FALSE(results[3]);
  EXPECT_FALSE(results[4]);
  EXPECT_FALSE(later);
  EXPECT_FALSE(closed);
}

TEST(MovieFile, PlacesThatCannotHoldAMovieAreRefused) {
  CMovieFile file;
  EXPECT_FALSE(file.Create(TempPath("no-such-folder/movie.avi").c_str()));
  EXPECT_FALSE(file.Create(""));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Put("x", 1));
  EXPECT_FALSE(file.Close());

  // A pipe takes bytes but not the headers finished at the end: refused at the first record.
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_TRUE(file.Create(("/proc/self/fd/" + std::to_string(ends[1])).c_str()));
  EXPECT_FALSE(file.Put("RIFF", 4));
  EXPECT_FALSE(file.Close());
  close(ends[0]);
  close(ends[1]);
}
