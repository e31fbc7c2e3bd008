#include "Show.h"

#include "../../Common/Utilities/Codepage.h"
#include "../../Common/Utilities/TextUtils.h"

#include <cstring>
#include <string>

namespace {

// The line end the text uses: its first one. A CR LF text with a blank row holds LF CR pairs
// too, so testing for those first would split it in the wrong places.
const char* LineSeparator(const std::string& text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string::npos)
    return nullptr;
  const char next = at + 1 < text.size() ? text[at + 1] : 0;
  if (text[at] == '\r')
    return next == '\n' ? "\r\n" : "\r";
  return next == '\r' ? "\n\r" : "\n";
}

// Text as a spreadsheet or an editor saves it: no control characters but tabs and line ends (and
// the end-of-file mark old editors put last).
bool IsDataText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && !(c == 0x1A && i + 1 == text.size()))
      return false;
    if (c == 0x7F)
      return false;
  }
  return true;
}

void CopyText(char* field, const char* text) {
  std::strncpy(field, text, kTextSize - 1);
  field[kTextSize - 1] = 0;
}

} // namespace

void CShow::ImportText(const char* text, long length, int col, int row) {
  if (!text || length <= 0)
    return;
  std::string buffer(text, strnlen(text, static_cast<size_t>(length)));
  const char* separator = LineSeparator(buffer);
  if (!separator)
    return;
  char* lines[kMaxPieces];
  const int lineCount = SplitText(buffer.data(), lines, separator);
  DataCells cells;
  // Lines past the grid's last row are dropped whatever the start row.
  for (int index = 0; index < lineCount && index < kTableLabels; ++index) {
    char* fields[kMaxPieces];
    const int fieldCount = SplitText(lines[index], fields, "\t");
    cells.emplace_back(fields, fields + fieldCount);
  }
  ImportCells(cells, col, row);
}

void CShow::ImportCells(const DataCells& cells, int col, int row) {
  if (col < 0)
    col = 0;
  if (row < 0)
    row = 0;
  for (int r = row; r < kTableLabels && static_cast<size_t>(r - row) < cells.size(); ++r) {
    const std::vector<std::string>& fields = cells[static_cast<size_t>(r - row)];
    for (int c = col; c < kTableSets && static_cast<size_t>(c - col) < fields.size(); ++c) {
      const char* field = fields[static_cast<size_t>(c - col)].c_str();
      if (r == 0 && c == 0)
        continue;
      if (r == 0)
        CopyText(settings.setNames[c - 1], field);
      else if (c == 0)
        CopyText(settings.labels[r - 1], field);
      else
        values[c - 1][r - 1] = ParseShowFloat(field);
    }
  }
}

void CShow::ClearData() {
  for (int set = 0; set < kMaxSets; ++set) {
    settings.setNames[set][0] = 0;
    for (int label = 0; label < kMaxLabels; ++label)
      values[set][label] = 0.0f;
  }
  for (int label = 0; label < kMaxLabels; ++label)
    settings.labels[label][0] = 0;
}

CShow::DataFileRead CShow::ReadDataFile(const FileSpec& spec, std::string& text) {
  FileStream stream;
  if (!stream.Open(spec, kFileRead))
    return DataFileRead::kCannotRead;
  std::string data(static_cast<size_t>(kMaxDataFileBytes), '\0');
  const long got = stream.Read(data.data(), kMaxDataFileBytes);
  const bool failed = got < 0 || std::ferror(stream.Handle());
  stream.Close();
  if (failed)
    return DataFileRead::kCannotRead;
  data.resize(static_cast<size_t>(got));
  const bool wide = Utf16ToWindows1252(data);
  if (!wide && data.find('\0') != std::string::npos)
    return DataFileRead::kNotText; // a picture or other binary file: no text holds a NUL
  data.resize(std::strlen(data.c_str()));
  if (wide) {
    if (!IsDataText(data))
      return DataFileRead::kNotText;
    text.swap(data);
    return DataFileRead::kRead;
  }
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0)
    data.erase(0, 3); // a spreadsheet's byte-order mark is no part of the first cell
  if (got == kMaxDataFileBytes) {
    // A character cut by the size limit must not make the rest look like another code page.
    size_t keep = data.size();
    for (size_t back = 1; back <= 3 && back <= data.size(); ++back) {
      const auto c = static_cast<unsigned char>(data[data.size() - back]);
      if ((c & 0xC0) == 0xC0) {
        keep = data.size() - back;
        break;
      }
      if ((c & 0xC0) != 0x80)
        break;
    }
    if (keep != data.size() && !IsValidUtf8(data.data() + keep, data.size() - keep))
      data.resize(keep);
  }
  // Bytes that are not UTF-8 are Windows-1252, which leaves five of them undefined.
  const bool utf8 = IsValidUtf8(data.data(), data.size());
  if (!utf8 && data.find_first_of("\x81\x8D\x8F\x90\x9D") != std::string::npos)
    return DataFileRead::kNotText;
  Utf8ToWindows1252(data);
  if (!IsDataText(data))
    return DataFileRead::kNotText;
  text.swap(data);
  return DataFileRead::kRead;
}
