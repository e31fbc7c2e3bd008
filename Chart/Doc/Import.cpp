#include "Show.h"

#include "../../Common/Utilities/Codepage.h"
#include "../../Common/Utilities/TextUtils.h"

#include <cerrno>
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

// The line (from 1) that byte at lies on, counting CR LF, LF and a lone CR as line ends.
long LineOf(const std::string& text, size_t at) {
  long line = 1;
  for (size_t i = 0; i < at; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  return line;
}

// Where text stops being what a spreadsheet or an editor saves: a control character other than
// tabs and line ends (the end-of-file mark old editors put last is allowed). npos when it is text.
size_t NotTextAt(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n' && !(c == 0x1A && i + 1 == text.size())) || c == 0x7F)
      return i;
  }
  return std::string::npos;
}

// A file that is no text: what it holds and on which line, for the message.
CShow::DataFileRead NotText(std::string* problem, const char* what, long line) {
  if (problem)
    *problem = std::string("holds ") + what + " on line " + std::to_string(line) + ", so it is no text; nothing imported";
  return CShow::DataFileRead::kNotText;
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

CShow::DataFileRead CShow::ReadDataFile(const FileSpec& spec, std::string& text, std::string* problem) {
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
  // The import would end at a NUL byte and drop the rest without a word (after --replace had
  // emptied the grid): such a file is refused whole, saying where the byte is.
  if (const size_t nul = data.find('\0'); nul != std::string::npos)
    return NotText(problem, "a NUL byte", LineOf(data, nul));
  if (wide) {
    if (const size_t at = NotTextAt(data); at != std::string::npos)
      return NotText(problem, "a control character", LineOf(data, at));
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
  if (const size_t at = data.find_first_of("\x81\x8D\x8F\x90\x9D");
      at != std::string::npos && !IsValidUtf8(data.data(), data.size()))
    return NotText(problem, "a byte no text in its code page has", LineOf(data, at));
  if (const size_t at = NotTextAt(data); at != std::string::npos)
    return NotText(problem, "a control character", LineOf(data, at));
  Utf8ToWindows1252(data);
  text.swap(data);
  return DataFileRead::kRead;
}
