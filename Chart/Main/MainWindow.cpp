#include "MainWindow.h"

#include "../../Common/CrossPlatform/Clipboard.h"
#include "../../Common/CrossPlatform/Dialogs.h"
#include "../../Common/CrossPlatform/Draw.h"
#include "../../Common/CrossPlatform/Messages.h"
#include "../../Common/CrossPlatform/Prefs.h"
#include "../../Common/CrossPlatform/RecentFiles.h"
#include "../../Common/Utilities/Codepage.h"
#include "../../Common/Utilities/Globals.h"
#include "../../Common/Utilities/TextUtils.h"
#include "../Doc/DataRange.h"
#include "../Doc/ImportCsv.h"
#include "../../Common/CrossPlatform/WindowSurface.h"
#include "../Doc/Panes.h"
#include "ControlStrip.h"
#include "Version.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

CMainWindow* gMainWindow = nullptr;

namespace {
constexpr long kClipboardBuffer = 32768;
constexpr long kClipboardMaximum = 32700;

const char kShowFilter[] = "Plotvane Files (*.pvn)|*.pvn|All Files (*.*)|*.*|";
const char kSaveFilter[] = "Plotvane Files (*.pvn)|*.pvn";
const char kDataFilter[] = "Data Files (*.txt, *.csv)|*.txt;*.csv|Tab Delimited Files (*.txt)|*.txt|"
                           "Comma Separated Files (*.csv)|*.csv|All Files (*.*)|*.*|";
const char kBackgroundFilter[] =
    "All Graphics/Movie Files|*.bmp;*.tga;*.tif;*.jpg;*.psd;*.png;*.avi;*.mov"
    "|BMP Files (*.bmp)|*.bmp|Targa Files (*.tga)|*.tga|TIFF Files (*.tif)|*.tif"
    "|Photoshop Files (*.psd)|*.psd"
    "|Jpeg Files (*.jpg)|*.jpg"
    "|PNG Files (*.png)|*.png"
    "|Movie Files (*.avi, *.mov)|*.avi;*.mov"
    "|All Files (*.*)|*.*|";

// The keyboard map: which event a code acts in and what it does.
enum class KeyAction { Copy, Delete, NextKey, SetKey, LoadShow, QuickSave, Paste, Cut, Redo, Undo, Forward,
                       Help, Backward, Stop, FromStart, NextFrame, PreviousFrame, FirstFrame, LastKey, TestRender,
                       Menus, Command };
struct KeyEntry {
  uint32_t code;
  bool asKeyDown;
  bool asChar;
  KeyAction action;
  KeyAction charAction; // the action of the character where it differs (code 112)
  uint32_t command = 0;  // the menu command of KeyAction::Command
};
constexpr KeyEntry kKeyMap[] = {
    {3, true, true, KeyAction::Copy, KeyAction::Copy},
    {8, true, true, KeyAction::Delete, KeyAction::Delete},
    {46, true, true, KeyAction::Delete, KeyAction::Delete},
    {9, false, true, KeyAction::NextKey, KeyAction::NextKey},
    {13, true, false, KeyAction::SetKey, KeyAction::SetKey},
    {15, true, true, KeyAction::LoadShow, KeyAction::LoadShow},
    {19, true, true, KeyAction::QuickSave, KeyAction::QuickSave},
    {22, true, true, KeyAction::Paste, KeyAction::Paste},
    {24, true, true, KeyAction::Cut, KeyAction::Cut},
    {25, true, true, KeyAction::Redo, KeyAction::Redo},
    {26, true, true, KeyAction::Undo, KeyAction::Undo},
    {32, true, true, KeyAction::Forward, KeyAction::Forward},
    {80, true, true, KeyAction::Forward, KeyAction::Forward},
    {96, true, true, KeyAction::Forward, KeyAction::Forward},
    {112, true, true, KeyAction::Help, KeyAction::Forward},
    {74, true, true, KeyAction::Backward, KeyAction::Backward},
    {82, true, true, KeyAction::Backward, KeyAction::Backward},
    {106, true, true, KeyAction::Backward, KeyAction::Backward},
    {114, true, true, KeyAction::Backward, KeyAction::Backward},
    {75, true, true, KeyAction::Stop, KeyAction::Stop},
    {107, true, true, KeyAction::Stop, KeyAction::Stop},
    {76, true, true, KeyAction::Forward, KeyAction::Forward},
    {108, true, true, KeyAction::Forward, KeyAction::Forward},
    {48, true, true, KeyAction::FromStart, KeyAction::FromStart},
    {43, true, true, KeyAction::NextFrame, KeyAction::NextFrame},
    {45, true, true, KeyAction::PreviousFrame, KeyAction::PreviousFrame},
    {36, true, true, KeyAction::FirstFrame, KeyAction::FirstFrame},
    {35, true, true, KeyAction::LastKey, KeyAction::LastKey},
    {100, true, true, KeyAction::TestRender, KeyAction::TestRender},
    // F10 and the Menu key open the menus for the keyboard.
    {VK_F10, true, false, KeyAction::Menus, KeyAction::Menus},
    {VK_APPS, true, false, KeyAction::Menus, KeyAction::Menus},
    // Ctrl with a letter no other key's code or letter stands for (Ctrl+R would be R's
    // backward play, Ctrl+M Enter's character), as characters only: 17 is also Ctrl's own key.
    {14, false, true, KeyAction::Command, KeyAction::Command, kCmdNewShow},
    {5, false, true, KeyAction::Command, KeyAction::Command, kCmdMakeMovie},
    {4, false, true, KeyAction::Command, KeyAction::Command, kCmdLoadData},
    {7, false, true, KeyAction::Command, KeyAction::Command, kCmdClipboardData},
    {2, false, true, KeyAction::Command, KeyAction::Command, kCmdLoadBackground},
    {17, false, true, KeyAction::Command, KeyAction::Command, kCmdExit},
};

// A failed save leaves the old file as it was and the show marked modified; error is the
// errno the save left.
void TellSaveFailed(const FileSpec& file, int error) {
  ShowMessage(("The show could not be saved to " + FileMessage(file.name, FileErrorText(error)) +
               ". Nothing on disk was changed.")
                  .c_str());
}

void Play(int direction) { gControlStrip.Play(direction); }

CWindow* Pane(PaneId pane) { return gPanes ? gPanes->Window(pane) : nullptr; }
} // namespace

CMainWindow::CMainWindow() {
  Create(nullptr, kStyleOverlapped);
  MoveTo(0, 0, 800, 600, false);
  SetShowTitle(nullptr);

  gMenuBar->Attach(*this);
  // The rate in use: a stored FrameRate start-up refused as absurd has fallen back to 2997.
  const int rate = gFrameRate;
  // Each title and item has a letter for the keyboard (Alt+F, then N for New Show); the
  // commands the design left without a key get Ctrl ones that no other key uses.
  gMenuBar->AddMenu("File", 'F');
  gMenuBar->AddMenuItem(kCmdNewShow, "New Show/N", 0, 'N');
  gMenuBar->AddMenuItem(kCmdLoadShow, "Load Show/O", 0, 'L');
  gMenuBar->AddMenuItem(kCmdSaveShow, "Save Show/S", 0, 'S');
  gMenuBar->AddMenuItem(kCmdMakeMovie, "Make Movie File/E", 0, 'M');
  gMenuBar->AddMenuItem(-1, "", 0);
  gMenuBar->AddMenuItem(kCmdLoadData, "Load Data from File/D", 0, 'D');
  gMenuBar->AddMenuItem(kCmdClipboardData, "Get Data from Clipboard/G", 0, 'G');
  gMenuBar->AddMenuItem(kCmdLoadBackground, "Load Background/B", 0, 'B');
  gMenuBar->AddMenuItem(-1, "", 0);
  gMenuBar->AddMenuItem(kCmdNTSC, "NTSC", rate == 2997 ? kMenuChecked : kMenuPlain, 'T');
  gMenuBar->AddMenuItem(kCmdPAL, "PAL", rate == 2500 ? kMenuChecked : kMenuPlain, 'P');
  gMenuBar->AddMenuItem(kCmdFilm, "Film", rate == 2397 ? kMenuChecked : kMenuPlain, 'F');
  gMenuBar->AddMenuItem(-1, "", 0);
  for (int i = 0; i < kMostRecentFiles; ++i)
    gMenuBar->AddMenuItem(kCmdRecentFile + i, "", kMenuHidden);
  gMenuBar->AddMenuSeparator(kCmdRecentSeparator);
  gMenuBar->SetMenuItemState(kCmdRecentSeparator, kMenuHidden);
  gMenuBar->AddMenuItem(kCmdExit, "Exit/Q", 0, 'X');
  UpdateRecentMenu();

  gMenuBar->AddMenu("Edit", 'E');
  gMenuBar->AddMenuItem(kCmdUndo, "Undo/Z", kMenuGrayed, 'U');
  gMenuBar->AddMenuItem(kCmdRedo, "Redo/Y", kMenuGrayed, 'R');
  gMenuBar->AddMenuItem(-1, "", 0);
  gMenuBar->AddMenuItem(kCmdCut, "Cut/X", kMenuGrayed, 'T');
  gMenuBar->AddMenuItem(kCmdCopy, "Copy/C", kMenuGrayed, 'C');
  gMenuBar->AddMenuItem(kCmdPaste, "Paste/V", kMenuGrayed, 'P');
  gMenuBar->AddMenuItem(kCmdDelete, "Delete", kMenuGrayed, 'D');

  // The marks show the switches as the program uses them: any stored value other than 0 is on
  // (a hand-edited 2 or -5 would otherwise gray the item, leaving a switch no one can turn off),
  // and an absurd aspect mode has fallen back to 4:3.
  gMenuBar->AddMenu("Options", 'O');
  gMenuBar->AddMenuItem(kCmdShowTVSafe, "Show TV Safe Area",
                       ReadPrefInt("ShowTVSafe", 0) != 0 ? kMenuChecked : kMenuPlain, 'S');
  gMenuBar->AddMenuItem(kCmdDrawFast, "Draw Chart Fast", ReadPrefInt("DrawFast", 1) != 0 ? kMenuChecked : kMenuPlain,
                       'D');

  const long aspect = gShow ? std::lround(gShow->aspectRatio * 10000.0) : 7500;
  gMenuBar->AddMenu("Render", 'R');
  gMenuBar->AddMenuItem(kCmdFieldOrder, "Flop Field Order", gShow && gShow->fieldSwap ? kMenuChecked : kMenuPlain,
                       'F');
  gMenuBar->AddMenuItem(-1, "", 0);
  gMenuBar->AddMenuItem(kCmdAspect43, "4:3 Aspect Ratio", aspect == 7500 ? kMenuChecked : kMenuPlain, '4');
  gMenuBar->AddMenuItem(kCmdAspect169, "16:9 Aspect Ratio", aspect == 5625 ? kMenuChecked : kMenuPlain, '1');
  gMenuBar->AddMenuItem(-1, "", 0);
  gMenuBar->AddMenuItem(kCmdPlayOut, "Play Out", 0, 'P');
  gMenuBar->AddMenuItem(kCmdStopPlayOut, "Stop Play Out", kMenuGrayed, 'S');

  gMenuBar->AddMenu("Help", 'H');
  gMenuBar->AddMenuItem(kCmdHelp, "Contents", 0, 'C');
  gMenuBar->AddMenuItem(kCmdAbout, "About", 0, 'A');

  Show(kShowMaximized);
}

CMainWindow::~CMainWindow() {
  SavePrefs();
  Destroy();
}

void CMainWindow::SetShowTitle(const FileSpec* file) {
  shownName_.clear();
  if (file && !file->IsEmpty()) {
    char name[1024];
    std::snprintf(name, sizeof name, "%s", file->name);
    FileNameOf(name);
    CutAtDot(name);
    shownName_ = name;
  }
  titleMarked_ = !(gShow && gShow->modified); // differs from the mark, so the title is set
  UpdateTitleMark();
}

void CMainWindow::UpdateTitleMark() {
  const bool marked = gShow && gShow->modified;
  if (marked == titleMarked_)
    return;
  titleMarked_ = marked;
  // The desktop's mark of unsaved changes: a "*" before the title.
  std::string full = std::string(marked ? "*" : "") + kTitleBase;
  if (!shownName_.empty())
    full += " - " + shownName_;
  std::snprintf(title_, sizeof title_, "%.299s", full.c_str());
  SetTitle(title_);
}

void CMainWindow::Draw() {
  CWindowSurface surface(this);
  if (!surface)
    return;
  Rect client;
  GetClientRect(client);
  int tileWidth = kBackgroundTileSize;
  int tileHeight = kBackgroundTileSize;
  if (!ResourceBitmapSize(kBitmapBackgroundTile, tileWidth, tileHeight))
    FillRect(0xC8D0D4, client);
  for (int y = 0; y < client.bottom; y += kBackgroundTileSize)
    for (int x = 0; x < client.right; x += kBackgroundTileSize)
      DrawResourceBitmap(Rect{x, y, x + kBackgroundTileSize, y + kBackgroundTileSize}, kBitmapBackgroundTile, kSrcCopy);
  gControlStrip.Draw();
}

void CMainWindow::UpdateEditMenu() {
  for (uint32_t id : {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete})
    gMenuBar->SetMenuItemState(static_cast<int>(id), kMenuGrayed);
  if (!gShow)
    return;
  if (gShow->selectedKeyFrame >= 1) {
    gMenuBar->SetMenuItemState(kCmdDelete, kMenuPlain);
    gMenuBar->SetMenuItemState(kCmdCut, kMenuPlain);
    gMenuBar->SetMenuItemState(kCmdCopy, kMenuPlain);
  } else if (gShow->selectedKeyFrame == 0) {
    gMenuBar->SetMenuItemState(kCmdCopy, kMenuPlain);
  }
  if (gShow->clipKeyFrame.frame != kNoClip)
    gMenuBar->SetMenuItemState(kCmdPaste, kMenuPlain);
  gMenuBar->SetMenuItemState(kCmdUndo, gShow->CanUndo() ? kMenuPlain : kMenuGrayed);
  gMenuBar->SetMenuItemState(kCmdRedo, gShow->CanRedo() ? kMenuPlain : kMenuGrayed);
  // As desktop editors say what they would take back: "Undo Style", "Redo Import".
  const std::string undo = gShow->UndoName();
  const std::string redo = gShow->RedoName();
  gMenuBar->SetMenuItemText(kCmdUndo, (undo.empty() ? std::string("Undo/Z") : "Undo " + undo + "/Z").c_str(), 'U');
  gMenuBar->SetMenuItemText(kCmdRedo, (redo.empty() ? std::string("Redo/Y") : "Redo " + redo + "/Y").c_str(), 'R');
}

long CMainWindow::HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) {
  switch (message) {
  case WM_MOVE:
    if (CWindow* scene = Pane(PaneId::SceneView))
      PostEvent(scene->Handle(), WM_MOVE, wParam, lParam);
    if (CWindow* timeline = Pane(PaneId::Timeline))
      PostEvent(timeline->Handle(), WM_MOVE, wParam, lParam);
    if (CWindow* tabs = Pane(PaneId::TabPanel))
      PostEvent(tabs->Handle(), WM_SIZE, wParam, lParam);
    break;
  case WM_SIZE:
    for (CWindow* pane : {Pane(PaneId::SceneView), Pane(PaneId::Timeline), Pane(PaneId::TabPanel)})
      if (pane)
        PostEvent(pane->Handle(), WM_SIZE, wParam, lParam);
    break;
  case WM_PAINT:
    Draw();
    break;
  case WM_CLOSE:
    if (QuitQuestion())
      PostQuitEvent(0);
    break;
  case WM_DROPFILES:
    DropFile(wParam);
    break;
  case WM_COMMAND:
    Command(LowWord(wParam));
    break;
  case WM_TIMER:
    if (wParam == kPlayOutTimer && playOut.tick)
      playOut.tick();
    break;
  case WM_KEYDOWN:
  case WM_CHAR:
    KeyCode(message, wParam);
    break;
  case WM_MOUSEMOVE:
    SetCursorKind(kCursorArrow);
    break;
  case WM_LBUTTONDOWN:
    gControlStrip.MouseDown(LowSigned(lParam), HighSigned(lParam));
    break;
  case WM_LBUTTONUP:
    gControlStrip.MouseUp(LowSigned(lParam), HighSigned(lParam));
    break;
  default:
    break;
  }
  return 1;
}

void CMainWindow::Command(uint32_t id) {
  switch (id) {
  case kCmdShowTVSafe:
  case kCmdDrawFast: {
    if (!Pane(PaneId::SceneView))
      break;
    // The stored switches are the ones the scene view shows: it read them when it was made.
    bool tvSafe = ReadPrefInt("ShowTVSafe", 0) != 0;
    bool fast = ReadPrefInt("DrawFast", 1) != 0;
    bool& on = id == kCmdShowTVSafe ? tvSafe : fast;
    on = !on;
    gMenuBar->SetMenuItemCheck(static_cast<int>(id), on);
    WritePrefInt(id == kCmdShowTVSafe ? "ShowTVSafe" : "DrawFast", on ? 1 : 0);
    gPanes->SetDisplaySwitches(tvSafe, fast);
    gPanes->ShowChanged();
    break;
  }
  case kCmdLoadBackground: LoadBackground(); break;
  case kCmdLoadData: LoadDataFile(); break;
  case kCmdClipboardData: ClipboardData(); break;
  case kCmdMakeMovie:
    if (makeMovie)
      makeMovie();
    break;
  case kCmdNTSC:
  case kCmdPAL:
  case kCmdFilm: {
    const int rate = id == kCmdNTSC ? 2997 : id == kCmdPAL ? 2500 : 2397;
    for (uint32_t item : {kCmdNTSC, kCmdPAL, kCmdFilm})
      gMenuBar->SetMenuItemCheck(static_cast<int>(item), item == id);
    gFrameRate = rate;
    WritePrefInt("FrameRate", rate);
    Draw();
    // The timeline's timecode labels follow the new rate too.
    if (gPanes)
      gPanes->Repaint(PanePart::Timeline);
    break;
  }
  case kCmdHelp: ShowHelp(this, "Chart.hlp"); break;
  case kCmdAbout: ShowMessage("Kelvoworks Plotvane, version " PV_VERSION); break;
  case kCmdFieldOrder:
    if (gShow) {
      gShow->fieldSwap = !gShow->fieldSwap;
      gMenuBar->SetMenuItemCheck(kCmdFieldOrder, gShow->fieldSwap);
      WritePrefInt("FieldSwap", gShow->fieldSwap ? 1 : 0);
    }
    Draw();
    break;
  case kCmdAspect43:
  case kCmdAspect169: {
    const bool wide = id == kCmdAspect169;
    gMenuBar->SetMenuItemCheck(kCmdAspect43, !wide);
    gMenuBar->SetMenuItemCheck(kCmdAspect169, wide);
    if (gShow)
      gShow->SetAspectRatio(wide ? 0.5625f : 0.75f);
    WritePrefInt("AspectMode", wide ? 5625 : 7500);
    HandleEvent(WM_MOVE, 0, 0);
    // Repaint behind the panes once they have moved, so no trace of the old strip stays.
    Invalidate();
    break;
  }
  case kCmdPlayOut:
    if (playOut.start)
      playOut.start();
    break;
  case kCmdStopPlayOut:
    if (playOut.stop)
      playOut.stop();
    break;
  case kCmdExit: HandleEvent(WM_CLOSE, 0, 0); break;
  case kCmdRecentFile:
  case kCmdRecentFile + 1:
  case kCmdRecentFile + 2:
  case kCmdRecentFile + 3:
  case kCmdRecentFile + 4:
  case kCmdRecentFile + 5:
  case kCmdRecentFile + 6:
  case kCmdRecentFile + 7: OpenRecent(static_cast<int>(id - kCmdRecentFile)); break;
  case kCmdSaveShow: SaveShow(); break;
  case kCmdLoadShow: LoadShow(); break;
  case kCmdNewShow: NewShow(); break;
  case kCmdCopy:
    if (gShow)
      gShow->CopyKey();
    break;
  case kCmdCut:
    if (gShow)
      gShow->CutKey();
    break;
  case kCmdPaste:
    if (gShow)
      gShow->PasteKey();
    break;
  case kCmdDelete:
    if (gShow)
      gShow->DeleteKey();
    break;
  case kCmdUndo:
    if (gShow)
      gShow->UndoCommand();
    break;
  case kCmdRedo:
    if (gShow)
      gShow->RedoCommand();
    break;
  default: break;
  }
}

void CMainWindow::KeyCode(uint32_t message, uint32_t code) {
  if (code == VK_SHIFT || !gShow)
    return;
  for (const KeyEntry& entry : kKeyMap) {
    if (entry.code != code)
      continue;
    const bool asChar = message == WM_CHAR;
    if ((asChar && !entry.asChar) || (!asChar && !entry.asKeyDown))
      return;
    switch (asChar ? entry.charAction : entry.action) {
    case KeyAction::Copy: Command(kCmdCopy); break;
    case KeyAction::Delete: Command(kCmdDelete); break;
    case KeyAction::NextKey: {
      int target = 0;
      for (int i = 0; i < gShow->keyFrameCount; ++i)
        if (gShow->keyFrames[i].frame > gCurrentFrame) {
          target = gShow->keyFrames[i].frame;
          break;
        }
      gShow->GoToFrame(target, true);
      break;
    }
    case KeyAction::SetKey: gShow->SetKey(); break;
    case KeyAction::LoadShow: Command(kCmdLoadShow); break;
    case KeyAction::QuickSave: QuickSave(); break;
    case KeyAction::Paste: Command(kCmdPaste); break;
    case KeyAction::Cut: Command(kCmdCut); break;
    case KeyAction::Redo: Command(kCmdRedo); break;
    case KeyAction::Undo: Command(kCmdUndo); break;
    case KeyAction::Forward: Play(1); break;
    case KeyAction::Help: Command(kCmdHelp); break;
    case KeyAction::Backward: Play(-1); break;
    case KeyAction::Stop: Play(0); break;
    case KeyAction::FromStart:
      gCurrentFrame = 0;
      Play(1);
      break;
    case KeyAction::NextFrame: gShow->GoToFrame(gCurrentFrame + 1, true); break;
    case KeyAction::PreviousFrame: gShow->GoToFrame(gCurrentFrame - 1, true); break;
    case KeyAction::FirstFrame: gShow->GoToFrame(0, true); break;
    case KeyAction::LastKey: gShow->GoToFrame(gShow->keyFrames[gShow->keyFrameCount - 1].frame, true); break;
    case KeyAction::Menus: gMenuBar->OpenForKeyboard(); break;
    case KeyAction::Command: Command(entry.command); break;
    case KeyAction::TestRender: gControlStrip.TestRender(); break;
    }
    return;
  }
}

void CMainWindow::RememberFolder(const FileSpec& file) {
  char folder[1024];
  std::snprintf(folder, sizeof folder, "%s", file.name);
  FolderOf(folder);
  WritePrefString("InitialFolder", folder);
  WritePrefInt("InitialVrefnum", file.volume);
  WritePrefInt("InitialParID", file.parentId);
}

void CMainWindow::InitialFolder(FileSpec& folder) const {
  char name[256];
  ReadPrefString("InitialFolder", "", name, 255);
  folder.SetPath(name);
  folder.volume = static_cast<int16_t>(ReadPrefInt("InitialVrefnum", 0));
  folder.parentId = ReadPrefInt("InitialParID", 0);
}

bool CMainWindow::SaveQuestion(const char* title) {
  if (!gShow || !gShow->modified)
    return true;
  switch (AskYesNoCancel("Do you want to save current show?", title)) {
  case 1: return SaveShow(); // a save that did not happen keeps the show as it is
  case 0: return true;
  default: return false;
  }
}

bool CMainWindow::QuitQuestion() {
  if (!gShow || !gShow->modified)
    return true;
  // Esc and the box's close button are Cancel: the program stays open with the show as it is.
  switch (AskYesNoCancel("Do you want to save this show?", "Exit Application")) {
  case 1:
    if (SaveShow())
      return true;
    // A save that was asked for and did not happen keeps the program running, so the show
    // is never lost on the way out.
    ShowMessage("The show was not saved, so Plotvane stays open.");
    return false;
  case 0: return true;
  default: return false;
  }
}

bool CMainWindow::SaveShow() {
  if (!gShow)
    return false;
  FileSpec chosen = gShow->showFile;
  FileSpec folder;
  InitialFolder(folder);
  if (!SaveFileDialog(this, chosen, kSaveFilter, ".pvn", &folder))
    return false;
  errno = 0;
  if (!gShow->SaveShowFile(chosen)) {
    TellSaveFailed(chosen, errno);
    return false;
  }
  SetShowTitle(&gShow->showFile);
  RememberFolder(chosen);
  RememberRecent(gShow->showFile);
  return true;
}

void CMainWindow::QuickSave() {
  if (!gShow)
    return;
  if (gShow->showFile.IsEmpty()) {
    SaveShow();
    return;
  }
  const int remembered = gCurrentFrame;
  gShow->GoToFrame(0, true);
  FileSpec file = gShow->showFile;
  errno = 0;
  if (!gShow->SaveShowFile(file))
    TellSaveFailed(file, errno);
  gShow->GoToFrame(remembered, true);
}

void CMainWindow::NewShow() {
  if (!gShow || !SaveQuestion("New Show"))
    return;
  // What is on air is the show being replaced: it goes off air first.
  if (playOut.stop)
    playOut.stop();
  if (gPanes && gPanes->Mode() == kModeEditData) {
    gPanes->ModeChanged(kModeSpin);
    gShow->Reset();
    gPanes->ModeChanged(kModeEditData);
  }
  SetShowTitle(nullptr);
  gShow->Reset();
  gShow->GoToFrame(0, true);
}

void CMainWindow::LoadShow() {
  if (!gShow || !SaveQuestion("New Show"))
    return;
  FileSpec chosen;
  FileSpec folder;
  InitialFolder(folder);
  if (OpenFileDialog(this, chosen, kShowFilter, ".pvn", &folder))
    OpenShow(chosen);
  Draw();
}

void CMainWindow::AskForMissingAssets(CShow& show) {
  auto firstMissing = [&show] {
    for (const AssetLink& link : show.assetLinks)
      if (link.Missing())
        return AssetFileName(link.stored);
    return std::string();
  };
  const int missing = show.MissingAssets();
  if (missing == 0)
    return;
  // Asked once a load, as editors ask to relink: the file the user points at gives the folder
  // where the others are looked for too, for the rest of the run.
  std::string text = (missing == 1 ? std::string("A file this show refers to is missing: ")
                                   : std::to_string(missing) + " files this show refers to are missing, the first: ") +
                     firstMissing().substr(0, 120) + ". Look for " + (missing == 1 ? "it" : "them") +
                     " in another folder?";
  if (!AskYesNo(text.c_str(), "Missing Files"))
    return;
  FileSpec chosen;
  FileSpec folder;
  InitialFolder(folder);
  if (!OpenFileDialog(this, chosen, "All Files (*.*)|*.*|", "", &folder))
    return;
  std::string place = chosen.name;
  place = place.substr(0, place.rfind('/') == std::string::npos ? 0 : place.rfind('/'));
  if (place.empty())
    place = "/";
  if (std::find(show.assetFolders.begin(), show.assetFolders.end(), place) == show.assetFolders.end())
    show.assetFolders.push_back(place);
  // The show now refers to the files where they were found; saving keeps that, and Undo takes it
  // back. Those still missing are named by the load's message.
  show.BeginEdit();
  show.RelinkAssets();
  show.EndEdit("Find Missing Files");
  show.GoToFrame(gCurrentFrame, true);
}

CShow::LoadResult CMainWindow::ReadShowFile(const FileSpec& chosen) {
  RememberFolder(chosen);
  const CShow::LoadResult loaded = gShow->LoadShow(chosen, true);
  if (loaded == CShow::LoadResult::kLoaded) {
    SetShowTitle(&gShow->showFile);
    RememberRecent(gShow->showFile);
  }
  return loaded;
}

void CMainWindow::OpenShow(const FileSpec& chosen) {
  if (!gShow)
    return;
  if (playOut.stop)
    playOut.stop();
  switch (ReadShowFile(chosen)) {
  case CShow::LoadResult::kLoaded: {
    AskForMissingAssets(*gShow);
    // Pictures and movies moved or deleted since the show was saved and not found again: said
    // once, all of them.
    // The show keeps their names, so it finds them again once they are back.
    const std::vector<std::string> missing = gShow->MissingFiles();
    if (!missing.empty())
      ShowMessage(("The show opens without these missing files: " + JoinTexts(missing, ", ") + ".").c_str());
    if (const std::string unreadable = gShow->UnreadableTexturesMessage(); !unreadable.empty())
      ShowMessage(unreadable.c_str());
    // The load drew the frame before it opened the show's background; draw it again so
    // the preview shows the picture the show holds.
    if (gPanes)
      gPanes->ShowChanged();
    break;
  }
  case CShow::LoadResult::kNotAShow:
    // Nothing was read: the open show, its file and its title stay as they were.
    ShowMessage((MessageText(chosen.name) + " is not a Plotvane show.").c_str());
    break;
  case CShow::LoadResult::kDamaged:
    ShowMessage((std::string(chosen.name) + " is a damaged or incomplete Plotvane show, so nothing was loaded.").c_str());
    break;
  case CShow::LoadResult::kCannotOpen:
    // Nothing was read: the show, its file and its title stay as they were.
    ShowMessage((MessageText(chosen.name) + " could not be opened.").c_str());
    break;
  }
}

void CMainWindow::UpdateRecentMenu() {
  const std::vector<std::string> files = ReadRecentFiles();
  const auto nameOf = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
  for (int i = 0; i < kMostRecentFiles; ++i) {
    const int id = kCmdRecentFile + i;
    if (i >= static_cast<int>(files.size())) {
      gMenuBar->SetMenuItemState(id, kMenuHidden);
      continue;
    }
    // The name alone, as desktop editors list them; with its folder's name when two share it.
    const std::filesystem::path path(files[i]);
    std::string label = nameOf(files[i]);
    for (int j = 0; j < static_cast<int>(files.size()); ++j)
      if (j != i && nameOf(files[j]) == label) {
        label += " (" + path.parent_path().filename().string() + ")";
        break;
      }
    // Names on disk are UTF-8; the menu takes Windows-1252 (what it lacks shows as "?").
    Utf8ToWindows1252(label);
    label = std::to_string(i + 1) + " " + label;
    // "/" would start a shortcut label; file names hold none.
    gMenuBar->SetMenuItemText(id, label.c_str(), static_cast<char>('1' + i));
    gMenuBar->SetMenuItemState(id, IsRegularFile(files[i].c_str()) ? kMenuPlain : kMenuGrayed);
  }
  gMenuBar->SetMenuItemState(kCmdRecentSeparator, files.empty() ? kMenuHidden : kMenuPlain);
}

void CMainWindow::RememberRecent(const FileSpec& file) {
  if (file.IsEmpty())
    return;
  std::vector<std::string> files = ReadRecentFiles();
  PutFirst(files, file.name);
  WriteRecentFiles(files);
  UpdateRecentMenu();
  // Where the desktop's own file dialogs and file managers list recent files too; a desktop
  // without that list is left alone.
  AddDesktopRecentFile(files.front(), "application/x-plotvane-show", "Plotvane", "plotvane %f");
}

void CMainWindow::OpenRecent(int index) {
  std::vector<std::string> files = ReadRecentFiles();
  if (!gShow || index < 0 || index >= static_cast<int>(files.size()))
    return;
  FileSpec chosen;
  // Gone since the menu was made: said before anything is asked.
  if (!IsRegularFile(files[index].c_str()) || !chosen.SetPath(files[index].c_str())) {
    ShowMessage((MessageText(files[index]) + " is no longer there, so it was taken off the recent shows.").c_str());
    files.erase(files.begin() + index);
    WriteRecentFiles(files);
    UpdateRecentMenu();
    return;
  }
  if (!SaveQuestion("New Show"))
    return;
  OpenShow(chosen);
  Draw();
}

void CMainWindow::LoadBackground() {
  if (!gShow)
    return;
  FileSpec chosen;
  FileSpec folder;
  InitialFolder(folder);
  if (OpenFileDialog(this, chosen, kBackgroundFilter, ".bmp", &folder)) {
    OpenBackground(&chosen);
  } else {
    // Cancelling is the way to take the background away.
    OpenBackground(nullptr);
  }
}

void CMainWindow::OpenBackground(const FileSpec* chosen) {
  // A new or removed background is part of the show: a step of its history, and leaving asks to
  // save it.
  gShow->BeginEdit();
  if (chosen) {
    gShow->SetBackground(*chosen);
    RememberFolder(*chosen);
  } else {
    gShow->settings.background.name[0] = 0;
    FileSpec none = gShow->settings.background;
    gShow->SetBackground(none);
  }
  gShow->EndEdit(chosen ? "Background" : "Remove Background");
  gShow->GoToFrame(gCurrentFrame, true);
}

void CMainWindow::LoadDataFile() {
  if (!gShow)
    return;
  FileSpec chosen;
  FileSpec folder;
  InitialFolder(folder);
  if (OpenFileDialog(this, chosen, kDataFilter, ".txt", &folder))
    OpenDataFile(chosen);
  Draw();
}

void CMainWindow::OpenDataFile(const FileSpec& chosen) {
  std::string text;
  std::string problem;
  switch (CShow::ReadDataFile(chosen, text, &problem)) {
  case CShow::DataFileRead::kRead: {
    std::string name = chosen.name;
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool csv = name.size() >= 4 && name.compare(name.size() - 4, 4, ".csv") == 0;
    ImportDataText(text, csv, chosen.name, std::string("in ") + chosen.name);
    break;
  }
  case CShow::DataFileRead::kCannotRead:
    ShowMessage((MessageText(chosen.name) + " could not be read.").c_str());
    break;
  case CShow::DataFileRead::kNotText:
    ShowMessage(FileMessage(chosen.name, problem).c_str());
    break;
  }
}

void CMainWindow::DropFile(uint32_t drop) {
  char path[sizeof(FileSpec::name)] = {};
  FileSpec dropped;
  if (!gShow || !DroppedFile(drop, path, sizeof path) || !dropped.SetPath(path))
    return;
  // What the file is, by its name's ending, as the file dialogs' filters tell them apart.
  std::string ending = path;
  const size_t dot = ending.rfind('.');
  ending = dot == std::string::npos || ending.find('/', dot) != std::string::npos ? std::string() : ending.substr(dot);
  for (char& c : ending)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto is = [&](std::initializer_list<const char*> endings) {
    for (const char* e : endings)
      if (ending == e)
        return true;
    return false;
  };
  if (is({".pvn"})) {
    // As Load Show: a changed show is offered for saving first.
    if (SaveQuestion("New Show"))
      OpenShow(dropped);
  } else if (is({".txt", ".csv", ".tsv"})) {
    OpenDataFile(dropped);
  } else if (is({".bmp", ".dib", ".tga", ".tif", ".tiff", ".psd", ".jpg", ".jpeg", ".png", ".avi", ".mov", ".mp4",
                 ".mkv"})) {
    OpenBackground(&dropped);
  } else {
    ShowMessage((MessageText(path) +
                 " cannot be opened here: drop a show (.pvn), a data file (.txt, .csv) or a picture or movie for the "
                 "background.")
                    .c_str());
  }
  Draw();
}

void CMainWindow::ClipboardData() {
  static char buffer[kClipboardBuffer];
  const long count = ReadClipboardText(buffer, kClipboardMaximum);
  const std::string text(buffer, count > 0 ? strnlen(buffer, static_cast<size_t>(count)) : 0);
  ImportDataText(text, false, "The clipboard", "on the clipboard");
  Draw();
}

void CMainWindow::ImportDataText(const std::string& text, bool csv, const std::string& holder,
                                 const std::string& where) {
  const bool lines = text.find_first_of("\r\n") != std::string::npos;
  const bool commas = text.find(',') != std::string::npos;
  bool imported = false;
  if (text.empty()) {
    ShowMessage((holder + " holds no text to import.").c_str());
  } else if (!csv && (text.find('\t') != std::string::npos || (lines && !commas))) {
    // Tab-separated cells, or one column of them.
    ImportData(text.c_str(), static_cast<long>(text.size()));
    imported = true;
  } else if (csv || commas) {
    // What a spreadsheet or a web page copies or saves as comma-separated text, read as
    // plotvane-cli import reads a .csv file.
    DataCells cells;
    CsvFault fault;
    if (ParseCsv(text.data(), text.size(), ',', cells, fault) && !cells.empty()) {
      LayData([&](int column, int row) { gShow->ImportCells(cells, column, row); });
      imported = true;
    } else if (cells.empty() && fault.line == 0) {
      ShowMessage((holder + " holds no cells to import.").c_str());
    } else {
      ShowMessage(("The comma-separated text " + where + " cannot be read: line " + std::to_string(fault.line) + ": " +
                   fault.reason + ". Nothing was imported.")
                      .c_str());
    }
  } else {
    ShowMessage((holder + " holds no tab-separated cells, so nothing was imported.").c_str());
  }
  // Fitting the range is an edit of its own after the import, which the user may decline.
  if (imported && gShow)
    OfferRangeFit(*gShow);
}

void CMainWindow::ImportData(const char* text, long length) {
  LayData([&](int column, int row) { gShow->ImportText(text, length, column, row); });
}

void CMainWindow::LayData(const std::function<void(int column, int row)>& lay) {
  if (!gShow)
    return;
  if (gPanes && gPanes->Mode() == kModeEditData) {
    int column = 0;
    int row = 0;
    gPanes->SelectedCell(column, row);
    gPanes->ModeChanged(kModeSpin);
    gShow->BeginEdit();
    lay(column < 0 ? 0 : column, row < 0 ? 0 : row);
    gShow->EndEdit("Import");
    gPanes->ModeChanged(kModeEditData);
    gPanes->ShowChanged();
    return;
  }
  // The new numbers are an edit like any other: one step of the history, quitting asks to save
  // them, and the chart (with Animate Data its morphed values too) shows them at once.
  gShow->BeginEdit();
  lay(0, 0);
  gShow->EndEdit("Import");
  gShow->GoToFrame(gCurrentFrame, true);
}
