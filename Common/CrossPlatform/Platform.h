// Start and end of the window layer, its shared fonts and where the program finds its resources.
#pragma once

struct UiFont;
using FontHandle = UiFont*;

// The five shared interface fonts, made by PlatformInit and deleted by PlatformShutdown.
extern FontHandle FontSans8;
extern FontHandle FontSans10;
extern FontHandle FontSans12;
extern FontHandle FontSans13Bold;
extern FontHandle FontSans20;

// Starts the toolkit (once per process), keeps the icon id, makes the shared fonts, keeps the
// application name (cut to 63 characters), empties the dispatch list, installs the toolkit's
// message boxes and dialogs and loads the settings file. Returns 1.
int PlatformInit(const char* applicationName, int iconId);
// Deletes the shared fonts and saves the settings file.
void PlatformShutdown();
const char* ApplicationName();
int ApplicationIconId();

// Full path of a resource file such as "bitmaps/113.png", found in the installed resources
// folder (share/plotvane/resources beside the program's bin folder), or else, for a program
// still in its build tree, in the source tree.
// Writes into out (capacity bytes); false when the file is nowhere.
bool FindResource(const char* relativePath, char* out, int capacity);
