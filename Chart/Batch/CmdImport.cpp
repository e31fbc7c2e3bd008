#include "BatchSupport.h"
#include "ImportFormat.h"

#include <cerrno>
#include <cstring>

int RunImport(const BatchArgs& args, std::ostream&, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {"--at", "-o", "--csv-separator"}, {"--csv", "--replace", "--fit-range"}, parsed, err, status))
    return status;
  if (parsed.positional.size() != 2)
    return UsageError(err, "import", "needs a show and a data file: plotvane-cli import SHOW.pvn DATA.txt");
  int col = 0;
  int row = 0;
  if (const auto at = parsed.Value("--at")) {
    const size_t comma = at->find(',');
    const auto c = comma == std::string::npos ? std::nullopt : ParseInteger(at->substr(0, comma));
    const auto r = comma == std::string::npos ? std::nullopt : ParseInteger(at->substr(comma + 1));
    if (!c || !r || *c < 0 || *c >= kTableSets || *r < 0 || *r >= kTableLabels)
      return UsageError(err, "--at", "'" + *at + "' is not COL,ROW inside the grid (COL 0 to 4, ROW 0 to 32)");
    col = *c;
    row = *r;
  }
  const std::string& showPath = parsed.positional[0];
  const std::string& dataPath = parsed.positional[1];
  const std::string outPath = parsed.Value("-o").value_or(showPath);
  DataFormat format;
  if (!ChooseDataFormat(parsed, dataPath, format, err, status))
    return status;

  BatchShow show;
  if (!show.Load(showPath, err, status))
    return status;
  FileSpec dataSpec;
  if (!MakeSpec(dataPath, dataSpec, err, status))
    return status;
  std::string text;
  errno = 0;
  std::string problem;
  switch (CShow::ReadDataFile(dataSpec, text, &problem)) {
  case CShow::DataFileRead::kRead: break;
  case CShow::DataFileRead::kCannotRead: return InputError(err, dataPath, CannotRead(dataPath));
  case CShow::DataFileRead::kNotText: return InputError(err, dataPath, problem);
  }
  if (!ImportData(*show, text, format, parsed.Has("--replace"), col, row, dataPath, err, status))
    return status;
  if (parsed.Has("--fit-range") && !FitRangeOption(*show, dataPath, err, status))
    return status;
  // Saved as the program saves: evaluated at frame 0.
  show->GoToFrame(0, false);
  if (!show.Save(outPath, err, status))
    return status;
  return kExitOk;
}
