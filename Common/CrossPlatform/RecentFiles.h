// The files opened and saved last: the program's own list, kept in the settings store, and the
// desktop's list of recently used files that file managers and file dialogs show. Plain C++.
#pragma once

#include <string>
#include <vector>

constexpr int kMostRecentFiles = 8;

// The list in the settings, most recent first: the values of "Recent File 1" to "Recent File 8",
// empty ones left out.
std::vector<std::string> ReadRecentFiles();
// Stores files (the first kMostRecentFiles) as "Recent File 1" onwards and empties the keys after
// them. The settings text has a fixed size the other settings need too: an entry that would
// leave less than a quarter of it free is not stored, nor any after it.
void WriteRecentFiles(const std::vector<std::string>& files);
// Puts path first, removes any other entry naming the same file (compared with "." and ".."
// steps and doubled slashes taken out), and keeps the first kMostRecentFiles.
void PutFirst(std::vector<std::string>& files, const std::string& path);

// Records path (absolute) in the desktop's recently used files, recently-used.xbel in
// $XDG_DATA_HOME (~/.local/share when unset), as used by the application name with the command
// exec (as in a desktop entry, "plotvane %f"): a new entry, or the existing one for the same file
// brought up to date with every other program's use of it kept. Every other entry of the file
// stays as it was; the file is replaced whole (WriteFileSafely), never left half written. False,
// with nothing written, when the folder does not exist or the file cannot be read or is not such
// a list.
bool AddDesktopRecentFile(const std::string& path, const std::string& mimeType, const std::string& application,
                          const std::string& exec);
