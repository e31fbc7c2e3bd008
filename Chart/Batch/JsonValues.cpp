#include "JsonValues.h"

#include "../../Common/Utilities/Codepage.h"
#include "../../Common/Utilities/TextUtils.h"

#include <charconv>
#include <cstring>

using json = nlohmann::ordered_json;

json JsonNumber(float value) {
  // JSON has no infinity: a show file from elsewhere may hold one, shown as the largest float
  // of its sign (a value that is not a number at all as 0).
  value = ToShowFloat(value);
  // The shortest text that reads back as the float, read as a double: 0.1f shows as 0.1.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
  double shown = 0;
  std::from_chars(text, end, shown);
  return shown;
}

json JsonText(const char* text) { return Windows1252ToUtf8(text, std::strlen(text)); }

json JsonPath(const FileSpec& spec) {
  const size_t length = strnlen(spec.name, sizeof(spec.name));
  if (IsValidUtf8(spec.name, length))
    return std::string(spec.name, length);
  return Windows1252ToUtf8(spec.name, length);
}
