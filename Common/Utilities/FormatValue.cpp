// The text of a value as the chart shows it on its axis.
#include "TextUtils.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kValueText = 256; // bytes of FormatValue's out, with the terminator
constexpr int kMostDecimals = 15;  // a float has no more digits to show

void Append(char* out, const char* text) {
  const size_t used = std::strlen(out);
  std::snprintf(out + used, kValueText - used, "%s", text);
}

} // namespace

char* FormatValue(char* out, float value, int decimals, const char* prefix, const char* suffix) {
  if (decimals < 0)
    decimals = 0;
  if (decimals > kMostDecimals)
    decimals = kMostDecimals;
  char number[96] = {};
  const double scale = std::pow(10.0, decimals);
  const double scaled = std::fabs(static_cast<double>(value)) * scale;
  if (std::isfinite(scaled) && scaled < 9.0e15) {
    // Halves round away from zero; a value that rounds to nothing shows no minus sign.
    const auto rounded = static_cast<long long>(std::floor(scaled + 0.5));
    const auto unit = static_cast<long long>(scale);
    const char* sign = value < 0 && rounded != 0 ? "-" : "";
    if (decimals > 0)
      std::snprintf(number, sizeof(number), "%s%lld.%0*lld", sign, rounded / unit, decimals, rounded % unit);
    else
      std::snprintf(number, sizeof(number), "%s%lld", sign, rounded);
  } else {
    std::snprintf(number, sizeof(number), "%.*f", decimals, static_cast<double>(value));
  }
  if (std::strchr(number, '.')) {
    size_t length = std::strlen(number);
    while (length > 0 && number[length - 1] == '0')
      number[--length] = 0;
    if (length > 0 && number[length - 1] == '.')
      number[--length] = 0;
  }
  out[0] = 0;
  if (prefix)
    Append(out, prefix);
  Append(out, number);
  if (suffix)
    Append(out, suffix);
  return out;
}
