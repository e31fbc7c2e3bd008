// The show's values as JSON: floats, texts and file references, for info, eval and apply.
#pragma once

#include "../../Common/CrossPlatform/FileSpec.h"

#include <nlohmann/json.hpp>

// A float as the shortest decimal that reads back as the same float (0.1f prints as 0.1).
nlohmann::ordered_json JsonNumber(float value);
// A text of the show (Windows-1252) as a JSON string.
nlohmann::ordered_json JsonText(const char* text);
// A file reference as its path; paths that are UTF-8 already stay as they are.
nlohmann::ordered_json JsonPath(const FileSpec& spec);
