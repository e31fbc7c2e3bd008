#include "Common/CrossPlatform/Prefs.h"
#include "Common/CrossPlatform/RecentFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using List = std::vector<std::string>;

class RecentFiles : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(PV_BINARY_DIR) / "test-tmp" / (std::string("RecentFiles.") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    SetPrefsApplicationName("Plotvane");
    ClearPrefs();
    LoadPrefs();
  }
  void TearDown() override {
    fs::remove_all(dir);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    ClearPrefs();
  }
  std::string Xbel() const {
    std::ifstream in(dir / "data" / "recently-used.xbel", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteXbel(const std::string& text) const {
    std::ofstream(dir / "data" / "recently-used.xbel", std::ios::binary) << text;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
  fs::path dir;
};

} // namespace

TEST_F(RecentFiles, TheMostRecentComesFirstOnceAndTheListKeepsEight) {
  List files;
  for (const char* path : {"/s/a.pvn", "/s/b.pvn", "/s/./a.pvn", "/s/x/../c.pvn", "//s/b.pvn"})
    PutFirst(files, path);
  EXPECT_EQ(files, (List{"/s/b.pvn", "/s/c.pvn", "/s/a.pvn"}));
  for (int i = 0; i < 10; ++i)
    PutFirst(files, "/s/" + std::to_string(i) + ".pvn");
  ASSERT_EQ(files.size(), 8u);
  EXPECT_EQ(files.front(), "/s/9.pvn");
  EXPECT_EQ(files.back(), "/s/2.pvn");
}

TEST_F(RecentFiles, TheListSurvivesARestartAndAShorterListEmptiesTheRest) {
  WritePrefInt("FrameRate", 2500);
  WriteRecentFiles({"/shows/Q3 sales.pvn", "/shows/weekly.pvn", "/old/one.pvn"});
  ASSERT_TRUE(SavePrefs());
  ClearPrefs();
  LoadPrefs();
  EXPECT_EQ(ReadRecentFiles(), (List{"/shows/Q3 sales.pvn", "/shows/weekly.pvn", "/old/one.pvn"}));
  EXPECT_EQ(ReadPrefInt("FrameRate", 0), 2500);
  WriteRecentFiles({"/shows/weekly.pvn"});
  EXPECT_EQ(ReadRecentFiles(), (List{"/shows/weekly.pvn"}));
  EXPECT_EQ(std::string(PrefsText()).find("Recent File 4"), std::string::npos) << "no key is added to stay empty";
}

TEST_F(RecentFiles, LongPathsLeaveRoomForTheOtherSettings) {
  // Eight paths of 200 bytes cannot all fit a 1023-character settings text.
  List files;
  for (int i = 0; i < 8; ++i)
    files.push_back("/" + std::string(190, static_cast<char>('a' + i)) + "/show.pvn");
  WriteRecentFiles(files);
  const List kept = ReadRecentFiles();
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), files.size());
  EXPECT_EQ(kept, List(files.begin(), files.begin() + static_cast<long>(kept.size()))) << "the most recent are kept";
  EXPECT_LE(std::strlen(PrefsText()) + 256, 1023u);
  WritePrefString("InitialFolder", "/home/someone/shows/this week/");
  char folder[256];
  ReadPrefString("InitialFolder", "", folder, 255);
  EXPECT_STREQ(folder, "/home/someone/shows/this week/") << "other settings still have room";
}

TEST_F(RecentFiles, TheDesktopListGetsOneEntryAFileAndKeepsEveryOtherProgramsEntries) {
  const std::string other =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\"\n"
      "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
      "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
      ">\n"
      "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2024-01-02T03:04:05.000000Z\" "
      "modified=\"2024-01-02T03:04:05.000000Z\" visited=\"2024-01-02T03:04:05.000000Z\">\n"
      "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
      "<bookmark:applications><bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
      "modified=\"2024-01-02T03:04:05.000000Z\" count=\"3\"/></bookmark:applications></metadata></info>\n"
      "  </bookmark>\n"
      "  <bookmark href=\"file:///home/u/Q3%20sales%20%26%20costs.pvn\" added=\"2024-05-06T07:08:09.000000Z\" "
      "modified=\"2024-05-06T07:08:09.000000Z\" visited=\"2024-05-06T07:08:09.000000Z\">\n"
      "    <info>\n"
      "      <metadata owner=\"http://freedesktop.org\">\n"
      "        <mime:mime-type type=\"application/x-plotvane-show\"/>\n"
      "        <bookmark:applications>\n"
      "          <bookmark:application name=\"Files\" exec=\"&apos;nautilus %u&apos;\" "
      "modified=\"2024-05-06T07:08:09.000000Z\" count=\"1\"/>\n"
      "          <bookmark:application name=\"Plotvane\" exec=\"&apos;plotvane %f&apos;\" "
      "modified=\"2024-05-06T07:08:09.000000Z\" count=\"2\"/>\n"
      "        </bookmark:applications>\n"
      "      </metadata>\n"
      "    </info>\n"
      "  </bookmark>\n"
      "</xbel>\n";
  WriteXbel(other);
  const std::string show = "/home/u/Q3 sales & costs.pvn";
  ASSERT_TRUE(AddDesktopRecentFile(show, "application/x-plotvane-show", "Plotvane", "plotvane %f"));
  std::string text = Xbel();
  EXPECT_EQ(Count(text, "<bookmark "), 2) << text;
  EXPECT_EQ(Count(text, "</bookmark>"), 2) << text;
  EXPECT_NE(text.find(other.substr(0, other.find("  <bookmark href=\"file:///home/u/Q3"))), std::string::npos)
      << "the other program's entry and the header stay byte for byte";
  EXPECT_NE(text.find("href=\"file:///home/u/Q3%20sales%20%26%20costs.pvn\""), std::string::npos) << text;
  EXPECT_NE(text.find("added=\"2024-05-06T07:08:09.000000Z\""), std::string::npos) << "the first use stays";
  EXPECT_NE(text.find("name=\"Files\""), std::string::npos) << "the file manager's use stays";
  EXPECT_NE(text.find("name=\"Plotvane\" exec=\"&apos;plotvane %f&apos;\""), std::string::npos) << text;
  EXPECT_NE(text.find("count=\"3\"/>\n        </bookmark:applications>"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "</xbel>\n");

  // A new file is added beside them.
  ASSERT_TRUE(AddDesktopRecentFile("/tmp/new.pvn", "application/x-plotvane-show", "Plotvane", "plotvane %f"));
  text = Xbel();
  EXPECT_EQ(Count(text, "<bookmark "), 3);
  EXPECT_NE(text.find("href=\"file:///tmp/new.pvn\""), std::string::npos);
}

TEST_F(RecentFiles, TheDesktopListIsMadeWhenMissingAndLeftAloneWhenItIsNoList) {
  ASSERT_TRUE(AddDesktopRecentFile("/tmp/a.pvn", "application/x-plotvane-show", "Plotvane", "plotvane %f"));
  std::string text = Xbel();
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"", 0), 0u) << text;
  EXPECT_EQ(Count(text, "<bookmark "), 1);
  EXPECT_NE(text.find("count=\"1\""), std::string::npos);

  // Something else under the name is never overwritten.
  WriteXbel("not a list of bookmarks");
  EXPECT_FALSE(AddDesktopRecentFile("/tmp/a.pvn", "application/x-plotvane-show", "Plotvane", "plotvane %f"));
  EXPECT_EQ(Xbel(), "not a list of bookmarks");

  // No data folder: nothing is made.
  setenv("XDG_DATA_HOME", (dir / "missing").c_str(), 1);
  EXPECT_FALSE(AddDesktopRecentFile("/tmp/a.pvn", "application/x-plotvane-show", "Plotvane", "plotvane %f"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}
