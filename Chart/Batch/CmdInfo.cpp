#include "BatchSupport.h"
#include "ShowJson.h"

int RunInfo(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {}, {}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 1)
    return UsageError(err, "info", "needs exactly one show: plotvane-cli info SHOW.pvn");
  BatchShow show;
  if (!show.Load(parsed.positional[0], err, status))
    return status;
  out << DumpJson(ShowToJson(*show), 2) << "\n";
  return kExitOk;
}
