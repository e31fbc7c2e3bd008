// The File menu's recent shows on the running program (saved and opened shows): kept in the
// settings across a restart, most recent first and each once, at most eight, a missing one
// greyed, and opened as Load Show opens a file.
#include "ProgramFixture.h"

#include "Common/CrossPlatform/Window.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
} // namespace

class RecentShowsTest : public ProgramTest {
protected:
  // The shown recent items' texts, in order, with their flags.
  std::vector<std::pair<std::string, int>> RecentItems() {
    std::vector<std::pair<std::string, int>> items;
    int ids[64];
    const int count = gMenuBar->GetMenuItemIds(0, ids, 64);
    for (int i = 0; i < count; ++i) {
      if (ids[i] < static_cast<int>(kCmdRecentFile) || ids[i] >= static_cast<int>(kCmdRecentFile) + 8)
        continue;
      char text[256];
      int flags = 0;
      gMenuBar->GetMenuItem(ids[i], text, sizeof text, flags);
      items.emplace_back(text, flags);
    }
    return items;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& [text, flags] : RecentItems())
      names.push_back(text);
    return names;
  }
  void Restart() {
    EndProgram();
    ClearEventQueue();
    ClearPrefs();
    ASSERT_TRUE(StartProgram());
  }
  void Run(uint32_t command) {
    PostEvent(gMainWindow->Handle(), WM_COMMAND, command, 0);
    Drain();
  }
  // Saves the show under name through Save Show's dialog.
  void SaveAs(const std::string& name) {
    script.files.push_back(Path(name.c_str()));
    Run(kCmdSaveShow);
  }
  std::string Xbel() const {
    std::ifstream in(folder_ / "recently-used.xbel", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(RecentShowsTest, ListedAcrossARestart) {
  ASSERT_TRUE(StartProgram());
  EXPECT_TRUE(RecentItems().empty()) << "nothing yet, and no separator either";
  int ids[64];
  const int before = gMenuBar->GetMenuItemIds(0, ids, 64);

  SaveAs("a.pvn");
  SaveAs("b.pvn");
  // Loading a comes first again, once.
  script.files.push_back(Path("a.pvn"));
  Run(kCmdLoadShow);
  EXPECT_EQ(Names(), (std::vector<std::string>{"1 a.pvn", "2 b.pvn"}));
  EXPECT_EQ(gMenuBar->GetMenuItemIds(0, ids, 64), before + 3) << "two items and their separator";
  EXPECT_EQ(gMenuBar->ItemMnemonic(kCmdRecentFile + 1), '2');

  // Nine more: the list keeps the last eight.
  for (int i = 1; i <= 9; ++i)
    SaveAs("show" + std::to_string(i) + ".pvn");
  std::vector<std::string> expected;
  for (int i = 9; i >= 2; --i)
    expected.push_back(std::to_string(10 - i) + " show" + std::to_string(i) + ".pvn");
  EXPECT_EQ(Names(), expected);

  // The desktop's list has them too.
  EXPECT_TRUE(Contains(Xbel(), "href=\"file://" + Path("show9.pvn") + "\"")) << Xbel();

  // A restart reads them back; one deleted meanwhile is greyed.
  std::filesystem::remove(Path("show5.pvn"));
  Restart();
  EXPECT_EQ(Names(), expected);
  for (const auto& [text, flags] : RecentItems())
    EXPECT_EQ(flags, text == "5 show5.pvn" ? kMenuGrayed : kMenuPlain) << text;
  EXPECT_TRUE(Contains(SettingsFile(), "Recent File 1=" + Path("show9.pvn") + "\r\n")) << SettingsFile();
}

TEST_F(RecentShowsTest, ChoosingOneOpensItAsLoadShowDoes) {
  ASSERT_TRUE(StartProgram());
  std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "First");
  SaveAs("first.pvn");
  std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "Second");
  SaveAs("second.pvn");
  std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "Changed");
  gShow->SetModified(true);

  // A changed show is offered for saving first; Cancel keeps it.
  script.answers = {-1};
  Run(kCmdRecentFile + 1);
  EXPECT_EQ(script.asked.back(), "New Show");
  EXPECT_STREQ(gShow->settings.title, "Changed");
  script.answers = {0};
  Run(kCmdRecentFile + 1);
  EXPECT_STREQ(gShow->settings.title, "First");
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - first");
  EXPECT_EQ(Names(), (std::vector<std::string>{"1 first.pvn", "2 second.pvn"}));

  // One gone since the menu was made is said, and taken off.
  std::filesystem::remove(Path("second.pvn"));
  Run(kCmdRecentFile + 1);
  ASSERT_FALSE(script.shown.empty());
  EXPECT_TRUE(Contains(script.shown.back(), "second.pvn is no longer there")) << script.shown.back();
  EXPECT_STREQ(gShow->settings.title, "First");
  EXPECT_EQ(Names(), (std::vector<std::string>{"1 first.pvn"}));

  // Two of one name are told apart by their folders.
  std::filesystem::create_directories(Path("other"));
  SaveAs("other/first.pvn");
  EXPECT_EQ(Names(), (std::vector<std::string>{"1 first.pvn (other)", "2 first.pvn (" + folder_.filename().string() + ")"}));
}
