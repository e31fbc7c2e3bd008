#include "Common/CrossPlatform/Prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class Prefs : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(PV_BINARY_DIR) / "test-tmp" / (std::string("Prefs.") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    SetPrefsApplicationName("Plotvane");
    ClearPrefs();
  }
  void TearDown() override {
    fs::remove_all(dir);
    unsetenv("XDG_CONFIG_HOME");
    ClearPrefs();
  }
  void WriteFile(const std::string& bytes) { std::ofstream(dir / "Plotvane.ini", std::ios::binary) << bytes; }
  std::string ReadFile() {
    std::ifstream in(dir / "Plotvane.ini", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Read(const char* key, const char* fallback = "none", int capacity = 255) {
    char out[600];
    ReadPrefString(key, fallback, out, capacity);
    return out;
  }
  fs::path dir;
};

} // namespace

TEST_F(Prefs, FileLivesInTheConfigFolder) {
  EXPECT_EQ(PrefsFilePath(), (dir / "Plotvane.ini").string());
  setenv("XDG_CONFIG_HOME", "", 1);
  const char* home = std::getenv("HOME");
  EXPECT_EQ(PrefsFilePath(), std::string(home ? home : ".") + "/.config/Plotvane.ini");
}

TEST_F(Prefs, NoFileGivesDefaultsAndTheHeaderLine) {
  LoadPrefs();
  EXPECT_EQ(ReadPrefInt("FrameRate", 2997), 2997);
  EXPECT_EQ(Read("InitialFolder", ""), "");
  WritePrefInt("FrameRate", 2500);
  EXPECT_STREQ(PrefsText(), "[Plotvane]\r\nFrameRate=2500\r\n");
  ASSERT_TRUE(SavePrefs());
  EXPECT_EQ(ReadFile(), "[Plotvane]\r\nFrameRate=2500\r\n");
  ASSERT_TRUE(SavePrefs()); // the second save at the end of a run writes the same file
  EXPECT_EQ(ReadFile(), "[Plotvane]\r\nFrameRate=2500\r\n");
}

TEST_F(Prefs, SaveMakesAMissingConfigFolder) {
  setenv("XDG_CONFIG_HOME", (dir / "fresh").c_str(), 1);
  LoadPrefs();
  WritePrefInt("DrawFast", 1);
  ASSERT_TRUE(SavePrefs());
  EXPECT_TRUE(fs::exists(dir / "fresh" / "Plotvane.ini"));
}

TEST_F(Prefs, ForeignFileIsDiscarded) {
  WriteFile("[Other]\r\nFrameRate=2500\r\n");
  LoadPrefs();
  EXPECT_STREQ(PrefsText(), "[Plotvane]\r\n");
  EXPECT_EQ(ReadPrefInt("FrameRate", 2997), 2997);
}

TEST_F(Prefs, LongFileKeepsItsFirst1023Characters) {
  std::string big = "[Plotvane]\r\n";
  while (big.size() < 2000)
    big += "Key" + std::to_string(big.size()) + "=x\r\n";
  WriteFile(big);
  LoadPrefs();
  EXPECT_EQ(std::strlen(PrefsText()), 1023u);
  EXPECT_EQ(std::string(PrefsText()), big.substr(0, 1023));
}

TEST_F(Prefs, ReadsAndWritesValues) {
  WriteFile("[Plotvane]\r\nMovieWid=720\r\nEmpty=\r\nJunk=12abc\r\nNeg= -5\r\nLast=9");
  LoadPrefs();
  EXPECT_EQ(ReadPrefInt("MovieWid", 0), 720);
  EXPECT_EQ(ReadPrefInt("Empty", 2), 0) << "present but empty is 0, not the default";
  EXPECT_EQ(Read("Empty"), "");
  EXPECT_EQ(ReadPrefInt("Junk", 0), 12);
  EXPECT_EQ(ReadPrefInt("Neg", 0), -5);
  EXPECT_EQ(ReadPrefInt("Last", 4), 4) << "a line without CR reads as absent";
  WritePrefString("Last", "10");
  EXPECT_EQ(ReadPrefInt("Last", 4), 4) << "and ignores writes";
  EXPECT_EQ(Read("MovieWid", "", 2), "72") << "cut to the capacity";

  WritePrefInt("MovieWid", 1024);
  EXPECT_EQ(ReadPrefInt("MovieWid", 0), 1024);
  const std::string text = PrefsText();
  EXPECT_EQ(text.find("MovieWid=1024\r\nEmpty="), 12u) << "replaced in place, one line";

  WritePrefString("Title", "two\r\nwords");
  EXPECT_EQ(Read("Title"), "twowords");
  WritePrefInt("Offset", -5);
  EXPECT_EQ(ReadPrefInt("Offset", 0), -5);
  WritePrefString("Long", std::string(600, 'v').c_str());
  EXPECT_EQ(Read("Long", "", 599).size(), 512u);

  char buffer[256] = "fallback";
  ReadPrefString("Absent", buffer, buffer, 255); // the default may be the output buffer
  EXPECT_STREQ(buffer, "fallback");
}

TEST_F(Prefs, TextNeverGrowsPast1023Characters) {
  LoadPrefs();
  // Fill to exactly 1000 characters.
  const size_t header = std::strlen(PrefsText());
  WritePrefString("A", std::string(500, 'a').c_str());
  WritePrefString("B", std::string(1000 - header - 504 - 4, 'b').c_str());
  ASSERT_EQ(std::strlen(PrefsText()), 1000u);

  WritePrefString("K", std::string(20, 'k').c_str()); // K, "=" and 20: 22 characters
  EXPECT_EQ(Read("K"), "none");
  WritePrefString("K", std::string(19, 'k').c_str()); // 21 characters
  EXPECT_EQ(std::strlen(PrefsText()), 1023u);
  EXPECT_EQ(Read("K"), std::string(19, 'k'));

  // A replacement that would overflow is dropped too; one that fits is taken.
  WritePrefString("K", std::string(20, 'k').c_str());
  EXPECT_EQ(Read("K"), std::string(19, 'k'));
  WritePrefString("K", "short");
  EXPECT_EQ(Read("K"), "short");
  EXPECT_LE(std::strlen(PrefsText()), 1023u);
}
