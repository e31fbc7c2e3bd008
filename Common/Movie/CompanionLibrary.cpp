#include "CompanionLibrary.h"

#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {
std::string gFolderOverride;
}

void SetCompanionFolder(const std::string& folder) { gFolderOverride = folder; }

std::string CompanionFolder() {
  if (!gFolderOverride.empty())
    return gFolderOverride;
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return {};
  path[length] = 0;
  char* slash = std::strrchr(path, '/');
  if (!slash)
    return {};
  *slash = 0;
  return path;
}

std::vector<std::string> CompanionFolders() {
  std::vector<std::string> folders;
  const std::string own = CompanionFolder();
  if (own.empty())
    return folders;
  folders.push_back(own);
  // An installed program lives in <prefix>/bin and its companions in <prefix>/lib/plotvane.
  const size_t slash = own.rfind('/');
  if (gFolderOverride.empty() && slash != std::string::npos && own.compare(slash, std::string::npos, "/bin") == 0)
    folders.push_back(own.substr(0, slash) + "/lib/plotvane");
  return folders;
}

bool CCompanionLibrary::Load(const char* fileName) {
  Release();
  if (!fileName || !*fileName || std::strchr(fileName, '/'))
    return false;
  for (const std::string& folder : CompanionFolders()) {
    const std::string inFolder = folder + "/" + fileName;
    handle_ = dlopen(inFolder.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_)
      break;
  }
  // A bare name makes the loader search the system's library path, which excludes the
  // current folder.
  if (!handle_)
    handle_ = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* CCompanionLibrary::Find(const char* entry) const { return handle_ ? dlsym(handle_, entry) : nullptr; }

void CCompanionLibrary::Release() {
  if (handle_)
    dlclose(handle_);
  handle_ = nullptr;
}
