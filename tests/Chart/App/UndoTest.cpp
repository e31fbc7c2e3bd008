// Undo and Redo of every kind of edit, driven through the layer's event queue as a user would:
// each takes the show back to the very bytes it saves and the scene view to the very pixels it
// showed, and the Edit menu names the step.
#include "ScenePaneFixture.h"

#include "Chart/Tab/TabPages.h"
#include "Chart/Tab/TabPanel.h"
#include "Common/CrossPlatform/Clipboard.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tabs;

namespace {
// The font dialog as a user answers it.
struct SerifFont : ScriptedAnswers {
  bool ChooseFont(char* face, int& height, bool& bold, bool&, bool&) override {
    std::snprintf(face, 32, "Liberation Serif");
    height = 40;
    bold = true;
    return true;
  }
};
} // namespace

class UndoTest : public PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    host->MoveTo(0, 0, 1920, 1080, true);
    host->HandleEvent(WM_SIZE, 0, 0);
    Pump();
    panel = gTabPanel;
    ASSERT_NE(panel, nullptr);
    Rect client;
    panel->GetClientRect(client);
    m = client.Width() / 2;
  }
  // The show file as Save Show writes it, without the id each save draws anew.
  std::vector<unsigned char> SavedBytes() {
    std::vector<unsigned char> bytes(kMaxShowBytes);
    bytes.resize(static_cast<size_t>(gShow->WriteShow(bytes.data())));
    bytes[2] = bytes[3] = 0;
    return bytes;
  }
  std::vector<PackedColour> ScenePixels() {
    Pump();
    return Pixels(*scene);
  }
  std::string MenuText(int id) {
    char text[128] = {};
    int flags = 0;
    gMenuBar->GetMenuItem(id, text, sizeof text, flags);
    return text;
  }
  void Command(uint32_t id) {
    PostEvent(host->Handle(), WM_COMMAND, id, 0);
    Pump();
  }
  void Keys(uint32_t code) {
    PostEvent(host->Handle(), WM_CHAR, code, 1);
    Pump();
  }
  static int RowY(int row) { return kFirstRowTop + kRowHeight * row + 9; }
  void ClickTab(int tab) { Click(panel, tab * panel->tabWidth + panel->tabWidth / 2, 8); }
  void ClickRow(int row) { Click(panel, m + 12, RowY(row)); }
  std::string Picture(const char* name, const char* colour) {
    const std::string path = Path(name);
    EXPECT_EQ(std::system(("convert -size 16x12 xc:" + std::string(colour) + " '" + path + "'").c_str()), 0);
    return path;
  }

  CTabPanel* panel = nullptr;
  int m = 0;
};

TEST_F(UndoTest, EachKindOfEditUndoesAndRedoesToTheSameFileAndPixels) {
  struct Case {
    const char* step; // what the Edit menu says it would undo
    std::function<void()> setUp;
    std::function<void()> edit;
  };
  const std::string txt = Path("votes.txt");
  std::ofstream(txt, std::ios::binary) << "\tYes\tNo\r\nNorth\t101\t103.5\r\n";
  const std::string csv = Path("votes.csv");
  std::ofstream(csv, std::ios::binary) << ",East,West\nJan,100.25,102\nFeb,104,\"101,5\"\n";
  const std::string red = Picture("red.png", "red");
  const std::string blue = Picture("blue.png", "blue");
  SerifFont serif;
  const Case cases[] = {
      {"Style", [&] { ClickTab(kTabStyle); }, [&] { ClickRow(kStylePie); }},
      {"Visibility", nullptr,
       [&] {
         // Many moves, one step: the whole drag comes back with one Undo.
         Post(panel, WM_LBUTTONDOWN, m + 12, RowY(5), MK_LBUTTON);
         for (int d = 50; d >= 10; d -= 10)
           Post(panel, WM_MOUSEMOVE, m + kSliderInset + d, RowY(5), MK_LBUTTON);
         Post(panel, WM_LBUTTONUP, m + kSliderInset + 10, RowY(5));
         Pump();
       }},
      {"See Video", nullptr, [&] { ClickRow(7); }},
      {"Colour", [&] { ClickTab(kTabGrids); },
       [&] {
         // The wall colour from the chooser's hue ramp, confirmed with OK.
         const int y = RowY(5);
         Post(panel, WM_LBUTTONDOWN, m + 12, y, MK_LBUTTON);
         Post(panel, WM_LBUTTONUP, m + 12, y);
         Post(scene, WM_LBUTTONDOWN, 115 + 40, y + 22 + 18 * 8 + 9, MK_LBUTTON);
         Post(scene, WM_LBUTTONUP, 115 + 40, y + 22 + 18 * 8 + 9);
         Post(scene, WM_LBUTTONDOWN, 115 + 75, y + 210, MK_LBUTTON);
         Post(scene, WM_LBUTTONUP, 115 + 75, y + 210);
         Pump();
       }},
      {"Data Max", [&] { ClickTab(kTabSets); },
       [&] {
         ClickRow(15);
         panel->editField.SetText("103", false);
         ClickRow(20); // on no row: the field closes and stores
       }},
      {"Font",
       [&] {
         ClickTab(kTabText);
         SetDialogHandler(&serif);
       },
       [&] { ClickRow(1); }},
      {"Typing",
       [&] {
         SetDialogHandler(&script);
         ClickMode(kModeEditData);
       },
       [&] {
         Rect client;
         scene->GetClientRect(client);
         Click(scene, CDataGrid::ColumnWidth(client.Width()) + 10, scene->grid.RowTop(2) + 5); // A, label 2
         PostTyping(scene->Handle(), "99.5");
         Pump();
         Click(scene, 10, 2); // above the cells: the cell closes
       }},
      {"Import", [&] { ClickMode(kModeSpin); },
       [&] {
         ASSERT_TRUE(WriteClipboardText("\tWest\r\nJan\t101.5\r\n"));
         Command(kCmdClipboardData);
       }},
      {"Import", nullptr,
       [&] {
         script.files.push_back(txt);
         Command(kCmdLoadData);
       }},
      {"Import", nullptr,
       [&] {
         script.files.push_back(csv);
         Command(kCmdLoadData);
       }},
      {"Background",
       [&] {
         // The preview shows the background: Draw Chart Fast off, See Video? on.
         Command(kCmdDrawFast);
         ClickTab(kTabStyle);
         if (!gShow->settings.seeVideo)
           ClickRow(7);
         script.files.push_back(red);
         Command(kCmdLoadBackground);
       },
       [&] {
         script.files.push_back(blue);
         Command(kCmdLoadBackground);
       }},
      {"Remove Background", nullptr, [&] { Command(kCmdLoadBackground); }}, // cancelled: no background
      {"Delete Keyframe",
       [&] {
         gShow->GoToFrame(60, false);
         gShow->currentState.x = 0.25f;
         gShow->SetKey();
         gShow->GoToFrame(60, true);
       },
       [&] {
         PostEvent(host->Handle(), WM_KEYDOWN, VK_DELETE, 1);
         Pump();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    if (c.setUp)
      c.setUp();
    Pump();
    const std::vector<unsigned char> before = SavedBytes();
    const std::vector<PackedColour> shownBefore = ScenePixels();
    const int frame = gCurrentFrame;
    c.edit();
    const std::vector<unsigned char> after = SavedBytes();
    const std::vector<PackedColour> shownAfter = ScenePixels();
    ASSERT_NE(after, before) << "the edit changed the show";
    EXPECT_EQ(MenuText(kCmdUndo), std::string("Undo ") + c.step + "\tCtrl+Z");
    EXPECT_EQ(MenuText(kCmdRedo), "Redo\tCtrl+Y");

    Keys(26); // Ctrl+Z
    EXPECT_EQ(gCurrentFrame, frame);
    EXPECT_TRUE(SavedBytes() == before) << "undone";
    EXPECT_TRUE(ScenePixels() == shownBefore) << "undone";
    EXPECT_EQ(MenuText(kCmdRedo), std::string("Redo ") + c.step + "\tCtrl+Y");

    Keys(25); // Ctrl+Y
    EXPECT_TRUE(SavedBytes() == after) << "redone";
    EXPECT_TRUE(ScenePixels() == shownAfter) << "redone";
    EXPECT_EQ(MenuText(kCmdUndo), std::string("Undo ") + c.step + "\tCtrl+Z");
  }
  SetDialogHandler(&script);
}

TEST_F(UndoTest, OneHistoryInTheOrderOfTheEditsAndTheMenuSaysWhatComesNext) {
  ClickRow(kStyleLine);                    // Style
  KeyAt(90);                               // Add Keyframe
  ASSERT_TRUE(WriteClipboardText("\tWest\r\n"));
  Command(kCmdClipboardData);              // Import
  ClickMode(kModeEditData);
  Rect client;
  scene->GetClientRect(client);
  const int c = CDataGrid::ColumnWidth(client.Width());
  // Two cells typed, one after the other: a step each.
  Click(scene, c + 10, scene->grid.RowTop(1) + 5);
  PostTyping(scene->Handle(), "7\t8");
  Pump();
  Click(scene, 10, 2);
  EXPECT_EQ(gShow->values[0][0], 7.0f);
  EXPECT_EQ(gShow->values[1][0], 8.0f);

  const char* expected[] = {"Typing", "Typing", "Import", "Add Keyframe", "Style"};
  for (const char* step : expected) {
    EXPECT_EQ(MenuText(kCmdUndo), std::string("Undo ") + step + "\tCtrl+Z");
    Command(kCmdUndo);
  }
  EXPECT_EQ(gShow->values[0][0], 100.5f);
  EXPECT_STREQ(gShow->settings.setNames[0], "Set 1");
  EXPECT_EQ(gShow->keyFrameCount, 1);
  EXPECT_EQ(gShow->settings.style, kStyleBar);
  EXPECT_STREQ(scene->grid.Cell(1, 1), "100.5") << "the open editor shows the data put back";
  EXPECT_EQ(MenuText(kCmdUndo), "Undo\tCtrl+Z");
  EXPECT_EQ(Flags(kCmdUndo), kMenuGrayed);
  EXPECT_EQ(MenuText(kCmdRedo), "Redo Style\tCtrl+Y");
  EXPECT_EQ(Flags(kCmdRedo), kMenuPlain);
  EXPECT_FALSE(gShow->modified);

  // A new edit after undoing: what was undone is gone.
  Command(kCmdRedo);
  ClickMode(kModeSpin);
  ClickRow(kStyleMarker);
  EXPECT_EQ(MenuText(kCmdUndo), "Undo Style\tCtrl+Z");
  EXPECT_EQ(MenuText(kCmdRedo), "Redo\tCtrl+Y");
  EXPECT_EQ(Flags(kCmdRedo), kMenuGrayed);
}

TEST_F(UndoTest, TheModifiedMarkFollowsTheHistoryAndNewOrLoadEmptiesIt) {
  ClickRow(kStyleArea);
  script.files.push_back(Path("marked.pvn"));
  Command(kCmdSaveShow);
  ASSERT_FALSE(gShow->modified);
  ClickRow(kStyleLine);
  ClickRow(kStylePie);
  EXPECT_TRUE(gShow->modified);
  Command(kCmdUndo);
  EXPECT_TRUE(gShow->modified);
  EXPECT_STREQ(host->Title(), "*Kelvoworks Plotvane - marked");
  Command(kCmdUndo);
  EXPECT_FALSE(gShow->modified) << "back at the saved state";
  EXPECT_STREQ(host->Title(), "Kelvoworks Plotvane - marked") << "the title's mark follows";
  Command(kCmdUndo);
  EXPECT_TRUE(gShow->modified) << "before the saved state";
  Command(kCmdRedo);
  EXPECT_FALSE(gShow->modified);
  Command(kCmdRedo);
  EXPECT_TRUE(gShow->modified) << "redone away from it";
  Command(kCmdUndo);
  // Closing at the saved state asks nothing.
  script.asked.clear();
  EXPECT_TRUE(host->QuitQuestion());
  EXPECT_TRUE(script.asked.empty());

  // An edit made after undoing past the save cuts the saved state off: no move comes back to it.
  Command(kCmdUndo);
  ClickRow(kStyleMarker);
  Command(kCmdUndo);
  EXPECT_EQ(gShow->settings.style, kStyleBar);
  EXPECT_TRUE(gShow->modified);

  // A click that changes nothing is no step and leaves the mark as it is.
  script.files.push_back(Path("marked.pvn"));
  Command(kCmdSaveShow);
  ASSERT_FALSE(gShow->modified);
  ClickRow(kStyleBar);
  EXPECT_FALSE(gShow->modified);

  // New Show and Load Show start a history of their own.
  ClickRow(kStyleLine);
  script.answers.push_back(0); // don't save
  Command(kCmdNewShow);
  EXPECT_FALSE(gShow->CanUndo());
  EXPECT_FALSE(gShow->modified);
  EXPECT_EQ(MenuText(kCmdUndo), "Undo\tCtrl+Z");
  ClickRow(kStylePie);
  script.answers.push_back(0);
  script.files.push_back(Path("marked.pvn"));
  Command(kCmdLoadShow);
  EXPECT_EQ(gShow->settings.style, kStyleBar);
  EXPECT_FALSE(gShow->CanUndo());
  EXPECT_FALSE(gShow->CanRedo());
  EXPECT_FALSE(gShow->modified);
}
