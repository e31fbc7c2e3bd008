// plotvane-cli frame: arguments, the picture it writes and how it fails.
#include "Chart/Batch/FrameCommand.h"
#include "Chart/Batch/ImageWrite.h"
#include "Chart/Doc/Show.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string Temp(const char* name) { return std::string(PV_BINARY_DIR) + "/frame_test_" + name; }

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the command and returns its status; stderr holds what it printed.
int RunFrame(const std::vector<std::string>& args, std::string& stderrText) {
  testing::internal::CaptureStderr();
  const int status = FrameCommand(args);
  stderrText = testing::internal::GetCapturedStderr();
  return status;
}

std::string SaveDefaultShow(const char* name) {
  CShow show;
  FileSpec spec;
  const std::string path = Temp(name);
  EXPECT_TRUE(spec.SetPath(path.c_str()));
  EXPECT_TRUE(show.SaveShowFile(spec));
  return path;
}

} // namespace

TEST(FrameCommand, ArgumentsAreReadOrRefusedWithTheReason) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    int frame, width, height, rate;
  } cases[] = {
      {{"s.pvn", "--frame", "12", "-o", "o.png"}, true, 12, 0, 0, 0},
      {{"--size", "320x240", "-o", "o.bmp", "s.pvn", "--frame", "0", "--rate", "2500"}, true, 0, 320, 240, 2500},
      {{"s.pvn", "--frame", "1", "--size", "4096X4096", "-o", "o.TGA"}, true, 1, 4096, 4096, 0},
      {{"s.pvn", "-o", "o.png"}, false},
      {{"s.pvn", "--frame", "-1", "-o", "o.png"}, false},
      {{"s.pvn", "--frame", "1x", "-o", "o.png"}, false},
      {{"s.pvn", "--frame", "1"}, false},
      {{"s.pvn", "--frame", "1", "-o", "o.jpg"}, false},
      {{"s.pvn", "--frame", "1", "-o", "o.png", "--size", "4097x10"}, false},
      {{"s.pvn", "--frame", "1", "-o", "o.png", "--size", "0x10"}, false},
      {{"s.pvn", "--frame", "1", "-o", "o.png", "--size", "640"}, false},
      {{"s.pvn", "--frame", "1", "-o", "o.png", "--rate", "3000"}, false},
      {{"s.pvn", "--frame", "1", "-o", "o.png", "--loud"}, false},
      {{"s.pvn", "t.pvn", "--frame", "1", "-o", "o.png"}, false},
      {{"s.pvn", "--frame", "1", "-o"}, false},
  };
  for (const auto& c : cases) {
    FrameRequest request;
    std::string error;
    const bool ok = ParseFrameArgs(c.args, request, error);
    std::string line;
    for (const auto& a : c.args)
      line += a + " ";
    SCOPED_TRACE(line);
    ASSERT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(request.showPath, "s.pvn");
    EXPECT_EQ(request.frame, c.frame);
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.height, c.height);
    EXPECT_EQ(request.rate, c.rate);
  }
}

TEST(FrameCommand, WritesTheFrameAtTheMovieSize) {
  const std::string showPath = SaveDefaultShow("default.pvn");
  const struct {
    std::vector<std::string> extra;
    const char* out;
    uint32_t width, height;
  } cases[] = {
      {{}, "default.bmp", 720, 486},
      {{"--rate", "2500"}, "pal.bmp", 720, 576},
      {{"--size", "320x240", "--rate", "2500"}, "small.bmp", 320, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args = {showPath, "--frame", "0", "-o", Temp(c.out)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::string err;
    ASSERT_EQ(RunFrame(args, err), 0) << err;
    EXPECT_EQ(err, "");
    const std::vector<uint8_t> bmp = ReadAll(Temp(c.out));
    ASSERT_GE(bmp.size(), 54u);
    const auto u32 = [&](size_t at) {
      return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | static_cast<uint32_t>(bmp[at + 3]) << 24;
    };
    EXPECT_EQ(u32(18), c.width);
    EXPECT_EQ(u32(22), c.height);
    // The default chart's blue back wall shows above the first bars, at chart point (-0.6, 0.4).
    const uint32_t row = (c.width * 3 + 3) / 4 * 4;
    const uint8_t* wall = bmp.data() + 54 + static_cast<uint32_t>(c.height * 0.687) * row +
                          static_cast<uint32_t>(c.width * 0.29) * 3;
    EXPECT_GT(wall[0], wall[2] + 60) << "blue over red";
    EXPECT_GT(wall[0], wall[1] + 60) << "blue over green";
    // Black around the chart.
    const uint8_t* corner = bmp.data() + 54 + 2 * row + 2 * 3;
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
  }
}

TEST(FrameCommand, FailuresSayWhyInOneLine) {
  const std::string showPath = SaveDefaultShow("fail.pvn");
  const std::string notShow = Temp("not-a-show.pvn");
  std::ofstream(notShow) << "hello";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* mentions;
  } cases[] = {
      {{Temp("missing.pvn"), "--frame", "0", "-o", Temp("x.png")}, 2, "missing.pvn"},
      {{notShow, "--frame", "0", "-o", Temp("x.png")}, 2, "not-a-show.pvn"},
      {{showPath, "--frame", "0", "-o", "/nonexistent-folder/x.png"}, 2, "/nonexistent-folder/x.png"},
      {{showPath, "--frame", "0", "-o", Temp("x.gif")}, 1, "x.gif"},
      {{showPath, "-o", Temp("x.png")}, 1, "--frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mentions);
    std::string err;
    EXPECT_EQ(RunFrame(c.args, err), c.status);
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}
