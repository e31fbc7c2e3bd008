// plotvane-cli's own documentation: one set of texts that --help, COMMAND --help and the
// manual page plotvane-cli(1) are all made from, so they cannot disagree.
//
// Texts are paragraphs separated by blank lines. A line that starts with two spaces is shown as
// it is (commands to type); other lines of a paragraph are joined and wrapped.
#pragma once

#include "Commands.h"

#include <iosfwd>

struct ManualSection {
  const char* title; // as the manual page heads it, "EXIT STATUS"
  const char* text;
};

// What the tool is for, and the sections after the commands; the table ends with a null title.
extern const char kBatchDescription[];
extern const ManualSection kBatchSections[];

// plotvane-cli --help: the synopsis, the description, every command with its one line, and the
// sections.
void PrintBatchHelp(std::ostream& out);
// plotvane-cli COMMAND --help: its usage, its line and its details.
void PrintCommandHelp(const BatchCommand& command, std::ostream& out);
// The manual page in roff (man(7) macros): everything --help and every COMMAND --help print.
void WriteManPage(std::ostream& out);
