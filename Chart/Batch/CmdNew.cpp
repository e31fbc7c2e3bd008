#include "BatchSupport.h"

#include <filesystem>

int RunNew(const BatchArgs& args, std::ostream&, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {}, {"--force"}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 1)
    return UsageError(err, "new", "needs exactly one file: plotvane-cli new OUT.pvn");
  const std::string& path = parsed.positional[0];
  std::error_code ignored;
  if (!parsed.Has("--force") && std::filesystem::exists(path, ignored))
    return InputError(err, path, "already exists (use --force to replace it)");
  BatchShow show;
  show->GoToFrame(0, false);
  if (!show.Save(path, err, status))
    return status;
  return kExitOk;
}
