// A companion library loaded at run time by file name: from the program's own library folders
// (the folder of the executable and, installed, lib/plotvane beside its bin folder), else the
// system's library path; never the current folder.
#pragma once

#include <string>
#include <vector>

class CCompanionLibrary {
public:
  CCompanionLibrary() = default;
  ~CCompanionLibrary() { Release(); }
  CCompanionLibrary(const CCompanionLibrary&) = delete;
  CCompanionLibrary& operator=(const CCompanionLibrary&) = delete;

  // fileName is a bare name such as "KelvoRTV.so"; a name with a "/" is refused.
  bool Load(const char* fileName);
  // The entry's address, or null when the library is not loaded or lacks it.
  void* Find(const char* entry) const;
  void Release();
  bool IsLoaded() const { return handle_ != nullptr; }

private:
  void* handle_ = nullptr;
};

// The folder companions are looked for first: the executable's folder unless a test set one.
std::string CompanionFolder();
// Every folder looked in before the system's library path, in order: the one a test set alone,
// else the executable's folder and, when that folder is a bin folder, ../lib/plotvane beside it.
std::vector<std::string> CompanionFolders();
// Tests point the loader at their own stand-in libraries; empty restores the executable's folder.
void SetCompanionFolder(const std::string& folder);
