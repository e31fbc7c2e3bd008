// The toolkit's dialogs: file selection, the font chooser and help. Message boxes are in
// Messages.h. Every dialog goes through DialogHandler so tests (and the batch tool) answer.
#pragma once

#include "FileSpec.h"

#include <string>

class CWindow;
struct FontSpec;

// Filters are pairs of a description and a pattern, each followed by "|":
// "Tab Delimited Files (*.txt)|*.txt|All Files (*.*)|*.*|". The first pair is selected.

// Returns true with the chosen file's full path in result.name, false on cancel. A proposed
// name ending in "/" or "\" loses that character; both numbers of result become 0.
bool OpenFileDialog(CWindow* owner, FileSpec& result, const char* filter, const char* defaultExtension,
                    const FileSpec* initialFolder);
// result.name is the proposed name on entry. The default extension (".pvn") is appended to a
// name typed without one, and the user is asked before an existing file is overwritten.
bool SaveFileDialog(CWindow* owner, FileSpec& result, const char* filter, const char* defaultExtension,
                    const FileSpec* initialFolder);
// The font chooser over the first three fields of a show font: size in points, style bits
// and face. The dialog gets the cell height trunc(size × 1.333 + 0.5) and gives back
// size = trunc(height × 0.75 + 0.5). Rewrites the three when the user confirms; unchanged on
// cancel. Returns 1.
int ChooseFontDialog(CWindow* owner, FontSpec& spec);
// Opens the program's HTML help in the desktop's browser (the name is the platform's help file
// name; the program's own help page is shown whatever it is).
void ShowHelp(CWindow* owner, const char* helpFile);

// One compressor the "Compression Settings" dialog offers.
struct CompressorOffer {
  const char* name = "";  // what the list shows
  bool keyFrames = false; // takes a key-frame interval (compressors that are not intra-only)
  bool available = true;  // this system can use it; an unavailable one is shown but not chosen
  bool alpha = false;     // keeps alpha: offers "Millions of Colors+" and a key movie
};
// What the dialog shows on entry and gives back on OK.
struct CompressionChoice {
  int selected = 0;         // index into the offers
  int quality = 100;        // 0 to 100
  int keyFrameInterval = 1; // frames from one key frame to the next, 1 to kMaxKeyFrameInterval
  bool alpha = false;       // "Millions of Colors+" rather than "Millions of Colors"
  bool keyMovie = false;    // a key movie beside the fill (with alpha only)
  // The movie's rate written exactly (29.97 as 30000/1001) rather than in hundredths: the box
  // shows exactRateText and can be ticked only where exactRateOffered.
  bool exactRateOffered = false;
  bool exactRate = false;
  std::string exactRateText;
};
constexpr int kMaxKeyFrameInterval = 9999;

// "Compression Settings": the container's compressors with the one in choice preselected, the
// quality and, for a compressor with key frames, the key-frame interval; OK and Cancel. Enter
// accepts what is selected, Esc cancels. True with choice rewritten on OK (its values brought
// into range and onto an available compressor), false on cancel with choice unchanged. With no
// one to ask (no dialog handler) the preselected compressor is accepted.
bool CompressionSettingsDialog(CWindow* owner, const CompressorOffer* offers, int count, CompressionChoice& choice);

// What the toolkit shows, after the layer has prepared the arguments.
// A dialog works on a path of at most 255 bytes (Windows-1252).
struct DialogHandler {
  virtual ~DialogHandler() = default;
  // path: proposed name on entry, chosen path on return. filterPairs: description and pattern
  // pairs already split. Return false on cancel.
  virtual bool OpenFile(char* path, const char* const* filterPairs, int pairCount, const char* initialFolder) = 0;
  virtual bool SaveFile(char* path, const char* const* filterPairs, int pairCount, const char* defaultExtension,
                        const char* initialFolder) = 0;
  // face (at most 31 characters), pixel height (cell height), bold, italic, underline in and out.
  virtual bool ChooseFont(char* face, int& height, bool& bold, bool& italic, bool& underline) = 0;
  // Opens a document (a file path) in the desktop's viewer; false when that failed.
  virtual bool OpenDocument(const char* path) = 0;
  // The compression settings, with choice as CompressionSettingsDialog prepared it; false on
  // cancel. A handler that does not ask accepts what is preselected, as Enter would.
  virtual bool ChooseCompression(const CompressorOffer* /*offers*/, int /*count*/, CompressionChoice& /*choice*/) {
    return true;
  }
};
// Installs handler (not owned; null restores the layer's own) and returns the previous one.
DialogHandler* SetDialogHandler(DialogHandler* handler);

// Splits a "|" filter into at most maximum description and pattern pairs in storage
// (kFilterStorageBytes); returns the number of pairs. pairs receives 2 × count pointers into
// storage.
constexpr int kFilterStorageBytes = 512;
int SplitFilter(const char* filter, char* storage, const char** pairs, int maximum);
// Appends the default extension (".pvn") to path when its file name has no extension.
void ApplyDefaultExtension(char* path, int capacity, const char* defaultExtension);
