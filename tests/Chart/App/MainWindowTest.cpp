#include "Common/CrossPlatform/Clipboard.h"
#include "ProgramFixture.h"
#include "tests/Chart/Doc/RecordingPanes.h"

#include "Chart/Main/ControlStrip.h"

TEST_F(ProgramTest, StartsWithDefaultsAndSavesTheSettingsAtExit) {
  ASSERT_TRUE(StartProgram());
  EXPECT_FLOAT_EQ(gShow->aspectRatio, 0.75f);
  EXPECT_FALSE(gShow->fieldSwap);
  EXPECT_EQ(gFrameRate, 2997);
  EXPECT_EQ(gShow->maxFrame, 17980);
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane");
  WritePrefInt("MovieWid", 720);
  EndProgram(); // the main window saves, then the layer again
  EXPECT_EQ(SettingsFile(), "[Plotvane]\r\nMovieWid=720\r\n");
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(gShow, nullptr);
  EXPECT_EQ(gPanes, nullptr);
}

TEST_F(ProgramTest, StoredSettingsSetTheShowAndTheMenuMarks) {
  StoreSettings("FrameRate=2500\r\nAspectMode=5625\r\nFieldSwap=1\r\nShowTVSafe=1\r\nDrawFast=0\r\n");
  ASSERT_TRUE(StartProgram());
  EXPECT_EQ(gShow->maxFrame, 15000);
  EXPECT_FLOAT_EQ(gShow->aspectRatio, 0.5625f);
  EXPECT_TRUE(gShow->fieldSwap);
  EXPECT_EQ(Flags(kCmdPAL), 0x1);
  EXPECT_EQ(Flags(kCmdNTSC), 0);
  EXPECT_EQ(Flags(kCmdAspect169), 1);
  EXPECT_EQ(Flags(kCmdAspect43), 0);
  EXPECT_EQ(Flags(kCmdShowTVSafe), 1);
  EXPECT_EQ(Flags(kCmdDrawFast), 0);
  EXPECT_EQ(Flags(kCmdFieldOrder), 1);

  gMainWindow->Command(kCmdNTSC);
  EXPECT_EQ(gFrameRate, 2997);
  EXPECT_EQ(gShow->maxFrame, 15000); // fixed at start-up
  EXPECT_EQ(Flags(kCmdNTSC), 1);
  EXPECT_EQ(Flags(kCmdPAL), 0);
  EXPECT_EQ(ReadPrefInt("FrameRate", 0), 2997);
  gMainWindow->Command(kCmdAspect43);
  EXPECT_FLOAT_EQ(gShow->aspectRatio, 0.75f);
  EXPECT_EQ(ReadPrefInt("AspectMode", 0), 7500);
  EXPECT_EQ(Flags(kCmdAspect43), 1);
  gMainWindow->Command(kCmdFieldOrder);
  EXPECT_FALSE(gShow->fieldSwap);
  EXPECT_EQ(ReadPrefInt("FieldSwap", -1), 0);
}

TEST_F(ProgramTest, AHandEditedSettingsFileGetsMarksThatMatchWhatTheProgramUses) {
  StoreSettings("FrameRate=0\r\nAspectMode=99999999999\r\nFieldSwap=7\r\nShowTVSafe=-5\r\nDrawFast=2\r\n");
  ASSERT_TRUE(StartProgram());
  EXPECT_EQ(gFrameRate, 2997);
  EXPECT_FLOAT_EQ(gShow->aspectRatio, 0.75f);
  EXPECT_TRUE(gShow->fieldSwap);
  // Checked and not grayed, so each switch can still be turned off.
  for (int id : {kCmdNTSC, kCmdAspect43, kCmdFieldOrder, kCmdShowTVSafe, kCmdDrawFast})
    EXPECT_EQ(Flags(id), 1) << id;
  for (int id : {kCmdPAL, kCmdFilm, kCmdAspect169})
    EXPECT_EQ(Flags(id), 0) << id;
}

TEST_F(ProgramTest, MenusAreBuiltInOrderWithShortcutLabels) {
  ASSERT_TRUE(StartProgram());
  const char* titles[] = {"File", "Edit", "Options", "Render", "Help"};
  const std::vector<std::vector<int>> ids = {
      {2005, 2004, 2003, 1013, -1, 1011, 1012, 1010, -1, 1015, 1016, 1017, -1, 2001},
      {9004, 9005, -1, 9001, 9000, 9002, 9003},
      {1001, 1002},
      {1030, -1, 1031, 1032, -1, 1033, 1034},
      {1020, 1024}};
  ASSERT_EQ(gMenuBar->MenuCount(), 5);
  for (int m = 0; m < 5; ++m) {
    char title[64];
    gMenuBar->GetMenuTitle(m, title, sizeof title);
    EXPECT_STREQ(title, titles[m]);
    int got[32];
    int n = gMenuBar->GetMenuItemIds(m, got, 32);
    EXPECT_EQ(std::vector<int>(got, got + n), ids[m]) << titles[m];
  }
  char text[64];
  int flags = 0;
  gMenuBar->GetMenuItem(kCmdLoadShow, text, sizeof text, flags);
  EXPECT_STREQ(text, "Load Show\tCtrl+O");
  gMenuBar->GetMenuItem(kCmdUndo, text, sizeof text, flags);
  EXPECT_STREQ(text, "Undo\tCtrl+Z");
  EXPECT_EQ(flags, 2);
  for (int id : {9000, 9001, 9002, 9003, 9004, 9005})
    EXPECT_EQ(Flags(id), 2) << id;
}

TEST_F(ProgramTest, EditMenuFollowsSelectionClipboardAndUndo) {
  ASSERT_TRUE(StartProgram());
  gShow->selectedKeyFrame = 0;
  gMainWindow->UpdateEditMenu();
  EXPECT_EQ(Flags(kCmdCopy), 0);
  EXPECT_EQ(Flags(kCmdCut), 2);
  EXPECT_EQ(Flags(kCmdDelete), 2);
  EXPECT_EQ(Flags(kCmdPaste), 2);
  gShow->selectedKeyFrame = 2;
  gShow->clipKeyFrame.frame = 10;
  gShow->BeginEdit();
  gShow->settings.style = kStyleLine;
  gShow->EndEdit("Style");
  gMainWindow->UpdateEditMenu();
  for (int id : {kCmdCopy, kCmdCut, kCmdDelete, kCmdPaste, kCmdUndo})
    EXPECT_EQ(Flags(id), 0) << id;
  EXPECT_EQ(Flags(kCmdRedo), 2);
}

TEST_F(ProgramTest, KeysMoveTheFrameSetKeysAndReachPlay) {
  RecordingPanes panes;
  ASSERT_TRUE(StartProgram(&panes));
  gShow->keyFrameCount = 3;
  gShow->keyFrames[1] = gShow->keyFrames[0];
  gShow->keyFrames[2] = gShow->keyFrames[0];
  gShow->keyFrames[1].frame = 30;
  gShow->keyFrames[2].frame = 90;
  Key(WM_KEYDOWN, VK_END);
  EXPECT_EQ(gCurrentFrame, 90);
  Key(WM_KEYDOWN, VK_INSERT);
  EXPECT_EQ(gCurrentFrame, 89);
  Key(WM_CHAR, '+');
  EXPECT_EQ(gCurrentFrame, 90);
  Key(WM_KEYDOWN, VK_HOME);
  EXPECT_EQ(gCurrentFrame, 0);
  gShow->GoToFrame(30, false);
  Key(WM_KEYDOWN, VK_TAB); // Tab acts as a character only
  EXPECT_EQ(gCurrentFrame, 30);
  Key(WM_CHAR, 9);
  EXPECT_EQ(gCurrentFrame, 90);
  Key(WM_CHAR, 9);
  EXPECT_EQ(gCurrentFrame, 0);

  Key(WM_CHAR, 13); // Enter acts as a key-down only
  EXPECT_EQ(gShow->keyFrameCount, 3);
  gShow->GoToFrame(50, false);
  Key(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(gShow->keyFrameCount, 4);

  struct Case {
    uint32_t message, code;
    int direction;
  } cases[] = {{WM_KEYDOWN, VK_SPACE, 1}, {WM_CHAR, ' ', 1},  {WM_KEYDOWN, 'P', 1},    {WM_CHAR, 'p', 1},
               {WM_KEYDOWN, 'J', -1},     {WM_CHAR, 'j', -1}, {WM_KEYDOWN, VK_F3, -1}, {WM_KEYDOWN, 'K', 0},
               {WM_CHAR, 'k', 0},         {WM_KEYDOWN, 'L', 1}, {WM_KEYDOWN, VK_NUMPAD0, 1}};
  // Without the program's panes the strip is not on the main window: Play only takes the
  // direction, which a direction no key gives tells from a key that did not reach it.
  constexpr int kUntouched = 7;
  for (const Case& c : cases) {
    gControlStrip.Play(kUntouched);
    Key(c.message, c.code);
    EXPECT_EQ(gControlStrip.Direction(), c.direction) << c.code;
  }
  gShow->GoToFrame(40, false);
  gControlStrip.Play(kUntouched);
  Key(WM_CHAR, '0');
  EXPECT_EQ(gCurrentFrame, 0);
  EXPECT_EQ(gControlStrip.Direction(), 1);
  gControlStrip.Play(kUntouched);
  Key(WM_KEYDOWN, VK_SHIFT);
  Key(WM_KEYDOWN, 'Q');
  EXPECT_EQ(gControlStrip.Direction(), kUntouched);
  gControlStrip.Play(0);
  Key(WM_KEYDOWN, VK_F1);
  ASSERT_FALSE(script.dialogs.empty());
  EXPECT_NE(script.dialogs.back().find("help/index.html"), std::string::npos);
  EndProgram(); // before the recording panes go
}

TEST_F(ProgramTest, SaveLoadAndNewGoThroughTheQuestionsAndDialogs) {
  ASSERT_TRUE(StartProgram());
  // Ctrl+S on a show without a file asks for one; the extension is added.
  script.files.push_back(Path("Q3 sales.final"));
  Key(WM_CHAR, 19);
  ASSERT_EQ(script.dialogs.size(), 1u);
  EXPECT_EQ(script.dialogs[0], "save:");
  EXPECT_TRUE(std::filesystem::exists(Path("Q3 sales.final")) || std::filesystem::exists(Path("Q3 sales.final.pvn")));
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - Q3 sales");
  char stored[256];
  ReadPrefString("InitialFolder", "", stored, 255);
  EXPECT_EQ(std::string(stored), folder_.string() + "/");

  // New Show on a modified show: Cancel changes nothing.
  gShow->modified = true;
  std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "Kept");
  script.answers.push_back(-1);
  gMainWindow->Command(kCmdNewShow);
  EXPECT_STREQ(gShow->settings.title, "Kept");
  EXPECT_EQ(script.asked.back(), "New Show");

  // No: the show is reset without saving.
  script.answers.push_back(0);
  gMainWindow->Command(kCmdNewShow);
  EXPECT_STRNE(gShow->settings.title, "Kept");
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane");

  // A save that fails says so and keeps the show modified.
  gShow->modified = true;
  script.files.push_back(Path("missing-folder/x.pvn"));
  EXPECT_FALSE(gMainWindow->SaveShow());
  EXPECT_TRUE(gShow->modified);
  EXPECT_NE(script.shown.back().find("could not be saved"), std::string::npos);
}

TEST_F(ProgramTest, TheTitleCarriesAStarWhileTheShowHasUnsavedChanges) {
  ASSERT_TRUE(StartProgram());
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane");
  // An edit through the keys (Enter sets a keyframe) marks it; a save names the show and clears it.
  PostEvent(gMainWindow->Handle(), WM_KEYDOWN, 13, 0);
  Drain();
  EXPECT_STREQ(gMainWindow->Title(), "*Kelvoworks Plotvane");
  script.files.push_back(Path("Q3 sales.pvn"));
  PostEvent(gMainWindow->Handle(), WM_CHAR, 19, 0); // Ctrl+S
  Drain();
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - Q3 sales");
  // A data import is a change too; a failed save keeps the mark.
  std::ofstream(Path("d.txt"), std::ios::binary) << "\tA\r\nN\t101\r\n";
  script.files.push_back(Path("d.txt"));
  PostEvent(gMainWindow->Handle(), WM_COMMAND, kCmdLoadData, 0);
  Drain();
  EXPECT_STREQ(gMainWindow->Title(), "*Kelvoworks Plotvane - Q3 sales");
  script.files.push_back(Path("missing-folder/x.pvn"));
  EXPECT_FALSE(gMainWindow->SaveShow());
  EXPECT_STREQ(gMainWindow->Title(), "*Kelvoworks Plotvane - Q3 sales");
  // Loading the saved show, or New Show after No, starts unmarked.
  script.answers.push_back(0);
  script.files.push_back(Path("Q3 sales.pvn"));
  PostEvent(gMainWindow->Handle(), WM_COMMAND, kCmdLoadShow, 0);
  Drain();
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - Q3 sales");
  gShow->SetModified(true);
  EXPECT_STREQ(gMainWindow->Title(), "*Kelvoworks Plotvane - Q3 sales");
  script.answers.push_back(0);
  PostEvent(gMainWindow->Handle(), WM_COMMAND, kCmdNewShow, 0);
  Drain();
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane");
}

TEST_F(ProgramTest, AFailedLoadNeverNamesTheShowAfterTheChosenFile) {
  ASSERT_TRUE(StartProgram());
  script.files.push_back(Path("kept.pvn"));
  ASSERT_TRUE(gMainWindow->SaveShow());

  // A file that cannot be opened changes nothing: the show keeps its file and title.
  std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "Unsaved edit");
  script.files.push_back(Path("missing.pvn"));
  gMainWindow->Command(kCmdLoadShow);
  EXPECT_NE(script.shown.back().find("could not be opened"), std::string::npos);
  EXPECT_STREQ(gShow->showFile.name, Path("kept.pvn").c_str());
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - kept");
  EXPECT_STREQ(gShow->settings.title, "Unsaved edit");

  // A file that is not a show is never taken as the show's file: the user's data file keeps
  // its bytes when Ctrl+S follows.
  const std::string notes = "Jan\t12\r\nFeb\t15\r\n";
  std::ofstream(Path("notes.txt"), std::ios::binary) << notes;
  gShow->modified = false;
  script.files.push_back(Path("notes.txt"));
  gMainWindow->Command(kCmdLoadShow);
  EXPECT_NE(script.shown.back().find("is not a Plotvane show"), std::string::npos);
  EXPECT_STREQ(gShow->showFile.name, Path("kept.pvn").c_str());
  Key(WM_CHAR, 19);
  std::ifstream in(Path("notes.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notes);
}

TEST_F(ProgramTest, QuickSaveWritesTheNamedFileOrSaysItCouldNot) {
  ASSERT_TRUE(StartProgram());
  std::filesystem::create_directories(Path("shows"));
  script.files.push_back(Path("shows/q.pvn"));
  ASSERT_TRUE(gMainWindow->SaveShow());
  const size_t dialogs = script.dialogs.size();

  // Quick save rewrites the show's own file from frame 0 and comes back to the frame shown.
  gShow->GoToFrame(40, false);
  gShow->SetKey(); // moves on by a second
  ASSERT_TRUE(gShow->modified);
  const int shown = gCurrentFrame;
  Key(WM_CHAR, 19);
  EXPECT_EQ(script.dialogs.size(), dialogs) << "a named show saves without asking";
  EXPECT_FALSE(gShow->modified);
  EXPECT_EQ(gCurrentFrame, shown);
  CShow reread;
  FileSpec file;
  file.SetPath(Path("shows/q.pvn").c_str());
  ASSERT_TRUE(reread.LoadShowFile(file, false));
  EXPECT_EQ(reread.keyFrameCount, 2);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Path("shows")))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"q.pvn"}) << "no temporary stays behind";

  // Its folder gone: the save says so and the show still needs saving.
  std::filesystem::remove_all(Path("shows"));
  gShow->GoToFrame(60, false);
  gShow->SetKey();
  ASSERT_TRUE(gShow->modified);
  Key(WM_CHAR, 19);
  EXPECT_TRUE(gShow->modified);
  ASSERT_FALSE(script.shown.empty());
  EXPECT_NE(script.shown.back().find("could not be saved"), std::string::npos);
  EXPECT_STREQ(gShow->showFile.name, Path("shows/q.pvn").c_str());
}

TEST_F(ProgramTest, ClosingAsksOnlyForAModifiedShow) {
  ASSERT_TRUE(StartProgram());
  gMainWindow->HandleEvent(WM_CLOSE, 0, 0);
  Drain();
  EXPECT_TRUE(quitPosted);
  EXPECT_TRUE(script.asked.empty());

  quitPosted = false;
  gShow->modified = true;
  script.answers.push_back(0);
  gMainWindow->Command(kCmdExit);
  Drain();
  EXPECT_EQ(script.asked, std::vector<std::string>{"Exit Application"});
  EXPECT_TRUE(quitPosted);
  EXPECT_TRUE(script.dialogs.empty());

  // Yes, then the save dialog is cancelled: nothing was saved, so the program stays.
  quitPosted = false;
  script.answers.push_back(1);
  gMainWindow->HandleEvent(WM_CLOSE, 0, 0);
  Drain();
  EXPECT_FALSE(quitPosted);

  // Cancel (Esc, or the box's close button): the program stays with the show still to save.
  script.shown.clear();
  script.dialogs.clear();
  script.answers.push_back(-1);
  PostEvent(gMainWindow->Handle(), WM_CLOSE, 0, 0);
  Drain();
  EXPECT_FALSE(quitPosted);
  EXPECT_TRUE(gShow->modified);
  EXPECT_TRUE(script.dialogs.empty()) << "Cancel asks for no file";
  EXPECT_TRUE(script.shown.empty());
}


TEST_F(ProgramTest, ImportsFromAFileAndFromTheClipboard) {
  RecordingPanes panes;
  ASSERT_TRUE(StartProgram(&panes));
  std::ofstream(Path("data.txt"), std::ios::binary) << "\tNorth\tSouth\r\nJan\t101.5\t7\r\n";
  script.files.push_back(Path("data.txt"));
  gShow->modified = false;
  gMainWindow->Command(kCmdLoadData);
  EXPECT_FLOAT_EQ(gShow->values[0][0], 101.5f);
  EXPECT_STREQ(gShow->settings.setNames[0], "North");
  EXPECT_STREQ(gShow->settings.labels[0], "Jan");
  // An import is an edit: the chart shows it now, and quitting would ask to save it.
  EXPECT_TRUE(gShow->modified);
  EXPECT_FALSE(panes.frames.empty()) << "the scene view still shows the old numbers";
  gShow->modified = false;
  ASSERT_TRUE(WriteClipboardText("\tWest\r\n"));
  gMainWindow->Command(kCmdClipboardData);
  EXPECT_STREQ(gShow->settings.setNames[0], "West");
  EXPECT_TRUE(gShow->modified);

  // In the data editor the text lands at the selected cell.
  panes.mode = kModeEditData;
  ASSERT_TRUE(WriteClipboardText("42\r\n"));
  gMainWindow->Command(kCmdClipboardData);
  EXPECT_EQ(panes.mode, kModeEditData);
  EXPECT_FLOAT_EQ(gShow->values[0][1], 42.0f);
  EXPECT_TRUE(gShow->modified);

  // An empty clipboard says so and changes nothing.
  panes.mode = kModeMove;
  gShow->modified = false;
  ASSERT_TRUE(WriteClipboardText(""));
  gMainWindow->Command(kCmdClipboardData);
  ASSERT_FALSE(script.shown.empty());
  EXPECT_EQ(script.shown.back(), "The clipboard holds no text to import.");
  EXPECT_FALSE(gShow->modified);
  EXPECT_FLOAT_EQ(gShow->values[0][1], 42.0f);
  EndProgram();
}

TEST_F(ProgramTest, CommaTextOnTheClipboardIsReadAsCsvAndOtherTextIsNamed) {
  ASSERT_TRUE(StartProgram());
  // As a spreadsheet copies CSV: quoted fields may hold commas; lines end in LF.
  ASSERT_TRUE(WriteClipboardText(",North,\"South, coast\"\nJan,101.5,7\nFeb,3,\"4\"\n"));
  PostEvent(gMainWindow->Handle(), WM_COMMAND, kCmdClipboardData, 0);
  Drain();
  EXPECT_TRUE(script.shown.empty()) << script.shown.back();
  EXPECT_STREQ(gShow->settings.setNames[0], "North");
  EXPECT_STREQ(gShow->settings.setNames[1], "South, coast");
  EXPECT_STREQ(gShow->settings.labels[0], "Jan");
  EXPECT_STREQ(gShow->settings.labels[1], "Feb");
  EXPECT_FLOAT_EQ(gShow->values[0][0], 101.5f);
  EXPECT_FLOAT_EQ(gShow->values[1][1], 4.0f);

  // Text that is neither says so and changes nothing.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"just words", "The clipboard holds no tab-separated cells, so nothing was imported."},
      {"a,\"b\nc", "The comma-separated text on the clipboard cannot be read: line 1: a quoted field is never "
                   "closed. Nothing was imported."},
  };
  for (const auto& c : refused) {
    script.shown.clear();
    gShow->modified = false;
    ASSERT_TRUE(WriteClipboardText(c.text));
    PostEvent(gMainWindow->Handle(), WM_COMMAND, kCmdClipboardData, 0);
    Drain();
    ASSERT_EQ(script.shown.size(), 1u) << c.text;
    EXPECT_EQ(script.shown[0], c.message);
    EXPECT_FALSE(gShow->modified) << c.text;
    EXPECT_STREQ(gShow->settings.setNames[0], "North");
  }
  EndProgram();
}

TEST_F(ProgramTest, EveryMenuAndItemHasAKeyboardLetterAndTheFileCommandsHaveKeys) {
  ASSERT_TRUE(StartProgram());
  // A letter for each title and each item, none twice in one menu (or among the titles).
  std::string titles;
  for (int m = 0; m < gMenuBar->MenuCount(); ++m) {
    const char title = static_cast<char>(std::tolower(gMenuBar->MenuMnemonic(m)));
    ASSERT_NE(title, 0) << "menu " << m;
    EXPECT_EQ(titles.find(title), std::string::npos) << "menu " << m;
    titles += title;
    int ids[64];
    std::string letters;
    for (int i = 0, count = gMenuBar->GetMenuItemIds(m, ids, 64); i < count; ++i) {
      if (ids[i] < 0)
        continue;
      const char letter = static_cast<char>(std::tolower(gMenuBar->ItemMnemonic(ids[i])));
      EXPECT_NE(letter, 0) << "item " << ids[i];
      EXPECT_EQ(letters.find(letter), std::string::npos) << "item " << ids[i];
      letters += letter;
    }
  }
  char text[64];
  int flags = 0;
  ASSERT_TRUE(gMenuBar->GetMenuItem(kCmdNewShow, text, sizeof text, flags));
  EXPECT_STREQ(text, "New Show\tCtrl+N") << "the marker of the letter is not part of the text";

  // F10 and the Menu key open the File menu for the keyboard.
  for (uint32_t key : {VK_F10, VK_APPS}) {
    PostEvent(gMainWindow->Handle(), WM_KEYDOWN, key, 1);
    Drain();
    EXPECT_EQ(gMenuBar->OpenMenu(), 0) << key;
    gMenuBar->CloseMenus();
  }

  // Ctrl with a letter, as the keys arrive: the key-down of the letter and its control character.
  const struct {
    char letter;
    const char* dialog; // what the command opened first
  } keys[] = {{'D', "open:"}, {'B', "open:"}, {'E', "(form)"}, {'N', ""}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.letter);
    script.dialogs.clear();
    gShow->modified = false;
    gCurrentFrame = 40;
    PostEvent(gMainWindow->Handle(), WM_KEYDOWN, static_cast<uint32_t>(k.letter), 1);
    PostEvent(gMainWindow->Handle(), WM_CHAR, static_cast<uint32_t>(k.letter - 'A' + 1), 1);
    if (std::string(k.dialog) == "(form)")
      PostTyping(gMainWindow->Handle(), "\x1b"); // Esc on the Make Movie form, once it is open
    Drain();
    if (std::string(k.dialog) == "open:")
      EXPECT_EQ(script.dialogs.size(), 1u);
    else
      EXPECT_TRUE(script.dialogs.empty());
    EXPECT_EQ(gCurrentFrame, k.letter == 'N' ? 0 : 40) << "New Show goes back to frame 0";
  }
  ASSERT_TRUE(WriteClipboardText("\tByKey\r\n"));
  PostEvent(gMainWindow->Handle(), WM_CHAR, 7, 1); // Ctrl+G
  Drain();
  EXPECT_STREQ(gShow->settings.setNames[0], "ByKey");
  gShow->modified = false;
  PostEvent(gMainWindow->Handle(), WM_CHAR, 17, 1); // Ctrl+Q
  Drain();
  EXPECT_TRUE(quitPosted);
}

TEST_F(ProgramTest, AFileDroppedOnTheWindowDoesWhatItsMenuCommandDoes) {
  ASSERT_TRUE(StartProgram());
  // A show to open, a data file to import and a picture for the background, as the desktop
  // drops them through the event queue.
  script.files.push_back(Path("dropped.pvn"));
  std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "Dropped show");
  ASSERT_TRUE(gMainWindow->SaveShow());
  std::snprintf(gShow->settings.title, sizeof gShow->settings.title, "Changed since");
  gShow->modified = true;
  std::ofstream(Path("votes.txt"), std::ios::binary) << "\tYes\tNo\r\nNorth\t380\t700\r\n";
  const std::string back = Path("back.png");
  ASSERT_EQ(std::system(("convert -size 8x6 xc:red '" + back + "'").c_str()), 0);

  // The show: a changed one is offered for saving first; No drops the change.
  script.answers.push_back(0);
  ASSERT_TRUE(PostDroppedFile(gMainWindow->Handle(), Path("dropped.pvn").c_str(), 300, 200));
  Drain();
  EXPECT_EQ(script.asked.back(), "New Show");
  EXPECT_STREQ(gShow->settings.title, "Dropped show");
  EXPECT_STREQ(gMainWindow->Title(), "Kelvoworks Plotvane - dropped");

  // Data, as Load Data from File imports it.
  ASSERT_TRUE(PostDroppedFile(gMainWindow->Handle(), Path("votes.txt").c_str(), 300, 200));
  Drain();
  EXPECT_STREQ(gShow->settings.setNames[0], "Yes");
  EXPECT_EQ(gShow->values[1][0], 700.0f);

  // A picture becomes the background.
  ASSERT_TRUE(PostDroppedFile(gMainWindow->Handle(), back.c_str(), 900, 200));
  Drain();
  EXPECT_STREQ(gShow->settings.background.name, back.c_str());
  EXPECT_TRUE(gShow->modified);

  // Anything else says what it takes and changes nothing.
  std::ofstream(Path("notes.doc")) << "x";
  ASSERT_TRUE(PostDroppedFile(gMainWindow->Handle(), Path("notes.doc").c_str(), 300, 200));
  Drain();
  EXPECT_NE(script.shown.back().find("drop a show (.pvn), a data file"), std::string::npos) << script.shown.back();
  EXPECT_STREQ(gShow->settings.background.name, back.c_str());
  EndProgram();
}
