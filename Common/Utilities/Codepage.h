// Texts in a show are Windows-1252 bytes, as the show file stores them; the outside world
// (spreadsheets on Linux, JSON) speaks UTF-8. These convert at that boundary.
#pragma once

#include <cstddef>
#include <string>

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(const char* text, size_t length);
// When text is valid UTF-8 holding anything beyond ASCII, rewrites it as Windows-1252
// (characters it lacks become "?") and returns true; any other text is left as it is.
bool Utf8ToWindows1252(std::string& text);
// UTF-8 text as Windows-1252 into out; false, with out unspecified, when text is not UTF-8 or
// holds a character the code page lacks.
bool Utf8ToWindows1252Exactly(const std::string& text, std::string& out);
// When text starts with a UTF-16 byte-order mark (FF FE or FE FF, as spreadsheets save "Unicode
// text"), rewrites the rest as Windows-1252 ("?" for what it lacks) and returns true; any other
// text is left as it is.
bool Utf16ToWindows1252(std::string& text);
// The Unicode code point of one Windows-1252 byte (the five undefined bytes give the control
// character of the same number).
char32_t Windows1252CodePoint(unsigned char byte);
// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined map to the
// control characters of the same number, so the conversion can be undone.
std::string Windows1252ToUtf8(const char* text, size_t length);
inline std::string Windows1252ToUtf8(const std::string& text) { return Windows1252ToUtf8(text.data(), text.size()); }
