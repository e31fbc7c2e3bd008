// Message boxes. Every question the program asks the user goes through here, so the window
// layer can show real boxes, the batch tool can print to stderr and tests can answer.
#pragma once

constexpr long kNoNumber = -9999;

// The text of a box may hold line ends; a line that starts with "/" is a path and is shown whole,
// on one line, never broken at its slashes.
// One OK button. Unless number is kNoNumber, "  [ number ]" is appended. At most 255 characters.
void ShowMessage(const char* text, long number = kNoNumber);
// 1 for Yes, 0 for No, -1 for Cancel or closing the box.
int AskYesNoCancel(const char* text, const char* title);
// True only for Yes.
bool AskYesNo(const char* text, const char* title);

// Room for a message that names several files by their full paths (each up to 255 bytes).
constexpr int kMessageBytes = 2048;
// Formats the text ShowMessage shows: the text, then "  [ %ld ]" unless number is kNoNumber,
// cut to kMessageBytes - 1 characters. Writes into out (at least kMessageBytes bytes).
void FormatMessageText(char* out, const char* text, long number);

// Who answers the boxes. Without a handler, messages go to stderr and questions answer
// No (AskYesNo) or Cancel (AskYesNoCancel), so nothing is lost when no one is there to ask.
struct MessageHandler {
  virtual ~MessageHandler() = default;
  virtual void Show(const char* text) = 0;
  virtual int AskYesNoCancel(const char* text, const char* title) = 0;
  virtual bool AskYesNo(const char* text, const char* title) = 0;
};
// Installs handler (not owned; null restores the default) and returns the previous one.
MessageHandler* SetMessageHandler(MessageHandler* handler);
