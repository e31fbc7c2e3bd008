/*
 * Decides whether the data of an import is tab-delimited text or CSV, then puts it into the show's
 * grid. ChooseDataFormat settles this from the options and the file's name, and ImportData follows
 * the DataFormat it filled. Both report a failure by printing it, setting status and returning
 * false, so the caller only has to pass status on.
 */
#include "ImportFormat.h"

#include "../Doc/ImportCsv.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

bool ChooseDataFormat(const ParsedArgs& parsed, const std::string& dataPath, DataFormat& format, std::ostream& err,
                      int& status) {
  const auto EndsInCsv = [](const std::string& path) {
    if (path.size() < 4)
      return false;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".csv";
  };
  format = DataFormat{};
  format.csv = parsed.Has("--csv") || EndsInCsv(dataPath);
  if (const auto separator = parsed.Value("--csv-separator")) {
    // An empty or longer value becomes 0 and is refused below, along with the quote that encloses
    // CSV fields, bytes outside ASCII, control characters other than tab, and letters and digits.
    const auto c = separator->size() == 1 ? static_cast<unsigned char>((*separator)[0]) : 0;
    if (c == 0 || c == '"' || c >= 0x80 || (c < 0x20 && c != '\t') || std::isalnum(c)) {
      status = UsageError(err, "--csv-separator",
                          "'" + *separator + "' is not one character that can separate fields (say ';' or ',')");
      return false;
    }
    // A separator alone is enough to choose CSV: numbers.txt with --csv-separator ';' is read as
    // CSV.
    format.csv = true;
    format.separator = static_cast<char>(c);
  }
  return true;
}

bool ImportData(CShow& show, const std::string& text, const DataFormat& format, bool replace, int col, int row,
                const std::string& dataPath, std::ostream& err, int& status) {
  if (!format.csv) {
    // A single row without a line end is refused too, before anything is cleared.
    if (text.find_first_of("\r\n") == std::string::npos) {
      status = InputError(err, dataPath, "no line end, so there are no rows to import");
      return false;
    }
    // The text covers its cells again, so emptying everything first leaves exactly what it holds.
    if (replace)
      show.ClearData();
    show.ImportText(text.c_str(), static_cast<long>(text.size()), col, row);
    return true;
  }
  DataCells cells;
  CsvFault fault;
  if (!ParseCsv(text.data(), text.size(), format.separator, cells, fault)) {
    std::string reason = fault.reason;
    // A quote closed only past the bytes an import reads looks unclosed in what was read.
    struct stat info {};
    // The size is asked of the file on disk, since text holds only the part that was read. For
    // other faults the parser's own reason stands.
    if (std::strcmp(fault.reason, kCsvNeverClosed) == 0 && stat(dataPath.c_str(), &info) == 0 &&
        info.st_size > kMaxDataFileBytes)
      reason = "a quoted field runs past the first " + std::to_string(kMaxDataFileBytes) +
               " bytes, the most an import reads";
    status = InputError(err, dataPath, "line " + std::to_string(fault.line) + ": " + reason + ", nothing imported");
    return false;
  }
  // An empty file parses without a fault, so it is caught here. ClearData has to stay below both
  // checks, or a failed import would lose the old data.
  if (cells.empty()) {
    status = InputError(err, dataPath, "empty, so there are no rows to import");
    return false;
  }
  if (replace)
    show.ClearData();
  show.ImportCells(cells, col, row);
  return true;
}
