#include "ImportCsv.h"

#include <cstring>

namespace {

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// The length of the line end at text[at]: 2 for CR LF, else 1.
size_t LineEndLength(const char* text, size_t length, size_t at) {
  return text[at] == '\r' && at + 1 < length && text[at + 1] == '\n' ? 2 : 1;
}

} // namespace

bool ParseCsv(const char* text, size_t length, char separator, DataCells& rows, CsvFault& fault) {
  rows.clear();
  if (separator == '"' || separator == 0 || IsLineEnd(separator)) {
    fault = {0, "the separator cannot be a quote, a line end or NUL"};
    return false;
  }
  if (!text)
    return true;
  length = strnlen(text, length);
  auto fail = [&](int line, const char* reason) {
    rows.clear();
    fault = {line, reason};
    return false;
  };
  int line = 1;
  size_t at = 0;
  while (at < length) {
    std::vector<std::string>& cells = rows.emplace_back();
    if (!IsLineEnd(text[at])) {
      for (;;) {
        std::string& cell = cells.emplace_back();
        if (at < length && text[at] == '"') {
          const int opened = line;
          ++at;
          for (;;) {
            if (at >= length)
              return fail(opened, kCsvNeverClosed);
            if (text[at] == '"') {
              if (at + 1 < length && text[at + 1] == '"') {
                cell += '"';
                at += 2;
                continue;
              }
              ++at;
              break;
            }
            if (IsLineEnd(text[at])) {
              const size_t n = LineEndLength(text, length, at);
              cell.append(text + at, n);
              at += n;
              ++line;
              continue;
            }
            cell += text[at++];
          }
          if (at < length && text[at] != separator && !IsLineEnd(text[at]))
            return fail(line, "text follows the closing quote of a field");
        } else {
          const size_t start = at;
          while (at < length && text[at] != separator && !IsLineEnd(text[at]))
            ++at;
          cell.assign(text + start, at - start);
        }
        if (at < length && text[at] == separator) {
          ++at;
          continue;
        }
        break;
      }
    }
    if (at < length) {
      at += LineEndLength(text, length, at);
      ++line;
    }
  }
  return true;
}
