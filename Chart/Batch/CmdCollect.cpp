// plotvane-cli collect SHOW.pvn DIR: the show and every picture and movie it refers to, copied
// into one folder with the references rewritten to the copies, so the folder can travel.
#include "BatchSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool SameContents(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  if (!first || !second)
    return false;
  char x[65536];
  char y[65536];
  for (;;) {
    first.read(x, sizeof x);
    second.read(y, sizeof y);
    if (first.gcount() != second.gcount() || std::memcmp(x, y, static_cast<size_t>(first.gcount())) != 0)
      return false;
    if (!first || !second)
      return !first && !second;
  }
}

// "wall.bmp", then "wall-2.bmp", "wall-3.bmp", ...
std::string Numbered(const std::string& name, int n) {
  if (n == 1)
    return name;
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ending = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  return stem + "-" + std::to_string(n) + ending;
}

std::string ErrnoText() { return errno ? std::strerror(errno) : "write failed"; }

} // namespace

int RunCollect(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {}, {"--force", "--allow-missing"}, parsed, err, status, {"--assets"}))
    return status;
  if (parsed.positional.size() != 2)
    return UsageError(err, "collect", "needs a show and a folder: plotvane-cli collect SHOW.pvn DIR");
  const std::string& showPath = parsed.positional[0];
  const std::string& folderArg = parsed.positional[1];
  BatchShow show;
  if (!ReadAssetFolders(parsed, *show, err, status) || !show.Load(showPath, err, status))
    return status;
  for (const AssetLink& link : show->assetLinks)
    if (link.Missing() && !parsed.Has("--allow-missing"))
      return InputError(err, showPath,
                        std::string(AssetSlotName(link.slot)) + " " + link.stored + " is missing (nor is " +
                          AssetFileName(link.stored) +
                          " beside the show or in an --assets folder), nothing collected; --allow-missing keeps "
                          "its path as it is");

  std::error_code error;
  std::filesystem::create_directories(folderArg, error);
  const std::filesystem::path folder = std::filesystem::canonical(folderArg, error);
  if (error || !std::filesystem::is_directory(folder))
    return InputError(err, folderArg, "cannot make the folder: " + (error ? error.message() : "not a folder"));
  const std::string name = std::filesystem::path(showPath).filename().string();
  const std::string target = (folder / name).string();
  if (!parsed.Has("--force") && std::filesystem::exists(target))
    return InputError(err, target, "already exists (use --force to replace it)");

  // Each file once, under its own name or the first free numbered one; a file of that name with
  // the same bytes is taken as it is.
  std::map<std::string, std::string> copies; // the file found (canonical) -> its copy
  std::set<std::string> taken;
  std::vector<std::pair<int, std::string>> placed;
  for (const AssetLink& link : show->assetLinks) {
    if (link.Missing())
      continue;
    const std::string source = std::filesystem::canonical(link.found, error).string();
    std::string& copy = copies[error ? link.found : source];
    if (copy.empty()) {
      const std::string fileName = AssetFileName(link.found);
      for (int n = 1; copy.empty(); ++n) {
        const std::string candidate = (folder / Numbered(fileName, n)).string();
        if (taken.count(candidate)) {
          // Another reference's copy with the same bytes serves this one too.
          if (SameContents(link.found, candidate))
            copy = candidate;
          continue;
        }
        if (SameFile(link.found, candidate) ||
            (std::filesystem::exists(candidate) && SameContents(link.found, candidate))) {
          copy = candidate;
        } else if (!std::filesystem::exists(candidate)) {
          FileSpec to;
          if (!to.SetPath(candidate.c_str()))
            return InputError(err, candidate, "path longer than 255 bytes, nothing more collected");
          errno = 0;
          if (!CopyFileSafely(link.found.c_str(), to))
            return InputError(err, candidate, "cannot copy " + link.found + ": " + ErrnoText());
          copy = candidate;
        }
      }
      taken.insert(copy);
    }
    if (!AssetSlotSpec(show->settings, link.slot).SetPath(copy.c_str()))
      return InputError(err, copy, "path longer than 255 bytes, the show was not written");
    placed.emplace_back(link.slot, copy);
  }
  if (!show.Save(target, err, status))
    return status;
  out << target << ": the show and " << taken.size() << (taken.size() == 1 ? " file" : " files") << "\n";
  for (const auto& [slot, copy] : placed)
    out << "  " << AssetSlotName(slot) << ": " << copy << "\n";
  return kExitOk;
}
