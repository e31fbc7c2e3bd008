#include "Codepage.h"

#include <cstdint>

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one sequence at text[i]; returns its length, or 0 when it is not well-formed.
size_t DecodeUtf8(const unsigned char* text, size_t length, size_t i, uint32_t& code) {
  const unsigned char lead = text[i];
  size_t count;
  uint32_t minimum;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    count = 2;
    code = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3;
    code = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4;
    code = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + count > length)
    return 0;
  for (size_t k = 1; k < count; ++k) {
    const unsigned char c = text[i + k];
    if ((c & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (c & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return count;
}

char ToWindows1252(uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
    return static_cast<char>(code);
  for (int k = 0; k < 32; ++k)
    if (kHighControls[k] == code)
      return static_cast<char>(0x80 + k);
  return '?';
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

} // namespace

bool IsValidUtf8(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    uint32_t code;
    const size_t n = DecodeUtf8(bytes, length, i, code);
    if (n == 0)
      return false;
    i += n;
  }
  return true;
}

bool Utf8ToWindows1252(std::string& text) {
  bool beyondAscii = false;
  for (unsigned char c : text)
    beyondAscii = beyondAscii || c >= 0x80;
  if (!beyondAscii || !IsValidUtf8(text.data(), text.size()))
    return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code;
    i += DecodeUtf8(bytes, text.size(), i, code);
    out += ToWindows1252(code);
  }
  text.swap(out);
  return true;
}

bool Utf8ToWindows1252Exactly(const std::string& text, std::string& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code;
    const size_t n = DecodeUtf8(bytes, text.size(), i, code);
    if (n == 0)
      return false;
    const char byte = ToWindows1252(code);
    if (byte == '?' && code != '?')
      return false;
    out += byte;
    i += n;
  }
  return true;
}

bool Utf16ToWindows1252(std::string& text) {
  if (text.size() < 2)
    return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool bigEndian = false;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF)
    bigEndian = true;
  else if (bytes[0] != 0xFF || bytes[1] != 0xFE)
    return false;
  std::string out;
  out.reserve(text.size() / 2);
  // A trailing odd byte is half a character and is dropped.
  for (size_t i = 2; i + 1 < text.size(); i += 2) {
    const uint32_t unit = bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
    if (unit >= 0xDC00 && unit <= 0xDFFF)
      continue; // the second half of a pair, whose first half already gave its "?"
    out += unit >= 0xD800 && unit <= 0xDBFF ? '?' : ToWindows1252(unit);
  }
  text.swap(out);
  return true;
}

std::string Windows1252ToUtf8(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    AppendUtf8(out, Windows1252CodePoint(c));
  }
  return out;
}

char32_t Windows1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}
