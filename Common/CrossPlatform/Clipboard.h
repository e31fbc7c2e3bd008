// Clipboard text, as Windows-1252 bytes the way data files are read.
#pragma once

// Copies the smaller of maximum and the text's size in bytes including its terminating NUL
// (nothing is appended) and returns that count; 0 when there is no text (buffer untouched).
long ReadClipboardText(char* buffer, long maximum);
// Puts Windows-1252 text on the clipboard; false when there is no clipboard.
bool WriteClipboardText(const char* text);
