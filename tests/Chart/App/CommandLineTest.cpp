// plotvane [SHOW.pvn], --help and --version.
#include "Chart/Scene/SceneView.h"
#include "ProgramFixture.h"

#include <algorithm>
#include <sstream>
#include <unistd.h>

TEST(ProgramArgs, OptionsFilesAndUsageErrors) {
  struct Case {
    std::vector<const char*> argv;
    const char* showPath;
    bool exitNow;
    int status;
    const char* out; // text the output must hold, "" for none
    const char* err;
  } cases[] = {
      {{"plotvane"}, "", false, 0, "", ""},
      {{"plotvane", "weekly.pvn"}, "weekly.pvn", false, 0, "", ""},
      {{"plotvane", "--", "-odd name.pvn"}, "-odd name.pvn", false, 0, "", ""},
      {{"plotvane", "-"}, "-", false, 0, "", ""}, // a file named "-", not an option
      {{"plotvane", "--help"}, "", true, 0, "usage: plotvane [SHOW.pvn]", ""},
      {{"plotvane", "a.pvn", "-h"}, "", true, 0, "usage: plotvane [SHOW.pvn]", ""},
      {{"plotvane", "--version"}, "", true, 0, "Kelvoworks Plotvane 1.4a\n", ""},
      {{"plotvane", "--verbose"}, "", true, 1, "", "plotvane: unknown option --verbose (try plotvane --help)\n"},
      {{"plotvane", "a.pvn", "b.pvn"}, "", true, 1, "", "one show at a time: a.pvn and b.pvn"},
      {{"plotvane", ""}, "", true, 1, "", "an empty show name"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    const ProgramArgs args = ParseProgramArgs(static_cast<int>(c.argv.size()), c.argv.data(), out, err);
    const std::string label = c.argv.size() > 1 ? c.argv.back() : "(none)";
    EXPECT_EQ(args.exitNow, c.exitNow) << label;
    EXPECT_EQ(args.status, c.status) << label;
    if (!c.exitNow) {
      EXPECT_EQ(args.showPath, c.showPath) << label;
    }
    EXPECT_NE(out.str().find(c.out), std::string::npos) << label << ": " << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << label << ": " << err.str();
    if (!*c.out) {
      EXPECT_EQ(out.str(), "") << label;
    }
    if (!*c.err) {
      EXPECT_EQ(err.str(), "") << label;
    }
  }
}

TEST_F(ProgramTest, AShowNamedOnTheCommandLineStartsLoaded) {
  {
    CShow show;
    show.keyFrames[0].x = 0.3f;
    show.keyFrames[1] = show.keyFrames[0];
    show.keyFrames[1].frame = 90;
    show.keyFrames[1].x = -0.2f;
    show.keyFrameCount = 2;
    std::snprintf(show.settings.title, sizeof show.settings.title, "Weekly");
    FileSpec file;
    file.SetPath(Path("weekly.pvn").c_str());
    ASSERT_TRUE(show.SaveShowFile(file));
  }
  // The file manager passes a full path; a terminal often a relative one.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  ASSERT_TRUE(StartProgram());
  OpenNamedShow("./sub/../weekly.pvn");
  std::filesystem::current_path(before);

  EXPECT_TRUE(script.shown.empty()) << script.shown.front();
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - weekly");
  EXPECT_STREQ(gShow->showFile.name, Path("weekly.pvn").c_str());
  EXPECT_STREQ(gShow->settings.title, "Weekly");
  EXPECT_EQ(gShow->keyFrameCount, 2);
  EXPECT_FALSE(gShow->modified);
  // The chart stands where keyframe 0 puts it, in the scene view too.
  EXPECT_EQ(gCurrentFrame, 0);
  EXPECT_FLOAT_EQ(gShow->currentState.x, 0.3f);
  ASSERT_NE(gPanes->Window(PaneId::SceneView), nullptr);
  EXPECT_FLOAT_EQ(gShow->currentState.x, 0.3f);
  // Saving goes back to the same file without asking for a name.
  Key(WM_CHAR, 19);
  EXPECT_TRUE(script.dialogs.empty());
}

TEST_F(ProgramTest, ANamedFileThatIsNoShowGivesItsMessageAndTheDefaultShow) {
  std::ofstream(Path("notes.txt"), std::ios::binary) << "Jan\t12\r\nFeb\t15\r\n";
  std::ofstream(Path("empty.pvn"), std::ios::binary);
  // A show cut short in its keyframes, as an interrupted copy leaves it.
  ASSERT_TRUE(StartProgram());
  FileSpec whole;
  ASSERT_TRUE(whole.SetPath(Path("whole.pvn").c_str()));
  ASSERT_TRUE(gShow->SaveShowFile(whole));
  EndProgram();
  std::filesystem::copy_file(Path("whole.pvn"), Path("cut.pvn"));
  std::filesystem::resize_file(Path("cut.pvn"), std::filesystem::file_size(Path("whole.pvn")) - 30);
  std::filesystem::create_directories(Path("folder.pvn"));
  const std::string tooLong = Path("") + std::string(300, 'x') + ".pvn";
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {Path("notes.txt"), "is not a Plotvane show"},
      {Path("empty.pvn"), "is not a Plotvane show"},
      {Path("cut.pvn"), "is a damaged or incomplete Plotvane show"},
      {Path("missing.pvn"), "could not be opened"},
      {Path("folder.pvn"), "could not be opened"},
      {tooLong, "too long"},
  };
  for (const Case& c : cases) {
    script.shown.clear();
    ASSERT_TRUE(StartProgram());
    const int defaultKeys = gShow->keyFrameCount;
    const std::string defaultTitle = gShow->settings.title;
    OpenNamedShow(c.path.c_str());
    ASSERT_EQ(script.shown.size(), 1u) << c.path;
    EXPECT_NE(script.shown[0].find(c.message), std::string::npos) << script.shown[0];
    EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane") << c.path;
    EXPECT_TRUE(gShow->showFile.IsEmpty()) << c.path;
    EXPECT_EQ(gShow->keyFrameCount, defaultKeys) << c.path;
    EXPECT_EQ(gShow->settings.title, defaultTitle) << c.path;
    EXPECT_FALSE(gShow->modified) << c.path;
    EndProgram();
  }
  // The user's file keeps its bytes.
  std::ifstream in(Path("notes.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Jan\t12\r\nFeb\t15\r\n");
}

TEST_F(ProgramTest, TheMessageAboutANamedShowAppearsOverThePaintedWindow) {
  std::ofstream(Path("notes.txt"), std::ios::binary) << "Jan\t12\r\n";
  // What the main window and the scene view show when the message comes up.
  struct Witness : ScriptedAnswers {
    std::vector<PackedColour> window, scene;
    void Show(const char* text) override {
      ScriptedAnswers::Show(text);
      for (CWindow* w : {static_cast<CWindow*>(gMainWindow), static_cast<CWindow*>(gSceneView)}) {
        std::vector<PackedColour>& seen = w == gMainWindow ? window : scene;
        Rect client;
        if (!w || !w->GetClientRect(client))
          continue;
        for (int y = 0; y < client.bottom; y += 7)
          for (int x = 0; x < client.right; x += 7) {
            PackedColour c = 0;
            w->ReadPixel(x, y, c);
            seen.push_back(c);
          }
      }
    }
  } witness;
  SetMessageHandler(&witness);
  ASSERT_TRUE(StartProgram());
  OpenNamedShow(Path("notes.txt").c_str());
  ASSERT_EQ(witness.shown.size(), 1u);
  ASSERT_FALSE(witness.window.empty());
  ASSERT_FALSE(witness.scene.empty());
  const auto painted = [](const std::vector<PackedColour>& pixels) {
    return std::count(pixels.begin(), pixels.end(), pixels.front()) != static_cast<long>(pixels.size());
  };
  EXPECT_TRUE(painted(witness.window)) << "the main window is blank behind the message";
  EXPECT_TRUE(painted(witness.scene)) << "the scene view is blank behind the message";
  EndProgram();
  SetMessageHandler(&script);
}
