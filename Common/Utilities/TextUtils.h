// Small operations on NUL-terminated 8-bit texts. All work in place; a null or empty text is
// left alone. Paths are split at "/" as well as at the "\" and ":" of shows made elsewhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr int kMaxPieces = 256;

// Splits text at every occurrence of separator, writing NULs over the separators; pieces
// receives the start of each piece (at most kMaxPieces). A separator at the very start gives
// an empty first piece, two in a row an empty piece, one at the very end no further piece.
// Returns the number of pieces stored.
int SplitText(char* text, char** pieces, const char* separator);

// The texts one after another with separator between each two ("a, b, c").
std::string JoinTexts(const std::vector<std::string>& texts, const char* separator);

// Removes trailing "0"s and then a trailing "." from a number with a decimal point.
void TrimZeros(char* text);
// Cuts the text at its first "." (drops a file extension).
void CutAtDot(char* text);
// Keeps only what follows the last path separator; texts over 1022 characters are cut first.
void FileNameOf(char* text);
// Keeps everything up to and including the last path separator; without one the text empties.
void FolderOf(char* text);

// Width of a text in pixels in the current font (the window layer's MeasureText).
using TextMeasure = int (*)(const char* text);
// Shortens text (a buffer of capacity bytes) so that it and suffix together fit maxWidth
// pixels, then appends suffix; a text that fits is left without the suffix. Returns the width
// of the shortened text without the suffix.
int FitTextToWidth(char* text, size_t capacity, int maxWidth, const char* suffix, TextMeasure measure);

// The number at the start of text by the C library's atof rules (blanks skipped, optional sign,
// digits with an optional point and exponent, 0 when nothing converts), read the same way
// whatever the process locale is.
double ParseLeadingNumber(const char* text);
// A number for the show's 32-bit floats: one beyond a float's range becomes the largest float
// of its sign (1e308 is 3.40282347e38, never infinity), and what is not a number becomes 0.
float ToShowFloat(double value);
// ParseLeadingNumber limited that way.
float ParseShowFloat(const char* text);

// Formats a value as the chart shows it: prefix, number with decimals places, suffix.
// Writes into out (at least 256 bytes) and returns out.
char* FormatValue(char* out, float value, int decimals, const char* prefix, const char* suffix);

// Messages are one line of at most a few hundred characters, whatever a file is called.
constexpr size_t kMostMessageName = 160;   // bytes of a file name or key shown in a message
constexpr size_t kMostMessageReason = 320; // bytes of the reason (which may name a second file)

// text made fit for a one-line message: control characters written as \n, \t, \r or \xHH
// (a backslash as \\), and a text longer than most cut in the middle around "...", so both its
// start and its end (a file's folder and name) stay readable.
std::string MessageText(const std::string& text, size_t most = kMostMessageName);
// "NAME: REASON", the one form of a message about a file (or a key, an option): the name and
// the reason each through MessageText.
std::string FileMessage(const std::string& name, const std::string& reason);
// A one-line message as a message box shows it: its first letter a capital.
std::string Sentence(std::string text);
