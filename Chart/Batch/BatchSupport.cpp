#include "BatchSupport.h"

#include "../../Common/CrossPlatform/Messages.h"
#include "../Doc/DataRange.h"
#include "../Movie/MakeMovie.h"
#include "../../Common/Utilities/Timecode.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>

namespace {
int Error(std::ostream& err, const std::string& subject, const std::string& reason, int status) {
  err << "plotvane-cli: " << FileMessage(subject, reason) << "\n";
  return status;
}
} // namespace

int UsageError(std::ostream& err, const std::string& subject, const std::string& reason) {
  return Error(err, subject, reason, kExitUsage);
}

int InputError(std::ostream& err, const std::string& subject, const std::string& reason) {
  return Error(err, subject, reason, kExitBadInput);
}

std::optional<std::string> ParsedArgs::Value(const std::string& name) const {
  for (const auto& [key, value] : options)
    if (key == name)
      return value;
  return std::nullopt;
}

std::vector<std::string> ParsedArgs::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : options)
    if (key == name)
      values.push_back(value);
  return values;
}

bool ParseArgs(const BatchArgs& args, const std::vector<std::string>& valued, const std::vector<std::string>& flags,
               ParsedArgs& parsed, std::ostream& err, int& status, const std::vector<std::string>& repeatable) {
  auto declared = [](const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
      if (n == name)
        return true;
    return false;
  };
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const size_t eq = arg.find('='); eq != std::string::npos && arg.compare(0, 2, "--") == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (declared(flags, name) && !value) {
      parsed.options.emplace_back(name, "");
      continue;
    }
    const bool repeats = declared(repeatable, name);
    if (!declared(valued, name) && !repeats) {
      status = UsageError(err, name, "unknown option");
      return false;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        status = UsageError(err, name, "needs a value");
        return false;
      }
      value = args[++i];
    }
    if (!repeats && parsed.Has(name)) {
      status = UsageError(err, name, "given twice");
      return false;
    }
    parsed.options.emplace_back(name, *value);
  }
  return true;
}

std::optional<int> ParseInteger(const std::string& text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+')
    ++first;
  const auto result = std::from_chars(first, last, value);
  if (first == last || result.ec != std::errc() || result.ptr != last)
    return std::nullopt;
  return value;
}

bool MakeSpec(const std::string& path, FileSpec& spec, std::ostream& err, int& status) {
  if (path.empty()) {
    status = UsageError(err, "\"\"", "empty file name");
    return false;
  }
  if (path.find('\0') != std::string::npos || !spec.SetPath(path.c_str())) {
    status = InputError(err, path, "path longer than 255 bytes");
    return false;
  }
  return true;
}

std::string CannotRead(const std::string& path) {
  return std::string("cannot read: ") + ReadErrorText(path.c_str(), errno);
}

BatchShow::BatchShow() : previous_(gShow) { gShow = &show_; }

BatchShow::~BatchShow() { gShow = previous_; }

void BatchShow::UseFrameRate(std::optional<int> rate) {
  gFrameRate = rate ? *rate : ReadFrameRateSetting();
  show_.maxFrame = MaxFrameForRate(gFrameRate);
}

namespace {

// Messages of the load kept back: in strict mode the missing file is said once, with its name.
class QuietMessages : public MessageHandler {
public:
  void Show(const char*) override {}
  int AskYesNoCancel(const char*, const char*) override { return -1; }
  bool AskYesNo(const char*, const char*) override { return false; }
};

std::string PictureProblem(const FileSpec& spec, const char* use) {
  bool opened = false;
  const std::string problem = PictureLoadProblem(spec, opened);
  if (problem.empty())
    return "";
  return opened ? std::string("cannot be used as ") + use + ": " + problem : "cannot read: " + problem;
}

} // namespace

std::vector<MissingFile> MissingShowFiles(CShow& show) {
  std::vector<MissingFile> missing;
  const ChartSettings& s = show.settings;
  const auto add = [&missing](const FileSpec& spec, const std::string& reason) {
    for (const MissingFile& m : missing)
      if (m.path == spec.name)
        return;
    missing.push_back({spec.name, reason});
  };
  // The background is loaded again as the show loads it, which also opens a background movie.
  if (s.seeVideo && !s.background.IsEmpty()) {
    QuietMessages quiet;
    MessageHandler* previous = SetMessageHandler(&quiet);
    const FileSpec background = s.background;
    errno = 0;
    const bool loaded = show.SetBackground(background);
    SetMessageHandler(previous);
    if (!loaded) {
      const bool movie = IsMovieName(background.name);
      std::string reason = movie ? CannotRead(background.name) : PictureProblem(background, "a background");
      if (movie && IsRegularFile(background.name))
        reason = "cannot be read as a background movie";
      add(background, reason.empty() ? "cannot be read" : reason);
    }
  }
  for (const FileSpec* texture : {&s.wallTexture, &s.setTexture[0], &s.setTexture[1], &s.setTexture[2],
                                  &s.setTexture[3]}) {
    if (texture->IsEmpty())
      continue;
    const std::string reason = PictureProblem(*texture, "a texture");
    if (!reason.empty())
      add(*texture, reason);
  }
  return missing;
}

bool BatchShow::Load(const std::string& path, std::ostream& err, int& status, bool findAssets, bool strict) {
  FileSpec spec;
  if (!MakeSpec(path, spec, err, status))
    return false;
  errno = 0;
  QuietMessages quiet;
  MessageHandler* previous = strict ? SetMessageHandler(&quiet) : nullptr;
  const CShow::LoadResult loaded = show_.LoadShow(spec, false);
  if (strict)
    SetMessageHandler(previous);
  switch (loaded) {
  case CShow::LoadResult::kLoaded:
    if (!findAssets) {
      show_.UseStoredAssetPaths();
      return true;
    }
    if (strict) {
      const std::vector<MissingFile> missing = MissingShowFiles(show_);
      if (!missing.empty()) {
        status = InputError(err, missing.front().path,
                            missing.front().reason + " (named by " + path + "; --allow-missing renders without it)");
        return false;
      }
    }
    for (const AssetLink& link : show_.assetLinks)
      if (link.Missing())
        err << "plotvane-cli: " << path << ": " << AssetSlotName(link.slot) << " " << link.stored
            << " is missing (nor is " << AssetFileName(link.stored) << " beside the show"
            << (show_.assetFolders.empty() ? "" : " or in an --assets folder") << ")\n";
    return true;
  case CShow::LoadResult::kCannotOpen:
    status = InputError(err, path, CannotRead(path));
    return false;
  case CShow::LoadResult::kNotAShow:
    break;
  case CShow::LoadResult::kDamaged:
    status = InputError(err, path, "a damaged or incomplete Plotvane show (cut short, or its keyframe count is wrong)");
    return false;
  }
  status = InputError(err, path, "not a Plotvane show (wrong magic, keyframe count or length)");
  return false;
}

bool BatchShow::Save(const std::string& path, std::ostream& err, int& status) {
  FileSpec spec;
  if (!MakeSpec(path, spec, err, status))
    return false;
  errno = 0;
  if (show_.SaveShowFile(spec))
    return true;
  status = InputError(err, path, std::string("cannot write: ") + FileErrorText(errno));
  return false;
}

bool ReadAssetFolders(const ParsedArgs& parsed, CShow& show, std::ostream& err, int& status) {
  for (const std::string& folder : parsed.Values("--assets")) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      status = InputError(err, "--assets", "'" + folder + "' is not a folder");
      return false;
    }
    show.assetFolders.push_back(folder);
  }
  return true;
}

bool ReadAspect(const ParsedArgs& parsed, CShow& show, std::ostream& err, int& status) {
  if (const auto aspect = parsed.Value("--aspect")) {
    if (*aspect == "4:3")
      show.SetAspectRatio(0.75f);
    else if (*aspect == "16:9")
      show.SetAspectRatio(0.5625f);
    else {
      status = UsageError(err, "--aspect", "'" + *aspect + "' is not 4:3 or 16:9");
      return false;
    }
  }
  return true;
}

bool ReadTimecode(const ParsedArgs& parsed, const char* name, int& frame, int lastFrame, std::ostream& err,
                  int& status) {
  const auto text = parsed.Value(name);
  if (!text)
    return true;
  if (const std::string problem = CheckMovieTimecode(text->c_str(), frame, lastFrame); !problem.empty()) {
    status = UsageError(err, name, "'" + *text + "' " + problem);
    return false;
  }
  return true;
}

bool ReadFrameSize(const ParsedArgs& parsed, int& width, int& height, std::ostream& err, int& status) {
  const auto size = parsed.Value("--size");
  if (!size)
    return true;
  const size_t x = size->find_first_of("xX");
  const auto w = x == std::string::npos ? std::nullopt : ParseInteger(size->substr(0, x));
  const auto h = x == std::string::npos ? std::nullopt : ParseInteger(size->substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 4096 || *h > 4096) {
    status = UsageError(err, "--size", "'" + *size + "' is not a size from 1x1 to 4096x4096");
    return false;
  }
  width = *w;
  height = *h;
  return true;
}

bool FitRangeOption(CShow& show, const std::string& subject, std::ostream& err, int& status) {
  switch (show.FitRangeToData()) {
  case RangeFit::kFitted: return true;
  case RangeFit::kNoValues:
    status = InputError(err, subject, "--fit-range: the data hold no numbers to fit the range to, nothing written");
    return false;
  case RangeFit::kTooWide:
    status = InputError(err, subject, "--fit-range: the numbers span more than the value axis can hold, nothing written");
    return false;
  }
  return false;
}
