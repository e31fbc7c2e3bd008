// Numbers that leave the value axis: the question after each kind of import, and the Sets page's
// "Fit Range to Data", on the running program through the layer's event queue.
#include "ScenePaneFixture.h"

#include "Chart/Tab/TabPages.h"
#include "Chart/Tab/TabPanel.h"
#include "Common/CrossPlatform/Clipboard.h"

#include <algorithm>
#include <functional>
#include <fstream>
#include <string>

namespace {
constexpr const char* kQuestion = "Fit Range to Data";
const std::string kVotes = "\tYes\tNo\r\nNorth\t380\t700\r\nSouth\t455\t512\r\n";
} // namespace

class FitRangeTest : public PanesTest {
protected:
  int Questions() const { return static_cast<int>(std::count(script.asked.begin(), script.asked.end(), kQuestion)); }
};

TEST_F(FitRangeTest, AnImportThatLeavesTheRangeAsksOnceAndYesFitsIt) {
  struct Route {
    const char* what;
    std::function<void(const std::string& data)> import;
  };
  const Route routes[] = {
      {"Get Data from Clipboard",
       [this](const std::string& data) {
         ASSERT_TRUE(WriteClipboardText(data.c_str()));
         PostEvent(host->Handle(), WM_COMMAND, kCmdClipboardData, 0);
         Pump();
       }},
      {"Load Data from File",
       [this](const std::string& data) {
         std::ofstream(Path("votes.txt"), std::ios::binary) << data;
         script.files.push_back(Path("votes.txt"));
         PostEvent(host->Handle(), WM_COMMAND, kCmdLoadData, 0);
         Pump();
       }},
      {"a data file dropped on the window",
       [this](const std::string& data) {
         std::ofstream(Path("dropped.txt"), std::ios::binary) << data;
         ASSERT_TRUE(PostDroppedFile(host->Handle(), Path("dropped.txt").c_str(), 300, 200));
         Pump();
       }},
      {"numbers typed into the data editor",
       [this](const std::string& data) {
         ClickMode(kModeEditData);
         // What typing into the cells leaves in the grid: the imported table's numbers.
         CShow typed;
         typed.ImportText(data.c_str(), static_cast<long>(data.size()), 0, 0);
         for (int set = 0; set < 2; ++set)
           for (int k = 0; k < 2; ++k) {
             char text[32];
             std::snprintf(text, sizeof text, "%g", typed.values[set][k]);
             scene->grid.SetCell(set + 1, k + 1, text);
           }
         ClickMode(kModeSpin);
       }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(yes ? "Yes" : "No");
      gShow->modified = false;
      gMainWindow->NewShow();
      script.asked.clear();
      script.answers.push_back(yes ? 1 : 0);
      route.import(kVotes);
      EXPECT_EQ(gShow->values[1][0], 700.0f);
      EXPECT_EQ(Questions(), 1);
      // The default chart is bars: zero stays in view, 700 tops it.
      EXPECT_EQ(gShow->settings.dataMin, yes ? 0.0f : 100.0f);
      EXPECT_EQ(gShow->settings.dataMax, yes ? 700.0f : 104.0f);
      EXPECT_TRUE(gShow->modified);
      script.answers.clear();
    }
    // Numbers inside the range ask nothing.
    gShow->modified = false;
    gMainWindow->NewShow();
    script.asked.clear();
    route.import("\tA\tB\r\nNorth\t101\t103\r\n");
    EXPECT_EQ(gShow->values[1][0], 103.0f);
    EXPECT_EQ(Questions(), 0);
  }
  // Leaving the data editor without changing a number asks nothing either.
  gShow->settings.dataMax = 102;
  script.asked.clear();
  ClickMode(kModeEditData);
  ClickMode(kModeSpin);
  EXPECT_EQ(Questions(), 0);
}

TEST_F(FitRangeTest, TheSetsPageButtonFitsTheRangeOrSaysWhyNot) {
  host->MoveTo(0, 0, 1920, 1080, true);
  host->HandleEvent(WM_SIZE, 0, 0);
  Pump();
  CTabPanel* panel = gTabPanel;
  ASSERT_NE(panel, nullptr);
  Rect client;
  panel->GetClientRect(client);
  const int m = client.Width() / 2;
  const int buttonY = tabs::kFirstRowTop + tabs::kRowHeight * 16 + 9;
  Click(panel, 2 * panel->tabWidth + panel->tabWidth / 2, 8); // the Sets tab
  ASSERT_EQ(panel->currentTab, tabs::kTabSets);
  PackedColour inside = 0;
  ASSERT_TRUE(panel->ReadPixel(m + 10, buttonY, inside));
  EXPECT_EQ(inside, kWhite) << "the button is drawn on the page";

  gShow->settings.style = kStyleLine;
  gShow->ClearData();
  gShow->values[0][0] = 380;
  gShow->values[1][1] = 700;
  gShow->modified = false;
  Click(panel, m + 20, buttonY);
  EXPECT_EQ(gShow->settings.dataMin, 350.0f);
  EXPECT_EQ(gShow->settings.dataMax, 700.0f);
  EXPECT_TRUE(gShow->modified);
  EXPECT_TRUE(script.shown.empty());

  // Already fitted: nothing changes, nothing to save.
  gShow->modified = false;
  Click(panel, m + 20, buttonY);
  EXPECT_FALSE(gShow->modified);

  gShow->ClearData();
  Click(panel, m + 20, buttonY);
  ASSERT_EQ(script.shown.size(), 1u);
  EXPECT_NE(script.shown[0].find("no numbers"), std::string::npos) << script.shown[0];
  EXPECT_EQ(gShow->settings.dataMax, 700.0f);
}
