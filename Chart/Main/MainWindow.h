// The program's frame: the menu bar, the tiled client area with the control strip, and the
// commands and keys of the menus. One per run, in gMainWindow.
#pragma once

#include "../../Common/CrossPlatform/Window.h"
#include "../Doc/Show.h"

#include <cstdint>
#include <string>
#include <functional>

// Menu command ids.
enum MenuCommand : uint32_t {
  kCmdShowTVSafe = 1001,
  kCmdDrawFast = 1002,
  kCmdLoadBackground = 1010,
  kCmdLoadData = 1011,
  kCmdClipboardData = 1012,
  kCmdMakeMovie = 1013,
  kCmdNTSC = 1015,
  kCmdPAL = 1016,
  kCmdFilm = 1017,
  kCmdHelp = 1020,
  kCmdAbout = 1024,
  kCmdFieldOrder = 1030,
  kCmdAspect43 = 1031,
  kCmdAspect169 = 1032,
  kCmdPlayOut = 1033,
  kCmdStopPlayOut = 1034,
  kCmdExit = 2001,
  kCmdSaveShow = 2003,
  kCmdLoadShow = 2004,
  kCmdNewShow = 2005,
  kCmdRecentFile = 2010, // 2010 to 2017: the recent shows, most recent first
  kCmdRecentSeparator = 2018,
  kCmdCopy = 9000,
  kCmdCut = 9001,
  kCmdPaste = 9002,
  kCmdDelete = 9003,
  kCmdUndo = 9004,
  kCmdRedo = 9005,
};

constexpr const char* kTitleBase = "Kelvoworks Plotvane";

// The WM_TIMER id of the play-out's status ticks on the main window.
constexpr uint32_t kPlayOutTimer = 1;

// Render > Play Out and Stop Play Out, and the ticks of the status line while on air: the
// program's, which it sets (none: the items do nothing).
struct PlayOutCommands {
  void (*start)() = nullptr;
  void (*stop)() = nullptr;
  void (*tick)() = nullptr;
};

class CMainWindow : public CWindow {
public:
  // Creates the window and its menus and shows it maximised; the program makes the panes on it.
  CMainWindow();
  // Saves the settings and destroys the window (the program has deleted the panes).
  ~CMainWindow() override;

  long HandleEvent(uint32_t message, uint32_t wParam, int32_t lParam) override;
  void Draw() override;

  // Sets the Edit items from the show's selection, clipboard and history; Undo and Redo name the
  // step they would apply ("Undo Style"). The timeline calls it after every paint, when the
  // selection is found, and the program whenever the history moves.
  void UpdateEditMenu();
  // "Kelvoworks Plotvane", and " - " with the file's name up to its first "." when known; a
  // leading "*" while the show has unsaved changes.
  void SetShowTitle(const FileSpec* file);
  // Puts the "*" on or takes it off as the show's modified mark stands.
  void UpdateTitleMark();
  const char* Title() const { return title_; }

  // The commands, as the menus and keys run them. Save returns whether the show was written.
  void Command(uint32_t id);
  bool SaveShow();
  void LoadShow();
  // Load Show without its save question and dialog: reads the file into a reset show and
  // names the show after it, or says why it could not (the show is then a default one or, when
  // nothing could be read, as it was).
  void OpenShow(const FileSpec& chosen);
  // The reading part of it, which asks and tells nothing and leaves what is on air alone: the
  // show named after the file and first among the recent shows when it loaded.
  CShow::LoadResult ReadShowFile(const FileSpec& chosen);
  // After a load: when pictures or movies of the show are missing, asks once for a folder to
  // find them in.
  void AskForMissingAssets(CShow& show);
  void NewShow();
  void QuickSave();
  void LoadBackground();
  // The background from a file, or none (null): one undo step when the reference changed.
  void OpenBackground(const FileSpec* chosen);
  void LoadDataFile();
  // Imports a data file as Load Data from File does, saying why when it cannot.
  void OpenDataFile(const FileSpec& chosen);
  // A file dropped on the window: a show opens, a data file imports, a picture or movie becomes
  // the background, as their menu commands would.
  void DropFile(uint32_t drop);
  void ClipboardData();
  void ImportData(const char* text, long length);
  // Lays data text over the grid: as CSV when csv, or when it holds commas and no tab (what a
  // spreadsheet copies or saves), else as tab-separated cells; a text with no cells is told.
  // holder names the text in messages ("The clipboard"), where says where it is ("on the
  // clipboard").
  void ImportDataText(const std::string& text, bool csv, const std::string& holder, const std::string& where);
  // Runs lay(column, row) with the cell the data goes to: the data editor's selected cell (the
  // grid stored first and refilled after), else the grid's origin: one undo step, "Import".
  void LayData(const std::function<void(int column, int row)>& lay);
  // WM_KEYDOWN and WM_CHAR through the keyboard map.
  void KeyCode(uint32_t message, uint32_t code);
  // The folder the file dialogs start in: stored from a chosen file's folder, read back.
  void RememberFolder(const FileSpec& file);
  void InitialFolder(FileSpec& folder) const;

  // The File menu's recent shows as the settings list them: "1 name.pvn" and so on, a file no
  // longer there greyed, the unused items and their separator hidden.
  void UpdateRecentMenu();
  // A show opened or saved: first in the recent shows and in the desktop's recently used files.
  void RememberRecent(const FileSpec& file);
  // Opens recent show number index (from 0) as Load Show does, asking first to save a changed
  // show; one that is no longer there is said and taken off the list.
  void OpenRecent(int index);

  // Closing the window or Exit: asks Yes / No / Cancel about a modified show; true when the
  // program may quit (saved, No, or nothing to save), false for Cancel or a save that did not happen.
  bool QuitQuestion();

  // "Make Movie File": the program's Make Movie command, which the program sets (none: the item
  // does nothing).
  int (*makeMovie)() = nullptr;
  PlayOutCommands playOut;

private:
  // Asks to save a modified show; false when the command should stop (Cancel, or a save
  // that did not happen).
  bool SaveQuestion(const char* title);
  char title_[300] = {};
  std::string shownName_;    // the file's name as the title shows it, empty for none
  bool titleMarked_ = false; // whether title_ carries the "*"
};

// The program sets it while its main window exists.
extern CMainWindow* gMainWindow;
