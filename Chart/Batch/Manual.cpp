/*
 * Holds the tool's general help texts and prints them, with the texts of the command table, either
 * as plain terminal help or as a roff manual page. Blocks first splits a text into paragraphs and
 * literal blocks; PrintText then wraps and indents them for the terminal, while RoffText escapes
 * them and leaves the filling to roff. Both outputs walk kBatchCommands and kBatchSections up to
 * the row with a null name or title, so a new row shows up in both without further code.
 */
#include "Manual.h"

#include "Version.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Being const, this and the table below would be local to this file without the extern
// declarations in Manual.h, so that include has to stay above them.
const char kBatchDescription[] =
    "plotvane-cli makes, inspects and updates Plotvane shows (.pvn files) and renders them to pictures "
    "and movies, without a display, so a chart refreshed every week with new numbers never needs the "
    "program opened. It draws exactly what the Plotvane program draws: the same show gives the same "
    "frames.\n\n"
    "Each command takes its arguments after its name; options take one value (--frame 5 or "
    "--frame=5) unless they are flags (--force, --reverse).";

// The texts follow the layout rules that Blocks applies: an empty line ends a block, and two
// leading spaces keep a line as typed. The last row's null title stops the loops that print the
// sections.
const ManualSection kBatchSections[] = {
    {"EXIT STATUS",
     "0 on success, 1 for a usage error (unknown command or option, a malformed value), 2 for bad input "
     "(a file missing, unreadable or not a show, a file that could not be written), 130 (or 143 for "
     "kill) for a render interrupted by Ctrl+C.\n\n"
     "Every failure prints one line on stderr naming the file or option and the reason, and writes no "
     "file; a save never replaces the old file until the new one is complete on disk."},
    {"FILES",
     "$XDG_CONFIG_HOME/Plotvane.ini, or ~/.config/Plotvane.ini when XDG_CONFIG_HOME is not set: the "
     "settings of the Plotvane program. plotvane-cli reads FrameRate from it (2997 NTSC, 2500 PAL, 2397 "
     "Film), which sets the length of the timeline and the default movie size and speed."},
    {"EXAMPLES",
     "A show from a spreadsheet's numbers, one frame of it as a picture and ten seconds of movie (a "
     "new show has one keyframe, so the movie ends 10 seconds past it):\n\n"
     "  plotvane-cli new sales.pvn\n"
     "  plotvane-cli import sales.pvn numbers.txt\n"
     "  plotvane-cli frame sales.pvn --frame 0 -o first.png\n"
     "  plotvane-cli render sales.pvn sales.mov --end +10:00 --codec avc1\n\n"
     "A weekly refresh of a show made in the program, with the numbers from a database as CSV and the "
     "week in the title:\n\n"
     "  plotvane-cli import weekly.pvn numbers.csv --replace -o weekly-new.pvn\n"
     "  echo '{\"title\": \"Sales, week 12\"}' | plotvane-cli apply weekly-new.pvn -\n"
     "  plotvane-cli render weekly-new.pvn weekly.mov\n\n"
     "One show's look on another, keeping the other's data:\n\n"
     "  plotvane-cli info styled.pvn | jq 'del(.setNames, .labels, .values)' | plotvane-cli apply weekly-new.pvn -"},
    {"SEE ALSO", "plotvane(1), the desktop program; its manual opens from Help > Contents."},
    {nullptr, nullptr},
};

namespace {

constexpr size_t kHelpWidth = 78;

struct Block {
  bool literal = false;
  std::vector<std::string> lines; // a paragraph is one joined line; a literal block keeps its lines
};

// The paragraphs and literal blocks of a text.
std::vector<Block> Blocks(const char* text) {
  std::vector<Block> blocks;
  // A null text is read as an empty one and gives no blocks.
  std::istringstream in(text ? text : "");
  std::string line;
  bool open = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      open = false;
      continue;
    }
    const bool literal = line.rfind("  ", 0) == 0;
    // open is tested first, so back() is not called on an empty vector. A switch between literal
    // and plain lines starts a new block even without an empty line between them. "a", "b", "", "
    // c" gives the paragraph "a b" and a literal block holding "c".
    if (!open || blocks.back().literal != literal) {
      blocks.push_back({literal, {}});
      open = true;
    }
    // The two marking spaces are dropped here, and each printer adds its own indent. Deeper
    // indentation in a literal line is kept.
    if (literal)
      blocks.back().lines.push_back(line.substr(2));
    else if (blocks.back().lines.empty())
      blocks.back().lines.push_back(line);
    else
      blocks.back().lines.back() += " " + line;
  }
  return blocks;
}

// A paragraph wrapped at kHelpWidth columns after indent spaces.
void Wrap(const std::string& paragraph, size_t indent, std::ostream& out) {
  std::istringstream words(paragraph);
  std::string word;
  std::string line;
  while (words >> word) {
    // The 1 is the space before the word: with indent 2, a line of 70 and a word of 6, the sum is
    // 79, over 78, so the word starts a new line. A word wider than the limit gets a line of its
    // own, unbroken.
    if (!line.empty() && indent + line.size() + 1 + word.size() > kHelpWidth) {
      out << std::string(indent, ' ') << line << "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty())
    out << std::string(indent, ' ') << line << "\n";
}

void PrintText(const char* text, size_t indent, std::ostream& out) {
  bool first = true;
  for (const Block& block : Blocks(text)) {
    // The empty line goes between blocks only, so callers decide on the spacing before and after
    // the text.
    if (!first)
      out << "\n";
    first = false;
    for (const std::string& line : block.lines) {
      if (block.literal)
        out << std::string(indent + 2, ' ') << line << "\n";
      else
        Wrap(line, indent, out);
    }
  }
}

std::string CommandLine(const BatchCommand& c) {
  // usage must not be null; an empty one drops the space, so the line has no trailing blank.
  return std::string("plotvane-cli ") + c.name + (*c.usage ? " " : "") + c.usage;
}

void PrintSynopsis(std::ostream& out) {
  out << "usage: plotvane-cli COMMAND ARGUMENTS\n"
         "       plotvane-cli COMMAND --help\n"
         "       plotvane-cli --help | --version\n";
}

// Text for roff: backslashes doubled, minus signs as minus signs (so options copy and paste),
// and a line never starting with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    // "\e" is how roff prints its own escape character, so a backslash in a text does not start an
    // escape sequence.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // "\&" prints nothing but keeps a leading dot or quote from being taken as a request: ".png"
  // becomes "\&.png". Only the first character is checked, so text must be passed one line at a
  // time.
  if (!out.empty() && (out[0] == '.' || out[0] == '\''))
    out = "\\&" + out;
  return out;
}

// Each block of text after the paragraph macro (.PP in a section, .IP under a command).
void RoffText(const char* text, std::ostream& out, const char* paragraph) {
  for (const Block& block : Blocks(text)) {
    out << paragraph << "\n";
    if (block.literal) {
      // .nf stops filling so that commands keep their line breaks. The .fi and .RE after the lines
      // must match, or the text that follows would stay unfilled and indented.
      out << ".RS 4\n.nf\n";
      for (const std::string& line : block.lines)
        out << Roff(line) << "\n";
      out << ".fi\n.RE\n";
    } else {
      // Blocks adds a line to each block as it makes it and joins a paragraph into one, so front()
      // exists and is the whole paragraph.
      out << Roff(block.lines.front()) << "\n";
    }
  }
}

} // namespace

void PrintBatchHelp(std::ostream& out) {
  PrintSynopsis(out);
  out << "\n";
  PrintText(kBatchDescription, 0, out);
  out << "\ncommands:\n";
  for (const BatchCommand* c = kBatchCommands; c->name; ++c)
    out << "  " << c->name << (*c->usage ? " " : "") << c->usage << "\n      " << c->summary << "\n";
  out << "\nplotvane-cli COMMAND --help tells more of each; man plotvane-cli has it all.\n";
  for (const ManualSection* s = kBatchSections; s->title; ++s) {
    out << "\n" << s->title << "\n";
    PrintText(s->text, 2, out);
  }
}

void PrintCommandHelp(const BatchCommand& command, std::ostream& out) {
  out << "usage: " << CommandLine(command) << "\n\n";
  // Summaries are stored without a final period. It is added here and in the manual page, but not
  // in the command list of --help.
  Wrap(std::string(command.summary) + ".", 0, out);
  if (command.details) {
    out << "\n";
    PrintText(command.details, 0, out);
  }
}

void WriteManPage(std::ostream& out) {
  // PV_VERSION is joined to the string literals beside it, so it must be a string literal itself.
  // .nh and .ad l turn off hyphenation and justified margins, which would split or stretch option
  // names.
  out << ".\\\" Made by plotvane-cli-manpage from the texts of plotvane-cli --help.\n"
      << ".TH PLOTVANE\\-CLI 1 \"\" \"Plotvane " PV_VERSION "\" \"User Commands\"\n"
      << ".nh\n.ad l\n"
      << ".SH NAME\nplotvane\\-cli \\- make, inspect and render Plotvane shows without a display\n"
      << ".SH SYNOPSIS\n.nf\n";
  for (const BatchCommand* c = kBatchCommands; c->name; ++c)
    out << Roff(CommandLine(*c)) << "\n";
  out << Roff("plotvane-cli COMMAND --help") << "\n" << Roff("plotvane-cli --help | --version") << "\n.fi\n";
  out << ".SH DESCRIPTION\n";
  RoffText(kBatchDescription, out, ".PP");
  out << ".SH COMMANDS\n";
  for (const BatchCommand* c = kBatchCommands; c->name; ++c) {
    // .TP takes the next line as the tag, so name and usage have to stay on one output line with
    // the summary on the line after it.
    out << ".TP 4\n\\fB" << Roff(c->name) << "\\fR" << (*c->usage ? " " : "") << Roff(c->usage) << "\n"
        << Roff(std::string(c->summary) + ".") << "\n";
    // .IP keeps the extra paragraphs indented under their command, where .PP would go back to the
    // section's margin.
    if (c->details)
      RoffText(c->details, out, ".IP");
  }
  for (const ManualSection* s = kBatchSections; s->title; ++s) {
    out << ".SH " << Roff(s->title) << "\n";
    RoffText(s->text, out, ".PP");
  }
}
