// What the batch commands share: their error lines, option parsing, and loading a show.
#pragma once

#include "Commands.h"

#include "../Doc/Show.h"
#include "../../Common/Utilities/TextUtils.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitBadInput = 2;

// "plotvane-cli: <subject>: <reason>" on err; returns the status to exit with.
int UsageError(std::ostream& err, const std::string& subject, const std::string& reason);
int InputError(std::ostream& err, const std::string& subject, const std::string& reason);

// The arguments of one command split into positional ones and options. Options are the
// names the command declares; each takes one value ("--frame 5" or "--frame=5"), except
// the flags it declares, which take none.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::optional<std::string> Value(const std::string& name) const;
  // Every value of an option that may be given more than once, in order.
  std::vector<std::string> Values(const std::string& name) const;
  bool Has(const std::string& name) const { return Value(name).has_value(); }
};
// False (with the error printed) for an unknown option or a missing value. An option given
// twice is an error unless it is one of repeatable (which are valued too).
bool ParseArgs(const BatchArgs& args, const std::vector<std::string>& valued, const std::vector<std::string>& flags,
               ParsedArgs& parsed, std::ostream& err, int& status, const std::vector<std::string>& repeatable = {});

// A whole decimal number of 32 bits, or nothing.
std::optional<int> ParseInteger(const std::string& text);

// "cannot read: <why>" for a path a reader refused, with errno as the failed open left it.
std::string CannotRead(const std::string& path);

// A path as a file reference; false (error printed, status set) when it does not fit.
bool MakeSpec(const std::string& path, FileSpec& spec, std::ostream& err, int& status);

// The show a command works on: made with the start-up defaults, reachable through gShow while
// the command runs.
class BatchShow {
public:
  BatchShow();
  ~BatchShow();
  BatchShow(const BatchShow&) = delete;
  BatchShow& operator=(const BatchShow&) = delete;
  CShow& operator*() { return show_; }
  // The command's frame rate: rate (from --rate) or else the stored setting, read once as
  // start-up reads it, into gFrameRate; the show's timeline follows it as at start-up.
  void UseFrameRate(std::optional<int> rate);
  CShow* operator->() { return &show_; }
  // Loads path; false with one error line (and status 2) when it cannot be read or is no show.
  // Pictures and movies missing at their stored paths are looked for beside the show and in
  // the show's assetFolders; with findAssets the show refers to them where they were found, else
  // it keeps the paths its file stores (so a command that saves it changes none). Strict: the
  // files the show draws with must read too (MissingShowFiles), else the first one that does not
  // is the error line; otherwise a background that does not load is said in a message, each
  // file found nowhere gets a line on err, and the show draws without them.
  bool Load(const std::string& path, std::ostream& err, int& status, bool findAssets = false, bool strict = false);
  // Saves to path; false with one error line when the file could not be written.
  bool Save(const std::string& path, std::ostream& err, int& status);

private:
  CShow show_;
  CShow* previous_ = nullptr;
};

// --assets DIR, any number of times: folders where pictures and movies the show misses at their
// stored paths are looked for after the show's own folder, set as show.assetFolders. False with
// the error printed when one is not a folder.
bool ReadAssetFolders(const ParsedArgs& parsed, CShow& show, std::ostream& err, int& status);

// The pictures and movies a show draws with that cannot be read: its background (when "See
// Video?" shows it, loaded again into the show) and its wall and set textures. Each problem is one line's subject (the file)
// and reason; empty when every file reads. frame and render refuse such a show unless given
// --allow-missing.
struct MissingFile {
  std::string path;
  std::string reason;
};
std::vector<MissingFile> MissingShowFiles(CShow& show);

// --aspect 4:3|16:9 sets the shape the show is drawn for; without it the show keeps the one the
// settings file gives (AspectMode). False with the error printed.
bool ReadAspect(const ParsedArgs& parsed, CShow& show, std::ostream& err, int& status);

// Reads a timecode option into frame (which holds its default); false with the error printed.
// Nothing lies past the timeline's last frame (lastFrame).
bool ReadTimecode(const ParsedArgs& parsed, const char* name, int& frame, int lastFrame, std::ostream& err,
                  int& status);
// --size WxH into width and height (which hold the defaults), from 1x1 to 4096x4096; false
// with the error printed.
bool ReadFrameSize(const ParsedArgs& parsed, int& width, int& height, std::ostream& err, int& status);

// --fit-range: Data Min and Max take the range that shows every value of the data (the Sets
// page's "Fit Range to Data"). False with one error line naming subject (the data's file) when
// the data hold no numbers or span more than the value axis can hold; the show is then unchanged.
bool FitRangeOption(CShow& show, const std::string& subject, std::ostream& err, int& status);
