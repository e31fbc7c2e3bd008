#include "TextUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <stdlib.h>
#include <string>

namespace {
bool IsPathSeparator(const char* text, size_t i) {
  const char c = text[i];
  return c == '/' || (i >= 1 && (c == '\\' || c == ':'));
}
} // namespace

int SplitText(char* text, char** pieces, const char* separator) {
  if (!text || !pieces)
    return 0;
  const size_t n = std::strlen(text);
  const size_t sepLength = separator ? std::strlen(separator) : 0;
  if (n == 0)
    return 0;
  if (sepLength == 0) {
    pieces[0] = text;
    return 1;
  }
  int count = 0;
  size_t at = 0;
  while (at < n) {
    if (count < kMaxPieces)
      pieces[count++] = text + at;
    char* found = std::strstr(text + at, separator);
    if (!found)
      break;
    std::memset(found, 0, sepLength);
    at = static_cast<size_t>(found - text) + sepLength;
  }
  return count;
}

void TrimZeros(char* text) {
  if (!text || !*text || !std::strchr(text, '.'))
    return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '0')
    text[--n] = 0;
  if (n > 0 && text[n - 1] == '.')
    text[--n] = 0;
}

void CutAtDot(char* text) {
  if (!text)
    return;
  if (char* dot = std::strchr(text, '.'))
    *dot = 0;
}

void FileNameOf(char* text) {
  if (!text || !*text)
    return;
  if (std::strlen(text) > 1022)
    text[1022] = 0;
  for (size_t i = std::strlen(text); i-- > 0;) {
    if (IsPathSeparator(text, i)) {
      std::memmove(text, text + i + 1, std::strlen(text + i + 1) + 1);
      return;
    }
  }
}

void FolderOf(char* text) {
  if (!text || !*text)
    return;
  for (size_t i = std::strlen(text); i-- > 0;) {
    if (IsPathSeparator(text, i)) {
      text[i + 1] = 0;
      return;
    }
  }
  text[0] = 0;
}

int FitTextToWidth(char* text, size_t capacity, int maxWidth, const char* suffix, TextMeasure measure) {
  if (!text || !*text || !measure || capacity == 0)
    return 0;
  int width = measure(text);
  if (width <= maxWidth)
    return width;
  std::string tail = suffix ? suffix : "";
  if (measure(tail.c_str()) > maxWidth) {
    std::strncpy(text, tail.c_str(), capacity - 1);
    text[capacity - 1] = 0;
    tail.clear();
  }
  const int room = maxWidth - measure(tail.c_str());
  size_t n = std::strlen(text);
  width = measure(text);
  while (n > 0 && width > room) {
    text[--n] = 0;
    width = measure(text);
  }
  const size_t fits = capacity - 1 - n;
  std::strncat(text, tail.c_str(), fits);
  return width;
}

double ParseLeadingNumber(const char* text) {
  if (!text)
    return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const char* digits = p;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (isDigit(*p))
    ++p;
  bool any = p > digits;
  if (*p == '.') {
    ++p;
    const char* fraction = p;
    while (isDigit(*p))
      ++p;
    any = any || p > fraction;
  }
  if (!any)
    return 0;
  if (*p == 'e' || *p == 'E') {
    const char* mark = p++;
    if (*p == '+' || *p == '-')
      ++p;
    const char* exponent = p;
    while (isDigit(*p))
      ++p;
    if (p == exponent)
      p = mark; // "3e" converts as 3
  }
  double value = 0;
  const auto result = std::from_chars(digits, p, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond a double one way or the other: atof gives HUGE_VAL for a huge number and 0 (or
    // the nearest denormal) for a tiny one. The C locale's strtod tells them apart.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string number(digits, p);
    value = cLocale ? strtod_l(number.c_str(), nullptr, cLocale) : HUGE_VAL;
  }
  return negative ? -value : value;
}

float ToShowFloat(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (std::isnan(value))
    return 0.0f;
  return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

float ParseShowFloat(const char* text) { return ToShowFloat(ParseLeadingNumber(text)); }

std::string MessageText(const std::string& text, size_t most) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '\n': shown += "\\n"; break;
    case '\r': shown += "\\r"; break;
    case '\t': shown += "\\t"; break;
    case '\\': shown += "\\\\"; break;
    default:
      if (byte < 0x20 || byte == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        shown += hex;
      } else {
        shown += c;
      }
    }
  }
  if (most < 8 || shown.size() <= most)
    return shown;
  // Cut between whole escapes is not needed: a cut escape still shows that something was there.
  const size_t head = (most - 3) / 2;
  const size_t tail = most - 3 - head;
  return shown.substr(0, head) + "..." + shown.substr(shown.size() - tail);
}

std::string FileMessage(const std::string& name, const std::string& reason) {
  return MessageText(name) + ": " + MessageText(reason, kMostMessageReason);
}

std::string Sentence(std::string text) {
  if (!text.empty())
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string JoinTexts(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0)
      joined += separator;
    joined += texts[i];
  }
  return joined;
}
