// CSV data files: ParseCsv and the cells it gives laid over the data grid by CShow::ImportCells.
// Input: one byte choosing the separator (its low two bits pick one of , ; tab |; with bit 7 set
// the next byte is the separator, whatever it is), one for the start column, one for the start
// row, then the text.
#include "FuzzInput.h"
#include "GridChecks.h"

#include "Chart/Doc/ImportCsv.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The rows written back as CSV with every cell quoted: they must read back as the same rows.
std::string WriteQuoted(const DataCells& rows, char separator) {
  std::string text;
  for (const auto& cells : rows) {
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i)
        text += separator;
      text += '"';
      for (char c : cells[i])
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    }
    text += '\n';
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  char separator = ",;\t|"[choice & 3];
  if (choice & 0x80)
    separator = static_cast<char>(input.Byte());
  const int col = input.Choice(kTableSets + 1);
  const int row = input.Choice(kTableLabels + 1);
  if (input.RestSize() > static_cast<size_t>(kMaxDataFileBytes) + 1)
    return 0;
  // Exactly the text, so that reading past it is caught.
  const std::vector<char> text(input.Rest(), input.Rest() + input.RestSize());

  DataCells rows;
  CsvFault fault;
  if (!ParseCsv(text.data(), text.size(), separator, rows, fault)) {
    if (!rows.empty() || fault.line < 0 || static_cast<size_t>(fault.line) > text.size() + 1)
      std::abort();
    return 0;
  }
  size_t cellBytes = 0;
  for (const auto& cells : rows)
    for (const std::string& cell : cells)
      cellBytes += cell.size();
  if (cellBytes > text.size() || rows.size() > text.size())
    std::abort();

  const std::string again = WriteQuoted(rows, separator);
  DataCells reread;
  if (!ParseCsv(again.data(), again.size(), separator, reread, fault) || reread != rows)
    std::abort();

  CShow show;
  show.Reset();
  show.ImportCells(rows, col, row);
  AbortUnlessNamesEnd(show);
  return 0;
}
