// plotvane-cli frame: the picture it writes, its sizes and how it fails.
#include "BatchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using Result = BatchResult;

class FrameCommand : public BatchFolderTest {
protected:
  std::vector<uint8_t> Read(const std::string& name) const {
    const std::string bytes = ReadBytes(name);
    return {bytes.begin(), bytes.end()};
  }
  std::string Sample() const { return std::string(PV_SOURCE_DIR) + "/examples/sample.pvn"; }
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TEST_F(FrameCommand, WritesTheFrameAtTheMovieSize) {
  const struct {
    std::vector<std::string> extra;
    const char* prefs; // settings file text, or null
    uint32_t width, height;
  } cases[] = {
      {{}, nullptr, 720, 486},
      {{"--rate", "2500"}, nullptr, 720, 576},
      {{}, "[Plotvane]\r\nFrameRate=2500\r\n", 720, 576},
      {{"--rate", "2997"}, "[Plotvane]\r\nFrameRate=2500\r\n", 720, 486},
      {{"--size", "320x240", "--rate", "2500"}, nullptr, 320, 240},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string out = "frame" + std::to_string(i++) + ".bmp";
    SCOPED_TRACE(out);
    fs::remove(dir / "config" / "Plotvane.ini");
    if (c.prefs)
      std::ofstream(dir / "config" / "Plotvane.ini", std::ios::binary) << c.prefs;
    std::vector<std::string> args = {"frame", Sample(), "--frame", "0", "-o", File(out)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    const std::vector<uint8_t> bmp = Read(out);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(U32(bmp, 18), c.width);
    EXPECT_EQ(U32(bmp, 22), c.height);
    ASSERT_EQ(bmp.size(), 54u + (c.width * 3 + 3) / 4 * 4 * c.height);
    // Black around the chart, the chart's colours in the middle.
    const uint32_t row = (c.width * 3 + 3) / 4 * 4;
    const uint8_t* corner = bmp.data() + 54 + 2 * row + 2 * 3;
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    const uint8_t* centre = bmp.data() + 54 + c.height / 2 * row + c.width / 2 * 3;
    EXPECT_GT(centre[0] + centre[1] + centre[2], 100);
  }
}

TEST_F(FrameCommand, EveryFormatHoldsTheSamePicture) {
  for (const char* name : {"f.png", "f.bmp", "f.tga"})
    ASSERT_EQ(Run({"frame", Sample(), "--frame", "0", "--size", "64x48", "-o", File(name)}).status, 0) << name;
  const std::vector<uint8_t> png = Read("f.png");
  const std::vector<uint8_t> bmp = Read("f.bmp");
  const std::vector<uint8_t> tga = Read("f.tga");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8));
  ASSERT_EQ(tga.size(), 18u + 64 * 3 * 48);
  ASSERT_EQ(bmp.size(), 54u + 64 * 3 * 48);
  EXPECT_EQ(0, std::memcmp(bmp.data() + 54, tga.data() + 18, 64 * 3 * 48));
}

TEST_F(FrameCommand, AlphaKeepsTheCoverageAndTheAspectReshapesThePicture) {
  // Straight colour with alpha: over black it is the ordinary frame.
  ASSERT_EQ(Run({"frame", Sample(), "--frame", "0", "--size", "64x48", "-o", File("plain.tga")}).status, 0);
  ASSERT_EQ(Run({"frame", Sample(), "--frame", "0", "--size", "64x48", "--alpha", "-o", File("alpha.tga")}).status, 0);
  const std::vector<uint8_t> plain = Read("plain.tga");
  const std::vector<uint8_t> alpha = Read("alpha.tga");
  ASSERT_EQ(alpha.size(), 18u + 64 * 4 * 48);
  EXPECT_EQ(alpha[16], 32);
  EXPECT_EQ(alpha[17], 8) << "eight alpha bits";
  int worst = 0;
  for (int i = 0; i < 64 * 48; ++i)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(alpha[18 + 4 * i + c] * alpha[18 + 4 * i + 3] / 255 - plain[18 + 3 * i + c]));
  EXPECT_LE(worst, 2);
  EXPECT_EQ(alpha[18 + 3], 0) << "the bottom left corner is transparent";
  EXPECT_EQ(alpha[18 + 4 * (24 * 64 + 32) + 3], 255) << "the middle of the chart is opaque";

  // Drawn for 16:9 the same frame is another picture; 4:3 is the settings' default.
  ASSERT_EQ(Run({"frame", Sample(), "--frame", "0", "--size", "64x48", "--aspect", "4:3", "-o", File("a.tga")}).status, 0);
  ASSERT_EQ(Run({"frame", Sample(), "--frame", "0", "--size", "64x48", "--aspect", "16:9", "-o", File("w.tga")}).status, 0);
  EXPECT_TRUE(Read("a.tga") == plain);
  EXPECT_FALSE(Read("w.tga") == plain);
}

TEST_F(FrameCommand, FailuresSayWhyInOneLine) {
  const std::string notShow = File("not-a-show.pvn");
  std::ofstream(notShow) << "hello";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* mentions;
  } cases[] = {
      {{"frame", File("missing.pvn"), "--frame", "0", "-o", File("x.png")}, 2, "missing.pvn"},
      {{"frame", notShow, "--frame", "0", "-o", File("x.png")}, 2, "not-a-show.pvn"},
      {{"frame", Sample(), "--frame", "0", "-o", "/nonexistent-folder/x.png"}, 2, "/nonexistent-folder/x.png"},
      {{"frame", Sample(), "--frame", "0", "-o", File("x.gif")}, 1, "x.gif"},
      {{"frame", Sample(), "-o", File("x.png")}, 1, "--frame"},
      {{"frame", Sample(), "--frame", "0"}, 1, "-o"},
      {{"frame", Sample(), "--frame", "-3", "-o", File("x.png")}, 1, "--frame"},
      {{"frame", Sample(), "--frame", "1x", "-o", File("x.png")}, 1, "--frame"},
      {{"frame", Sample(), "--frame", "0", "--size", "4097x10", "-o", File("x.png")}, 1, "--size"},
      {{"frame", Sample(), "--frame", "0", "--size", "0x10", "-o", File("x.png")}, 1, "--size"},
      {{"frame", Sample(), "--frame", "0", "--size", "640", "-o", File("x.png")}, 1, "--size"},
      {{"frame", Sample(), "--frame", "0", "--rate", "3000", "-o", File("x.png")}, 1, "--rate"},
      {{"frame", Sample(), "--frame", "0", "--loud", "-o", File("x.png")}, 1, "--loud"},
      {{"frame", Sample(), Sample(), "--frame", "0", "-o", File("x.png")}, 1, "frame"},
      {{"frame", Sample(), "--frame", "0", "--alpha", "-o", File("x.bmp")}, 1, "holds alpha"},
      {{"frame", Sample(), "--frame", "0", "--aspect", "2:1", "-o", File("x.png")}, 1, "not 4:3 or 16:9"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args)
      line += a + " ";
    SCOPED_TRACE(line);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  EXPECT_FALSE(fs::exists(dir / "x.gif"));
}

TEST_F(FrameCommand, WithoutOpenGLItNamesWhatToInstall) {
  // No EGL vendor library to be found: the tool's own process cannot start OpenGL.
  const std::string tool = std::string(PV_BINARY_DIR) + "/Chart/Batch/plotvane-cli";
  ASSERT_TRUE(fs::exists(tool));
  const std::string command = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json '" + tool + "' frame '" + Sample() +
                              "' --frame 0 -o '" + File("x.png") + "' 2> '" + File("err.txt") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::vector<uint8_t> err = Read("err.txt");
  const std::string text(err.begin(), err.end());
  EXPECT_NE(text.find("no OpenGL"), std::string::npos) << text;
  EXPECT_NE(text.find("libegl-mesa0 libgl1-mesa-dri"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}
