#include "BatchSupport.h"
#include "ShowJson.h"
#include "ShowKeys.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// The whole info of a show is about 10 KB; anything far beyond is no list of changes.
constexpr size_t kMostChangeBytes = 1 << 20;

// Reads the changes from path, or from standard input for "-"; false with the error printed.
bool ReadChanges(const std::string& path, std::string& text, std::ostream& err, int& status) {
  const std::string name = path == "-" ? "standard input" : path;
  std::ifstream file;
  if (path != "-") {
    // As every reader: a FIFO or device is refused unopened; "-" reads a pipe on purpose.
    errno = 0;
    if (IsRegularFile(path.c_str()))
      file.open(path, std::ios::binary);
    if (!file.is_open()) {
      status = InputError(err, name, CannotRead(path));
      return false;
    }
  }
  std::istream& in = path == "-" ? std::cin : file;
  text.clear();
  char chunk[8192];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > kMostChangeBytes) {
      status = InputError(err, name, "more than 1 MB of changes");
      return false;
    }
  }
  if (in.bad()) {
    status = InputError(err, name, "cannot read: read failed");
    return false;
  }
  return true;
}

// A parser callback that notes the first key an object holds twice (the parser would keep the
// last one silently, and an earlier invalid value would never be looked at).
auto DuplicateKeyWatch(std::string& duplicate) {
  return [&duplicate, seen = std::vector<std::set<std::string>>()](int, json::parse_event_t event,
                                                                    json& parsed) mutable {
    if (event == json::parse_event_t::object_start)
      seen.emplace_back();
    else if (event == json::parse_event_t::object_end && !seen.empty())
      seen.pop_back();
    else if (event == json::parse_event_t::key && !seen.empty() && duplicate.empty() &&
             !seen.back().insert(parsed.get<std::string>()).second)
      duplicate = parsed.get<std::string>();
    return true;
  };
}

// The three settings each evaluation rewrites from the keyframes.
bool FollowsTheKeyFrames(const ShowSetting& key) {
  return std::strcmp(key.name, "chartWidth") == 0 || std::strcmp(key.name, "chartHeight") == 0 ||
         std::strcmp(key.name, "showSet") == 0;
}

} // namespace

bool ParseChanges(const std::string& text, json& changes, std::string& reason) {
  std::string duplicate;
  try {
    changes = json::parse(text, DuplicateKeyWatch(duplicate));
  } catch (const json::exception& e) {
    // A parse error, or a number beyond what a double holds.
    std::string what = e.what();
    if (const size_t at = what.find("] "); at != std::string::npos)
      what.erase(0, at + 2);
    reason = "not JSON: " + what;
    return false;
  }
  if (!duplicate.empty()) {
    reason = "'" + MessageText(duplicate, 64) + "' is given twice (which one was meant?), nothing written";
    return false;
  }
  if (!changes.is_object()) {
    reason = "must be a JSON object of settings, as plotvane-cli info prints";
    return false;
  }
  return true;
}

int RunApply(const BatchArgs& args, std::ostream&, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {"-o"}, {"--fit-range"}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 2)
    return UsageError(err, "apply", "needs a show and a file of changes: plotvane-cli apply SHOW.pvn CHANGES.json");
  const std::string& showPath = parsed.positional[0];
  const std::string& changesPath = parsed.positional[1];
  const std::string changesName = changesPath == "-" ? "standard input" : changesPath;
  const std::string outPath = parsed.Value("-o").value_or(showPath);

  std::string text;
  if (!ReadChanges(changesPath, text, err, status))
    return status;
  json changes;
  std::string reason;
  if (!ParseChanges(text, changes, reason))
    return InputError(err, changesName, reason);

  BatchShow show;
  if (!show.Load(showPath, err, status))
    return status;
  std::vector<std::pair<const ShowSetting*, const json*>> derived;
  for (const auto& [name, value] : changes.items()) {
    if (name == kReferencesKey)
      continue;
    const ShowSetting* key = FindShowSetting(name);
    if (!key)
      return InputError(err, changesName,
                        MessageText(name, 64) + ": no such key (the keys are those plotvane-cli info prints), nothing written");
    std::string reason;
    if (!ShowKeyFromJson(*show, *key, value, reason))
      return InputError(err, changesName, reason + ", nothing written");
    if (FollowsTheKeyFrames(*key))
      derived.emplace_back(key, &value);
  }
  // After the changes, so new values are fitted, and over any dataMin and dataMax they gave.
  if (parsed.Has("--fit-range") && !FitRangeOption(*show, changesName, err, status))
    return status;
  // Saved as the program saves, evaluated at frame 0; settings given outright stay as given.
  show->GoToFrame(0, false);
  for (const auto& [key, value] : derived) {
    std::string reason;
    ShowKeyFromJson(*show, *key, *value, reason);
  }
  if (!show.Save(outPath, err, status))
    return status;
  return kExitOk;
}
