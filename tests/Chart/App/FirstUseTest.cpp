// What a newcomer runs into in the first minutes, each case on a freshly started program driven
// through the layer's event queue: playing backward from the end, changing the frame rate,
// clicking cells of the data editor, loading files that are not shows, setting a background
// and saving where nothing can be written.
#include "Chart/Scene/DataGrid.h"
#include "ScenePaneFixture.h"

#include <chrono>
#include <cstring>
#include <functional>

namespace {

constexpr PackedColour kYellow = 0x00ffff;

bool HasColour(const CWindow& window, const Rect& area, PackedColour colour) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      PackedColour c = 0;
      if (window.ReadPixel(x, y, c) && c == colour)
        return true;
    }
  return false;
}

std::string Fixture(const char* name) { return std::string(PV_SOURCE_DIR) + "/tests/Common/CDib/fixtures/" + name; }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

class FirstUseTest : public PanesTest {
protected:
  // A new run of the program with nothing left of the last one.
  void Restart() {
    EndProgram();
    ClearEventQueue();
    script = ScriptedAnswers{};
    gCurrentFrame = 0;
    ASSERT_TRUE(StartProgram());
    host = gMainWindow;
    scene = gSceneView;
    timeline = gTimeline;
    Pump();
    host->Draw();
  }
  void Command(uint32_t id) {
    PostEvent(host->Handle(), WM_COMMAND, id, 0);
    Pump();
  }
  void KeyDown(uint32_t code) {
    PostEvent(host->Handle(), WM_KEYDOWN, code, 0);
    Pump();
  }
  const std::string& LastMessage() {
    static const std::string none;
    return script.shown.empty() ? none : script.shown.back();
  }
};

TEST_F(FirstUseTest, WhatANewUserTriesFirst) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"backward play from the last keyframe runs down from it",
       [this] {
         KeyAt(15);
         for (int from : {15, 200}) {
           SCOPED_TRACE(from);
           KeyDown(VK_HOME);
           gCurrentFrame = from;
           const auto start = std::chrono::steady_clock::now();
           KeyDown('J');
           // 15 frames down to 0 at 29.97 a second; a jump to 0 would end at once, and play
           // from frame 200 would take seven seconds.
           EXPECT_GE(SecondsSince(start), 14 / 29.97);
           EXPECT_LT(SecondsSince(start), 3.0);
           EXPECT_EQ(gCurrentFrame, 0);
         }
       }},
      {"a new frame rate repaints the timeline's timecodes at once",
       [this] {
         const std::vector<PackedColour> ntsc = Pixels(*timeline);
         Command(kCmdPAL);
         const std::vector<PackedColour> shown = Pixels(*timeline);
         timeline->Draw();
         EXPECT_NE(shown, ntsc) << "the PAL labels differ from the NTSC ones";
         EXPECT_EQ(shown, Pixels(*timeline)) << "what shows is what a fresh paint draws";
       }},
      {"the data editor lights up the heading of the cell just clicked",
       [this] {
         ClickMode(kModeEditData);
         Rect client;
         scene->GetClientRect(client);
         const int c = CDataGrid::ColumnWidth(client.Width());
         const CDataGrid& grid = scene->grid;
         auto heading = [&](int column) { return Rect{column * c + 2, 0, (column + 1) * c - 2, kGridHeader - 1}; };
         auto number = [&](int row) {
           return Rect{client.right - kGridMargin, grid.RowTop(row), client.right, grid.RowTop(row) + kGridRowHeight};
         };
         Click(scene, 2 * c + c / 2, grid.RowTop(3) + 5); // B3
         Click(scene, c / 2, grid.RowTop(4) + 5);         // the label of row 4
         EXPECT_EQ(grid.selectedColumn, 0);
         EXPECT_EQ(grid.selectedRow, 4);
         EXPECT_TRUE(HasColour(*scene, heading(0), kYellow));
         EXPECT_FALSE(HasColour(*scene, heading(2), kYellow));
         EXPECT_TRUE(HasColour(*scene, number(4), kYellow));
         EXPECT_FALSE(HasColour(*scene, number(3), kYellow));
       }},
      {"a load that fails leaves the open show, its name and the title",
       [this] {
         script.files.push_back(Path("kept.pvn"));
         Command(kCmdSaveShow);
         std::ifstream in(Path("kept.pvn"), std::ios::binary);
         const std::string show(std::istreambuf_iterator<char>(in), {});
         ASSERT_GT(show.size(), 1000u);
         std::ofstream(Path("cut.pvn"), std::ios::binary) << show.substr(0, 1000);
         std::ofstream(Path("empty.pvn"), std::ios::binary);
         std::ofstream(Path("notes.txt"), std::ios::binary) << "\tSales\r\nJan\t10\r\n";
         for (const std::string& bad : {Path("cut.pvn"), Path("empty.pvn"), Path("notes.txt"),
                                        Fixture("png-rgb.png")}) {
           SCOPED_TRACE(bad);
           const char* said = bad == Path("cut.pvn") ? "is a damaged or incomplete Plotvane show" : "is not a Plotvane show";
           std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "Edited");
           gShow->modified = true;
           script.answers.push_back(0); // do not save first
           script.files.push_back(bad);
           Command(kCmdLoadShow);
           EXPECT_TRUE(Contains(LastMessage(), said)) << LastMessage();
           EXPECT_STREQ(gShow->settings.title, "Edited");
           EXPECT_TRUE(gShow->modified);
           EXPECT_STREQ(gShow->showFile.name, Path("kept.pvn").c_str());
           EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - kept");
         }
       }},
      {"setting or clearing the background marks the show modified",
       [this] {
         script.files.push_back(Fixture("png-rgb.png"));
         Command(kCmdLoadBackground);
         EXPECT_NE(std::find(script.filters.begin(), script.filters.end(), "PNG Files (*.png)"),
                   script.filters.end());
         // The movies a background may be: AVI and QuickTime.
         EXPECT_NE(std::find(script.filters.begin(), script.filters.end(), "Movie Files (*.avi, *.mov)"),
                   script.filters.end());
         EXPECT_EQ(script.filters.back(), "All Files (*.*)") << "the whole filter reaches the dialog";
         EXPECT_TRUE(script.shown.empty()) << "a PNG background loads";
         EXPECT_STREQ(gShow->settings.background.name, Fixture("png-rgb.png").c_str());
         EXPECT_TRUE(gShow->modified);
         // New Show asks before the new background is lost; Cancel keeps i
         Command(kCmdNewShow);
         ASSERT_EQ(script.asked.size(), 1u);
         EXPECT_STREQ(gShow->settings.background.name, Fixture("png-rgb.png").c_str());
         gShow->modified = false;
         Command(kCmdLoadBackground); // cancelled: the background goes
         EXPECT_STREQ(gShow->settings.background.name, "");
         EXPECT_TRUE(gShow->modified);
         gShow->modified = false;
         Command(kCmdLoadBackground); // cancelled again: nothing changes
         EXPECT_FALSE(gShow->modified);
       }},
      {"help without a browser says where the help page is",
       [this] {
         script.browser = false;
         KeyDown(VK_F1);
         ASSERT_EQ(script.dialogs.size(), 1u);
         const std::string page = script.dialogs[0].substr(std::strlen("help:"));
         EXPECT_TRUE(Contains(LastMessage(), "no web browser")) << LastMessage();
         EXPECT_TRUE(Contains(LastMessage(), page)) << LastMessage();
       }},
      {"a save that fails says why",
       [this] {
         std::filesystem::create_directories(Path("folder.pvn"));
         const struct {
           std::string path;
           const char* reason;
         } saves[] = {{Path("no/such/folder/x.pvn"), "the folder does not exist"},
                      {Path("folder.pvn"), std::strerror(EISDIR)}};
         for (const auto& save : saves) {
           SCOPED_TRACE(save.path);
           script.files.push_back(save.path);
           Command(kCmdSaveShow);
           EXPECT_TRUE(Contains(LastMessage(), "could not be saved"));
           EXPECT_TRUE(Contains(LastMessage(), save.reason)) << LastMessage();
         }
         EXPECT_TRUE(gShow->showFile.IsEmpty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    c.run();
  }
}

// A producer's first movie, from data to finished file: what went wrong on the way.
TEST_F(FirstUseTest, WhatAProducerRunsIntoOnTheWayToAMovie) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"Enter sets the 64th keyframe and says so at the 65th",
       [this] {
         // Each Enter stores a keyframe and moves a second on; the first one is keyframe 0's.
         for (int i = 0; i < kMaxKeyFrames; ++i)
           KeyDown(VK_RETURN);
         ASSERT_EQ(gShow->keyFrameCount, kMaxKeyFrames);
         EXPECT_TRUE(script.shown.empty());
         const int frame = gCurrentFrame;
         KeyDown(VK_RETURN);
         EXPECT_EQ(gShow->keyFrameCount, kMaxKeyFrames);
         EXPECT_EQ(gCurrentFrame, frame);
         EXPECT_EQ(LastMessage(), kKeyFrameLimitText);
         // The file keeps all 64.
         script.files.push_back(Path("full.pvn"));
         Command(kCmdSaveShow);
         FileSpec saved;
         ASSERT_TRUE(saved.SetPath(Path("full.pvn").c_str()));
         gShow->Reset();
         gMainWindow->OpenShow(saved);
         EXPECT_EQ(gShow->keyFrameCount, kMaxKeyFrames);
       }},
      {"a picture loaded as data is refused by name and changes nothing",
       [this] {
         const ChartSettings before = gShow->settings;
         for (const char* picture : {"png-rgb.png", "jpeg-colour.jpg"}) {
           SCOPED_TRACE(picture);
           script.files.push_back(Fixture(picture));
           Command(kCmdLoadData);
           EXPECT_TRUE(Contains(LastMessage(), "so it is no text; nothing imported")) << LastMessage();
           EXPECT_TRUE(Contains(LastMessage(), picture)) << LastMessage();
           EXPECT_EQ(std::memcmp(&gShow->settings, &before, sizeof before), 0);
           EXPECT_FALSE(gShow->modified);
         }
         EXPECT_NE(std::find(script.filters.begin(), script.filters.end(), "Data Files (*.txt, *.csv)"),
                   script.filters.end());
       }},
      {"Load Data takes CSV by its name or by what it holds",
       [this] {
         std::ofstream(Path("votes.csv"), std::ios::binary) << ",\"North, East\",South\r\nJan,380,700\r\n";
         std::ofstream(Path("votes.txt"), std::ios::binary) << ",West\nFeb,410\n";
         std::ofstream(Path("tabs.csv"), std::ios::binary) << ",x\n\"a\tb\",1\n";
         script.files.push_back(Path("votes.csv"));
         Command(kCmdLoadData);
         EXPECT_STREQ(gShow->settings.setNames[0], "North, East");
         EXPECT_STREQ(gShow->settings.setNames[1], "South");
         EXPECT_FLOAT_EQ(gShow->values[1][0], 700.0f);
         script.files.push_back(Path("votes.txt"));
         Command(kCmdLoadData);
         EXPECT_STREQ(gShow->settings.setNames[0], "West");
         EXPECT_STREQ(gShow->settings.labels[0], "Feb");
         EXPECT_FLOAT_EQ(gShow->values[0][0], 410.0f);
         // A .csv name is CSV even with a tab inside a quoted cell.
         script.files.push_back(Path("tabs.csv"));
         Command(kCmdLoadData);
         EXPECT_STREQ(gShow->settings.labels[0], "a\tb");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    c.run();
  }
}
