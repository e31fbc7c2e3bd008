#include "Messages.h"

#include <cstdio>
#include <cstring>

namespace {
MessageHandler* gHandler = nullptr;
}

void FormatMessageText(char* out, const char* text, long number) {
  if (number == kNoNumber)
    std::snprintf(out, kMessageBytes, "%s", text ? text : "");
  else
    std::snprintf(out, kMessageBytes, "%s  [ %ld ]", text ? text : "", number);
}

void ShowMessage(const char* text, long number) {
  char full[kMessageBytes];
  FormatMessageText(full, text, number);
  if (gHandler)
    gHandler->Show(full);
  else
    std::fprintf(stderr, "%s\n", full);
}

int AskYesNoCancel(const char* text, const char* title) {
  if (gHandler)
    return gHandler->AskYesNoCancel(text, title);
  std::fprintf(stderr, "%s (no one to answer: cancelled)\n", text ? text : "");
  return -1;
}

bool AskYesNo(const char* text, const char* title) {
  if (gHandler)
    return gHandler->AskYesNo(text, title);
  std::fprintf(stderr, "%s (no one to answer: no)\n", text ? text : "");
  return false;
}

MessageHandler* SetMessageHandler(MessageHandler* handler) {
  MessageHandler* previous = gHandler;
  gHandler = handler;
  return previous;
}
